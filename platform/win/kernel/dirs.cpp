// The Windows, system and program directories and temporary file names.
#include "windows.h"

#include "dirs_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace dirs {

namespace {

constexpr mode_t kPrivateDirMode = 0700;  // settings may hold passwords
constexpr char kSystemFolder[] = "system";
constexpr int kUniqueNumbers = 0x10000;

bool is_directory(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string without_trailing_slashes(std::string p)
{
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

std::string absolute(const std::string &p)
{
    if (!p.empty() && p[0] == '/')
        return p;
    std::string cwd = current_directory();
    return cwd.empty() ? std::string() : cwd + "/" + p;
}

std::string home_directory()
{
    const char *home = getenv("HOME");
    if (home && home[0] == '/')
        return home;
    if (const struct passwd *pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return {};
}

std::string temp_directory()
{
    const char *t = getenv("TMPDIR");
    if (t && t[0] == '/' && is_directory(t))
        return without_trailing_slashes(t);
    return "/tmp";
}

}  // namespace

std::string current_directory()
{
    std::vector<char> buf(256);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

bool make_directories(const std::string &path, mode_t mode)
{
    if (path.empty())
        return false;
    if (is_directory(path))
        return true;
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        return false;
    return is_directory(path);
}

bool windows_directory(std::string &out, bool create)
{
    std::string dir;
    const char *windir = getenv("PLOVAN_WINDIR");
    const char *xdg = getenv("XDG_CONFIG_HOME");
    if (windir && *windir) {
        dir = windir;
    } else if (xdg && xdg[0] == '/') {  // the XDG rules ignore a relative value
        dir = std::string(xdg) + "/plovan";
    } else {
        std::string home = home_directory();
        if (home.empty())
            return false;
        dir = home + "/.config/plovan";
    }
    dir = without_trailing_slashes(absolute(dir));
    if (dir.empty())
        return false;
    if (create && !make_directories(dir, kPrivateDirMode))
        return false;
    out = dir;
    return true;
}

bool system_directory(std::string &out, bool create)
{
    std::string win;
    if (!windows_directory(win, create))
        return false;
    std::string dir = (win == "/" ? "" : win) + "/" + kSystemFolder;
    if (create && !make_directories(dir, kPrivateDirMode))
        return false;
    out = dir;
    return true;
}

bool program_directory(std::string &out)
{
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < buf.size()) {
            std::string exe(buf.data(), static_cast<size_t>(n));
            size_t slash = exe.rfind('/');
            if (slash == std::string::npos)
                return false;
            out = slash == 0 ? "/" : exe.substr(0, slash);
            return true;
        }
        buf.resize(buf.size() * 2);
    }
}

UINT copy_result(const std::string &s, LPSTR buf, UINT size)
{
    if (!buf || size < s.size() + 1)
        return static_cast<UINT>(s.size() + 1);
    memcpy(buf, s.c_str(), s.size() + 1);
    return static_cast<UINT>(s.size());
}

}  // namespace dirs

extern "C" {

UINT GetWindowsDirectory(LPSTR lpszSysPath, UINT cbSysPath)
{
    std::string dir;
    return dirs::windows_directory(dir, true) ? dirs::copy_result(dir, lpszSysPath, cbSysPath) : 0;
}

UINT GetSystemDirectory(LPSTR lpszSysPath, UINT cbSysPath)
{
    std::string dir;
    return dirs::system_directory(dir, true) ? dirs::copy_result(dir, lpszSysPath, cbSysPath) : 0;
}

UINT LayerProgramDirectory(LPSTR lpszPath, UINT cbPath)
{
    std::string dir;
    return dirs::program_directory(dir) ? dirs::copy_result(dir, lpszPath, cbPath) : 0;
}

BYTE GetTempDrive(char chDriveLetter) { return 'C'; }

int GetTempFileName(BYTE bDriveLetter, LPCSTR lpszPrefixString, UINT uUnique, LPSTR lpszTempFileName)
{
    if (!lpszTempFileName)
        return 0;
    std::string prefix(lpszPrefixString ? lpszPrefixString : "");
    prefix = prefix.substr(0, 3);
    if (prefix.find('/') != std::string::npos)
        return 0;  // the name must stay in the temporary directory
    std::string dir = dirs::temp_directory();
    auto name_for = [&](unsigned n) {
        char tail[16];
        snprintf(tail, sizeof tail, "%04X.TMP", n & 0xFFFFu);
        return dir + "/" + prefix + tail;
    };
    auto give = [&](const std::string &name) {
        memcpy(lpszTempFileName, name.c_str(), name.size() + 1);
    };
    if (name_for(0).size() >= MAX_PATH)
        return 0;

    if (uUnique != 0) {
        give(name_for(uUnique));
        return static_cast<int>(uUnique);
    }
    // Start somewhere different in every process and every call, then take
    // the first number whose file we are the ones to create.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    unsigned start = static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(ts.tv_nsec);
    for (int i = 0; i < dirs::kUniqueNumbers; ++i) {
        unsigned n = (start + static_cast<unsigned>(i)) & 0xFFFFu;
        if (n == 0)
            continue;  // 0 asks for a new number, so it is never one
        std::string name = name_for(n);
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            close(fd);
            give(name);
            return static_cast<int>(n);
        }
        if (errno != EEXIST)
            return 0;
    }
    return 0;
}

}  // extern "C"
