/*
 * Prepares a settings file, runs the server on it as a child process, and ends that process again.
 * The constructor starts nothing: start() spawns the child and polls its log, and stop() posts
 * WM_CLOSE and collects the exit status. Window commands and scenario scripts go through run_tool,
 * which shares wait_exit with stop(). A pid above zero means a child that is still to be
 * collected.
 */
#include "program.h"

#include <windows.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace ferrix_test {

namespace {

const char kEnv[] = "/usr/bin/env";
constexpr int kStartMs = 15000;
constexpr int kStopMs = 15000;

// Polls in steps of 10 ms, so 15000 gives up to 1500 tries. Death by a signal, a waitpid error and
// a timeout all give -1.
int wait_exit(pid_t pid, int ms)
{
    int status = 0;
    for (int waited = 0; waited < ms; waited += 10) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    // The killed child is still collected, or it would stay behind as a zombie.
    waitpid(pid, &status, 0);
    return -1;
}

} // namespace

Program::Program(int access, const std::vector<std::pair<std::string, std::string>> &ftpKeys)
{
    ini = tree.settings.profile;
    logFile = tree.root + "/ftpd.txt";
    port = free_port();
    WritePrivateProfileString("FTP", "Port", std::to_string(port).c_str(), ini.c_str());
    WritePrivateProfileString("FTP", "access", std::to_string(access).c_str(), ini.c_str());
    WritePrivateProfileString("FTP", "Log File", logFile.c_str(), ini.c_str());
    WritePrivateProfileString("FTP", "Password File", tree.settings.passwordFile.c_str(), ini.c_str());
    // Written after the defaults, so a key given here replaces a default of the same name.
    for (const auto &[key, value] : ftpKeys)
        WritePrivateProfileString("FTP", key.c_str(), value.c_str(), ini.c_str());
    WritePrivateProfileString(nullptr, nullptr, nullptr, ini.c_str()); // to the file now
}

Program::~Program()
{
    if (pid > 0)
        stop();
}

bool Program::start()
{
    pid = spawn_program(program_dir() + "/ferrix", {ini}, tree.root + "/ferrix.out", tree.root + "/ferrix.err",
                        tree.root);
    if (pid <= 0)
        return false;
    // Listening when the log file has its header, or when a connection is
    // taken (without a log file).
    return eventually(
        [&] {
            if (log().find("Host name: ") != std::string::npos)
                return true;
            int status = 0;
            // A child that ended early is collected here and ends the wait at once; pid is then
            // -1, so start() returns false.
            return waitpid(pid, &status, WNOHANG) == pid ? (pid = -1, true) : false;
        },
        kStartMs) &&
           pid > 0;
}

int Program::stop()
{
    if (pid <= 0)
        return -1;
    wctl({"post", "ftpdClass", "WM_CLOSE", "0", "0"});
    int rc = wait_exit(pid, kStopMs);
    // Already collected: the destructor must not stop it again.
    pid = -1;
    return rc;
}

std::string Program::log() const { return read_file(logFile); }

int run_tool(const std::vector<std::string> &argv, std::string *out, int seconds)
{
    static int serial = 0;
    char name[64];
    // The process id and the serial number keep the outputs of parallel test runs and of
    // successive calls apart.
    std::snprintf(name, sizeof name, "/tmp/ferrix-tool-%d-%d.out", getpid(), ++serial);
    pid_t pid = spawn_program(kEnv, argv, name, name);
    if (pid <= 0)
        return -1;
    int rc = wait_exit(pid, seconds * 1000);
    if (out)
        *out = read_file(name);
    unlink(name);
    return rc;
}

int wctl(const std::vector<std::string> &args, std::string *out)
{
    std::vector<std::string> argv = {program_dir() + "/wctl"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string text;
    int rc = run_tool(argv, &text, 20);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (out)
        *out = text;
    return rc;
}

bool wait_window(const std::string &target, int ms)
{
    return eventually([&] { return wctl({"text", target}) == 0; }, ms);
}

std::string python_scenario(const Program &p, const std::string &scenario, int seconds)
{
    std::string out;
    run_tool({"python3", std::string(FERRIX_TEST_DATA) + "/ftp_scenarios.py", scenario, std::to_string(p.port),
              p.tree.root},
             &out, seconds);
    return out;
}

} // namespace ferrix_test
