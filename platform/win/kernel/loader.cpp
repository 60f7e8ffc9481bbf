// The program loader: WinExec and LoadModule over posix_spawn, never through
// a shell, so the text of a command line cannot run other commands.
#include "loader.h"

#include "windows.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

namespace {

const char CMDSHOW_VARIABLE[] = "PLOVAN_CMDSHOW";
const WORD INSTANCE_MARK = 0x8000; // bit 15 of the low word
const unsigned PID_LOW_BITS = 15;
const unsigned SHOW_NORMAL = 1; // SW_SHOWNORMAL

bool is_directory(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string program_directory()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    buf[n] = 0;
    std::string path(buf);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "ferrix.exe" -> "ferrix"; "" when the name has no ".exe" ending.
std::string without_exe(const std::string &name)
{
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0)
        return name.substr(0, name.size() - 4);
    return std::string();
}

std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// The names a Windows program name may have here, in the order tried.
std::vector<std::string> candidate_names(const std::string &name)
{
    std::vector<std::string> names;
    std::string stem = without_exe(name);
    if (!stem.empty()) {
        names.push_back(stem);
        if (lower(stem) != stem)
            names.push_back(lower(stem));
    }
    names.push_back(name);
    return names;
}

// A file that exists: 0 when it can be run, else the code for it.
int runnable(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return LOADER_FILE_NOT_FOUND;
    if (!S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0)
        return LOADER_INVALID_EXE;
    return 0;
}

int resolve_path(const std::string &name, std::string *path)
{
    size_t slash = name.rfind('/');
    std::string dir = slash == 0 ? "/" : name.substr(0, slash);
    std::string base = name.substr(slash + 1);
    if (!is_directory(dir))
        return LOADER_PATH_NOT_FOUND;
    for (const std::string &candidate : candidate_names(base)) {
        std::string full = dir + (dir == "/" ? "" : "/") + candidate;
        if (exists(full) && !is_directory(full)) {
            *path = full;
            return runnable(full);
        }
    }
    return LOADER_FILE_NOT_FOUND;
}

int resolve_in(const std::string &dir, const std::vector<std::string> &names, std::string *path)
{
    for (const std::string &candidate : names) {
        std::string full = dir + "/" + candidate;
        if (exists(full) && !is_directory(full)) {
            *path = full;
            return runnable(full);
        }
    }
    return -1;
}

std::vector<std::string> environment_with_cmdshow(unsigned cmdShow)
{
    std::vector<std::string> env;
    size_t prefix = strlen(CMDSHOW_VARIABLE);
    for (char **e = environ; e && *e; e++)
        if (!(strncmp(*e, CMDSHOW_VARIABLE, prefix) == 0 && (*e)[prefix] == '='))
            env.emplace_back(*e);
    env.push_back(std::string(CMDSHOW_VARIABLE) + "=" + std::to_string(cmdShow));
    return env;
}

std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> p;
    for (std::string &s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

int code_of_spawn_error(int err)
{
    switch (err) {
    case ENOENT:
        return LOADER_FILE_NOT_FOUND;
    case ENOTDIR:
        return LOADER_PATH_NOT_FOUND;
    case ENOEXEC:
    case EACCES:
    case EPERM:
    case ELIBBAD:
        return LOADER_INVALID_EXE;
    default:
        return LOADER_OUT_OF_MEMORY;
    }
}

uintptr_t start(const std::string &name, std::vector<std::string> argv, unsigned cmdShow)
{
    if (name.empty())
        return LOADER_FILE_NOT_FOUND;
    std::string path;
    int failure = loader_resolve(name, &path);
    if (failure)
        return failure;
    argv.insert(argv.begin(), name);
    return loader_spawn(path, argv, cmdShow);
}

} // namespace

int loader_resolve(const std::string &name, std::string *path)
{
    if (name.find('/') != std::string::npos)
        return resolve_path(name, path);
    std::vector<std::string> names = candidate_names(name);
    std::string here = program_directory();
    if (!here.empty()) {
        int r = resolve_in(here, names, path);
        if (r >= 0)
            return r;
    }
    const char *search = getenv("PATH");
    std::string list = search ? search : "/usr/local/bin:/usr/bin:/bin";
    size_t from = 0;
    while (from <= list.size()) {
        size_t colon = list.find(':', from);
        if (colon == std::string::npos)
            colon = list.size();
        std::string dir = list.substr(from, colon - from);
        from = colon + 1;
        if (dir.empty() || dir[0] != '/')
            continue; // a relative PATH entry would depend on the current directory
        int r = resolve_in(dir, names, path);
        if (r >= 0)
            return r;
    }
    return LOADER_FILE_NOT_FOUND;
}

uintptr_t loader_spawn(const std::string &path, const std::vector<std::string> &argv, unsigned cmdShow)
{
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment_with_cmdshow(cmdShow);
    std::vector<char *> argp = pointers(args);
    std::vector<char *> envp = pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return LOADER_OUT_OF_MEMORY;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return LOADER_OUT_OF_MEMORY;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // As WinExec, the program gets none of this process's files, ports or
    // sockets, whether or not they were opened close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The child starts with default signal handling and nothing blocked,
    // whatever this process has ignored or masked.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    int err = posix_spawn(&pid, path.c_str(), &actions, &attr, argp.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        return code_of_spawn_error(err);
    loader_reap_later(pid);
    return (uintptr_t)LayerTaskInstance((HTASK)(uintptr_t)pid);
}

UINT WinExec(LPCSTR lpCmdLine, UINT nCmdShow)
{
    if (!lpCmdLine)
        return LOADER_FILE_NOT_FOUND;
    const char *rest = nullptr;
    std::string name = loader_split_program(lpCmdLine, &rest);
    return (UINT)start(name, loader_split_arguments(rest), nCmdShow);
}

HINSTANCE LoadModule(LPCSTR lpModuleName, LPVOID lpParameterBlock)
{
    if (!lpModuleName)
        return (HINSTANCE)(uintptr_t)LOADER_FILE_NOT_FOUND;
    std::vector<std::string> argv;
    unsigned show = SHOW_NORMAL;
    if (const LOADPARMS *parms = (const LOADPARMS *)lpParameterBlock) {
        if (const char *line = parms->lpszCmdLine) {
            // A counted string: stop at its count or at a NUL, whichever is first.
            size_t count = (unsigned char)line[0];
            std::string text(line + 1, strnlen(line + 1, count));
            argv = loader_split_arguments(text.c_str());
        }
        if (parms->lpShow && parms->lpShow[0] == 2)
            show = parms->lpShow[1];
    }
    return (HINSTANCE)start(lpModuleName, argv, show);
}

HINSTANCE LayerTaskInstance(HTASK hTask)
{
    uintptr_t pid = (uintptr_t)hTask;
    if (pid == 0 || pid > INT_MAX)
        return nullptr;
    uintptr_t low = INSTANCE_MARK | (pid & ((1u << PID_LOW_BITS) - 1));
    uintptr_t high = pid >> PID_LOW_BITS;
    return (HINSTANCE)((high << 16) | low);
}

HTASK LayerInstanceTask(HINSTANCE hInstance)
{
    uintptr_t v = (uintptr_t)hInstance;
    if (v > 0xFFFFFFFFu || !(v & INSTANCE_MARK))
        return nullptr;
    uintptr_t pid = ((v >> 16) << PID_LOW_BITS) | (v & ((1u << PID_LOW_BITS) - 1));
    return pid ? (HTASK)pid : nullptr;
}
