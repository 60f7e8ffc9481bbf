// Throughput of a network session: text from a local TCP server through the
// socket, telnet processing and the emulator into the program's offscreen
// window, against Debian's telnet client writing the same stream to
// /dev/null, measured in the same run. Size in MB as the first argument
// (200 when none), rounds as the second (3 when none).
#include "net_byte_server.h"
#include "net_telnet_client.h"

#include "net/connection.h"
#include "shell.h"
#include "shell/commands.h"
#include "testsupport.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

// Ends the stream, so a run can show that all of it reached the screen.
const char kLastLine[] = "End of the stream.";

std::string text(size_t megabytes)
{
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJ\r\n";
    std::string all;
    all.reserve(megabytes << 20);
    while (all.size() + line.size() <= (megabytes << 20))
        all += line;
    all += kLastLine;
    return all;
}

std::string settings(int port)
{
    return "[TERM]\nModemSetup=ATZ\nHOST=Bench\nTOOLBAR=0\n\n[Bench]\nPhone=127.0.0.1\nTELNETPORT=" +
           std::to_string(port) +
           "\nnetwork=2\nemulation=11\nTitle=Bench\nMAXROWS=24\nMAXCOLS=80\nSCROLL_LINES=200\n"
           "FONT=16,0,0,0,400,0,0,0,0,0,0,0,1[qrx_ansi]\n";
}

// Seconds from the connect command until the host's close was handled; -1
// when the run failed or not all of the stream reached the screen.
double runProgram(const std::string &stream)
{
    nettest::ByteServer server(stream, false);
    TempDir dir;
    write_file(dir.file("plovan.ini"), settings(server.port()));
    shell_register_class(GetModuleHandle(nullptr));
    HWND window = shell_create_main_window(GetModuleHandle(nullptr), SW_SHOWNORMAL);
    if (!window) {
        fprintf(stderr, "the program's window could not be made\n");
        return -1;
    }
    auto start = std::chrono::steady_clock::now();
    SendMessage(window, WM_COMMAND, CMD_CONNECT, 0);
    TtyInfo *tty = shell_tty(window);
    MSG msg;
    while (net_is_open(tty) && GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const EmulatorState *emu = tty->emulator_state;
    const char *row = (const char *)tty->chars + SCREEN_INDEX(emu->cursor_row, 0);
    if (strncmp(row, kLastLine, sizeof kLastLine - 1) != 0) {
        fprintf(stderr, "the stream did not reach the screen whole: the cursor's row is \"%.40s\"\n", row);
        seconds = -1;
    }
    if (SettingsBlock *b = shell_settings(window))
        b->closeWithoutAsking = 1;
    SendMessage(window, WM_CLOSE, 0, 0);
    return seconds;
}

// The program runs in a process of its own each round, as it does for a
// user: its state starts afresh.
double runProgramInChild(const std::string &stream)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        close(pipeFds[0]);
        double seconds = runProgram(stream);
        ssize_t ignored = write(pipeFds[1], &seconds, sizeof seconds);
        (void)ignored;
        _exit(0);
    }
    close(pipeFds[1]);
    double seconds = -1;
    if (read(pipeFds[0], &seconds, sizeof seconds) != (ssize_t)sizeof seconds)
        seconds = -1;
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return seconds;
}

}  // namespace

int main(int argc, char **argv)
{
    size_t megabytes = argc > 1 ? size_t(atoi(argv[1])) : 200;
    if (megabytes == 0)
        megabytes = 200;
    // The two take turns and each keeps its best time, so a moment of load
    // on the machine counts against neither.
    int rounds = argc > 2 ? atoi(argv[2]) : 3;
    if (rounds < 1)
        rounds = 1;
    std::string stream = text(megabytes);
    double client = 0, program = 0;
    for (int r = 0; r < rounds; r++) {
        double c;
        {
            nettest::ByteServer server(stream, false);
            c = nettest::run_telnet_client(server.port());
        }
        if (c < 0) {
            fprintf(stderr, "the telnet client could not be run (/usr/bin/telnet)\n");
            return 1;
        }
        double p = runProgramInChild(stream);
        if (p < 0) {
            fprintf(stderr, "the program's run failed\n");
            return 1;
        }
        client = r == 0 || c < client ? c : client;
        program = r == 0 || p < program ? p : program;
    }
    double mb = double(stream.size()) / (1 << 20);
    printf("%.0f MB, best of %d: telnet client to /dev/null %.2f s (%.1f MB/s), plovan window %.2f s (%.1f MB/s), "
           "ratio plovan/telnet %.2f\n",
           mb, rounds, client, mb / client, program, mb / program, client / program);
    return 0;
}
