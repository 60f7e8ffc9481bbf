// The network commands: the trace file and its replay, break and interrupt,
// and typing the own address; the dialogs are in tools_dialogs.cpp.
#include "net/tools.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "keyboard/keys.h"
#include "net/connection_internal.h"
#include "shell.h"
#include "shell/commands.h"

namespace {

const char kTraceName[] = "trace.txt";
const char kFtpServerClass[] = "ftpdClass";
const char kAddressForm[] = "%d.%d.%d.%d";
const char kFtpAddressForm[] = "ftp %d.%d.%d.%d\n";
// The hex fields start at offset 11 and take 3 characters each, so 16 of them end at 11 + 15 * 3 +
// 1 = 57, well inside the 80 characters kept of a line.
enum { kReplayLineMax = 80, kReplayFirstField = 11, kReplayFields = 16, kReplayPauseMs = 20 };

// The trace name chosen last; the replay proposes it.
struct TraceRecord {
    char path[SETTINGS_PATH_MAX];
};
TraceRecord traceRecord;

// A filter string of the language library ("a|b|c|d|") in the dialog's form
// of zero-separated pairs.
void loadFilter(HWND window, int id, char *out, int size)
{
    // The size handed over is one short, which keeps a byte for the second zero. "a|b|" gives n =
    // 4, zeros go to out[4] and out[5], and the loop then turns both bars into zeros. The dialog
    // reads pairs until it meets an empty string, so the list needs that extra zero.
    int n = shell_string(window, id, out, size - 1);
    out[n] = 0;
    out[n + 1 < size ? n + 1 : n] = 0;
    for (int i = 0; i < n; i++)
        if (out[i] == '|')
            out[i] = 0;
}

// The file dialog for the trace; 1 when a name was chosen.
int chooseTraceFile(HWND window, int filterId, bool save, char *path, int size)
{
    // The path serves both ways: its text on entry is the name the dialog proposes, and the chosen
    // name replaces it. It must therefore hold a terminated string before the call. Saving asks
    // before an existing file is overwritten, and opening accepts existing files only.
    char filter[512] = "";
    char title[128] = "";
    loadFilter(window, filterId, filter, sizeof filter);
    shell_string(window, STR_TRACE_TITLE, title, sizeof title);
    OPENFILENAME ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = (DWORD)size;
    ofn.lpstrTitle = title;
    ofn.Flags = save ? OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY : OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    return save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
}

void checkTraceMenu(SettingsBlock *settings, bool on)
{
    if (settings && settings->mainMenu)
        CheckMenuItem(settings->mainMenu, CMD_TRACE_FILE, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void toggleTrace(HWND window, TtyInfo *tty)
{
    SettingsBlock *settings = net_settings(tty);
    // The command is a switch: a running trace is closed without a dialog, otherwise a name is
    // asked for. The menu mark changes only after the close or a successful open, so it follows
    // the real state.
    if (net_trace(tty)) {
        net_trace_close(tty);
        checkTraceMenu(settings, false);
        return;
    }
    char path[SETTINGS_PATH_MAX + sizeof kTraceName];
    // Without settings the proposal is the bare file name; otherwise the logging text is put
    // directly in front of it, with no separator added here.
    snprintf(path, sizeof path, "%s%s", settings ? settings->logging : "", kTraceName);
    if (!chooseTraceFile(window, STR_TRACE_FILTER, true, path, sizeof path))
        return;
    if (!net_trace_open(tty, path)) {
        shell_message(window, MSG_FILE_NOT_OPENED, path, MB_ICONSTOP);
        return;
    }
    checkTraceMenu(settings, true);
}

void replayCommand(HWND window, TtyInfo *tty)
{
    char path[SETTINGS_PATH_MAX];
    // The dialog works on a copy, so picking another file to replay leaves the remembered trace
    // name as it was.
    snprintf(path, sizeof path, "%s", traceRecord.path);
    if (chooseTraceFile(window, STR_REPLAY_FILTER, false, path, sizeof path))
        net_trace_replay(window, tty, path);
}

int hexDigit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // -1 lies outside 0 to 15, so the caller can tell a non-hex character from the digit 0.
    return -1;
}

// The bytes of one received line: from the 12th character on, two hex
// digits and a separator per byte; a field that starts with NUL, LF or a
// blank (or is not hex) ends the line.
int parseReceivedLine(const char *line, int length, BYTE *out)
{
    int count = 0;
    // The fields start at 11, 14, 17 and so on. Both digits must lie inside the length, so a field
    // cut after its first digit is dropped. "4A" gives high 4 and low 10, which makes 74.
    for (int at = kReplayFirstField; count < kReplayFields && at + 1 < length; at += 3) {
        int high = hexDigit((unsigned char)line[at]);
        int low = hexDigit((unsigned char)line[at + 1]);
        if (high < 0 || low < 0)
            break;
        out[count++] = BYTE((high << 4) | low);
    }
    return count;
}

// Reads one line; keeps at most max characters of it and skips the rest.
// Returns the kept length, or -1 at the end of the file.
int readLine(FILE *f, char *line, int max)
{
    // The buffer needs max + 1 bytes because of the final zero. An empty line in the middle of the
    // file returns 0 and not -1, so it doesn't end a reading loop, and a last line without LF is
    // still delivered.
    int n = 0;
    int c;
    while ((c = fgetc(f)) != EOF && c != '\n')
        if (n < max)
            line[n++] = (char)c;
    line[n] = 0;
    return (c == EOF && n == 0) ? -1 : n;
}

bool connectionOpen(TtyInfo *tty) { return tty && tty->connection_kind == CONNECTION_NETWORK && net_is_open(tty); }

}  // namespace

int net_trace_open(TtyInfo *tty, const char *path)
{
    if (!path || !*path)
        return 0;
    FILE *f = fopen(path, "w");
    if (!f)
        return 0;
    // The old trace is closed only after the new file is open, so a name that can't be opened
    // leaves a running trace untouched.
    net_trace_close(tty);
    snprintf(traceRecord.path, sizeof traceRecord.path, "%s", path);
    net_set_trace(tty, f);
    return 1;
}

void net_trace_close(TtyInfo *tty)
{
    FILE *f = net_trace(tty);
    // The pointer is taken out of the tty before fclose, so net_trace can't hand out a closed
    // file. With no trace running the call just stores null again.
    net_set_trace(tty, nullptr);
    if (f)
        fclose(f);
}

int net_trace_replay(HWND window, TtyInfo *tty, const char *path)
{
    FILE *f = path ? fopen(path, "r") : nullptr;
    if (!f) {
        shell_message(window, MSG_FILE_NOT_OPENED, path ? path : "", MB_ICONSTOP);
        return -1;
    }
    SettingsBlock *settings = net_settings(tty);
    TelnetInfo *telnet = net_telnet(tty);
    // With a network setting and telnet state the bytes pass through the telnet layer again, as on
    // a live connection; otherwise they go straight to the terminal.
    const bool viaTelnet = settings && settings->network == CONNECTION_NETWORK && telnet;
    if (telnet)
        telnetReset(telnet);
    tty->online = 1;
    char line[kReplayLineMax + 1];
    int lines = 0;
    int length;
    shell_begin_wait(window);
    while (!shell_close_pending(window) && (length = readLine(f, line, kReplayLineMax)) >= 0) {
        // Lines that don't begin with "< " are passed over without being counted or paused for.
        // One that does counts even when no byte could be read from it.
        if (length < 2 || line[0] != '<' || line[1] != ' ')
            continue;
        BYTE bytes[kReplayFields];
        int n = parseReceivedLine(line, length, bytes);
        if (n > 0) {
            if (viaTelnet)
                telnetReceive(telnet, bytes, n);
            else
                terminalOutput(window, bytes, n);
        }
        lines++;
        net_status_number(window, STATUS_REPLAY_LINES, lines);
        // The pause paces the replay: 100 replayed lines spend about 2 seconds here.
        net_sleep(kReplayPauseMs);
    }
    fclose(f);
    tty->online = 0;
    shell_end_wait(window);
    return lines;
}

int typeOwnAddress(HWND window, TtyInfo *tty, const char *form)
{
    const SocketTable *t = net_table();
    sockaddr_in own;
    int length = sizeof own;
    memset(&own, 0, sizeof own);
    if (!net_is_open(tty) || t->getsockname(tty->telnet_socket, reinterpret_cast<sockaddr *>(&own), &length) != 0) {
        char text[128] = "";
        shell_string(window, STATUS_NO_OWN_ADDRESS, text, sizeof text);
        int error = t ? t->WSAGetLastError() : WSANOTINITIALISED;
        showStatusFormatted(window, "%s %d", text, error);
        return 0;
    }
    // The address is stored in network byte order, so its bytes in memory are already in dotted
    // order, whatever the byte order of the machine.
    const BYTE *a = reinterpret_cast<const BYTE *>(&own.sin_addr);
    char typed[64];
    snprintf(typed, sizeof typed, form, a[0], a[1], a[2], a[3]);
    for (const char *p = typed; *p; p++)
        sendCharToHost(window, BYTE(*p));
    return 1;
}

int net_command(HWND window, int command, LPARAM)
{
    TtyInfo *tty = shell_tty(window);
    if (!tty)
        return 0;
    switch (command) {
    case CMD_FINGER:
        net_show_finger(window, tty);
        return 1;
    case CMD_RESOLVE:
        net_show_resolve(window, tty);
        return 1;
    case CMD_WHO:
        net_show_who(window, tty);
        return 1;
    case CMD_TRACE_FILE:
        toggleTrace(window, tty);
        return 1;
    case CMD_TRACE_REPLAY:
        replayCommand(window, tty);
        return 1;
    case CMD_SEND_BREAK_SHORT:
    case CMD_SEND_BREAK_LONG:
        // On other kinds of connection the 0 leaves the command to the serial part. A network
        // connection that isn't open still returns 1, but nothing is sent.
        if (tty->connection_kind != CONNECTION_NETWORK)
            return 0;
        if (connectionOpen(tty))
            telnetSendBreak(net_telnet(tty));
        return 1;
    case CMD_SEND_INTERRUPT:
        if (connectionOpen(tty))
            telnetSendInterrupt(net_telnet(tty));
        return 1;
    case CMD_TYPE_OWN_ADDRESS:
        if (connectionOpen(tty))
            typeOwnAddress(window, tty, kAddressForm);
        return 1;
    case CMD_TYPE_FTP_ADDRESS:
        if (!tty->online)
            return 1;
        // SendMessage returns only when the command has been handled, so the server command is
        // done before the address is typed. It is skipped when a window of the server's class
        // already exists.
        if (!FindWindow(kFtpServerClass, nullptr))
            SendMessage(window, WM_COMMAND, CMD_FTP_SERVER, 0);
        if (connectionOpen(tty))
            typeOwnAddress(window, tty, kFtpAddressForm);
        return 1;
    default:
        return 0;
    }
}
