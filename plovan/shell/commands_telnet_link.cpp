// Command 12007: this program becomes the desktop's handler of telnet:
// links. The classes-root key of Windows is the XDG association here: a
// desktop entry in $XDG_DATA_HOME/applications named as the default for
// x-scheme-handler/telnet by xdg-mime.
#include "commands_parts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kLinkNotSet = 3170, kLinkNotRead = 3171;
constexpr char kProgram[] = "plovan";
constexpr char kEntryName[] = "plovan-telnet.desktop";
constexpr char kScheme[] = "x-scheme-handler/telnet";
constexpr char kMimeTool[] = "xdg-mime";
constexpr int kWaitMs = 10000, kWaitStepMs = 20;

// Creates every missing folder of path; 1 when it is a folder in the end.
int make_folders(const std::string &path)
{
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return 0;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string data_home()
{
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share";
    return "";
}

// The program as one quoted argument of an Exec line (freedesktop.org
// Desktop Entry Specification 1.5, "The Exec key": quoting, "%%" for a
// percent sign, then the string escape that doubles every backslash).
// Empty when it cannot be written.
std::string exec_argument(const std::string &path)
{
    std::string quoted = "\"";
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7F)
            return "";
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += (char)c;
    }
    quoted += '"';
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string one_line(const char *text)
{
    std::string out;
    for (const char *p = text; *p; p++)
        if ((unsigned char)*p >= 0x20)
            out += *p;
    return out;
}

// Written beside its final name and renamed over it, so that a reader
// never sees half a file.
int write_entry(const std::string &folder, const std::string &content)
{
    const std::string target = folder + "/" + kEntryName;
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return 0;
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    const int ok = done == content.size() && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    if (close(fd) != 0 || !ok || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return 0;
    }
    return 1;
}

// xdg-mime, run without a shell; 1 when it said yes.
int set_default()
{
    char tool[sizeof kMimeTool], verb[] = "default", entry[sizeof kEntryName], scheme[sizeof kScheme];
    std::memcpy(tool, kMimeTool, sizeof tool);
    std::memcpy(entry, kEntryName, sizeof entry);
    std::memcpy(scheme, kScheme, sizeof scheme);
    char *argv[] = {tool, verb, entry, scheme, nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, kMimeTool, nullptr, nullptr, argv, environ) != 0)
        return 0;
    int status = 0;
    for (int waited = 0;; waited += kWaitStepMs) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0 && errno != EINTR)
            return 0;
        if (waited >= kWaitMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return 0;
        }
        const struct timespec step = {0, kWaitStepMs * 1000000L};
        nanosleep(&step, nullptr);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int commands_register_telnet_link(const char *programDirectory, const char *name)
{
    const std::string home = data_home();
    const std::string folder = home + "/applications";
    if (home.empty() || !make_folders(folder))
        return TELNET_LINK_NOT_READ;
    const std::string program = exec_argument(std::string(programDirectory ? programDirectory : "") + kProgram);
    if (program.empty())
        return TELNET_LINK_NOT_SET;
    const std::string content = "[Desktop Entry]\nType=Application\nName=" + one_line(name ? name : "") +
                                "\nExec=" + program + " %u\nMimeType=" + kScheme +
                                ";\nNoDisplay=true\nTerminal=false\n";
    if (!write_entry(folder, content) || !set_default())
        return TELNET_LINK_NOT_SET;
    return TELNET_LINK_SET;
}

int commands_telnet_link(HWND window)
{
    const SettingsBlock *block = shell_settings(window);
    if (!block)
        return 0;
    char name[SETTINGS_TEXT_MAX];
    shell_string(window, STR_CAPTION, name, sizeof name);
    const int result = commands_register_telnet_link(block->programDirectory, name);
    if (result == TELNET_LINK_NOT_READ)
        shell_message(window, kLinkNotRead, nullptr, MB_ICONSTOP);
    else if (result == TELNET_LINK_NOT_SET)
        shell_message(window, kLinkNotSet, nullptr, MB_ICONSTOP);
    return result == TELNET_LINK_SET;
}
