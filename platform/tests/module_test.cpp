// Modules, tasks and the program entry.
#include "windows.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

bool loaded(HINSTANCE h) { return (uintptr_t)h >= HINSTANCE_ERROR; }

// Exports are typed FARPROC, as in Windows; the caller knows the real type.
template <typename T> T proc(FARPROC p) { return reinterpret_cast<T>(reinterpret_cast<void (*)(void)>(p)); }

struct Result {
    std::string out;
    int status = -1;
};

// Runs a program of the program directory with an extra environment entry.
Result run(const std::vector<std::string> &args, const char *envEntry)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        env.push_back(*e);
    if (envEntry)
        env.push_back(envEntry);
    std::vector<char *> argv, envp;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    pid_t pid;
    Result r;
    int err = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        return r;
    }
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        r.out.append(buf, size_t(n));
    close(fds[0]);
    int st;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

} // namespace

TEST(Modules, WindowsNamesFindTheLibraryAndCountLoads)
{
    HINSTANCE a = LoadLibrary("testmod.dll");
    ASSERT_TRUE(loaded(a)) << (uintptr_t)a;
    HINSTANCE b = LoadLibrary("TESTMOD.DLL");
    HINSTANCE c = LoadLibrary("TestMod");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(GetModuleUsage(a), 3);
    EXPECT_EQ(GetModuleHandle("testmod.dll"), a);

    auto answer = proc<int (*)(void)>(GetProcAddress(a, "TESTMOD_ANSWER"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    char path[PATH_MAX];
    int n = GetModuleFileName(a, path, sizeof path);
    EXPECT_EQ(std::string(path, size_t(n)), program_dir() + "/libtestmod.so");

    FreeLibrary(a);
    FreeLibrary(b);
    EXPECT_EQ(GetModuleUsage(a), 1);
    EXPECT_NE(GetModuleHandle("testmod.dll"), nullptr);
    FreeLibrary(c);
    EXPECT_EQ(GetModuleHandle("testmod.dll"), nullptr);
    EXPECT_EQ(GetModuleUsage(a), 0);
    FreeLibrary(c); // once too often: ignored
}

TEST(Modules, LoadErrorsAsWindows)
{
    TempDir dir;
    write_file(dir.file("junk.so"), "not a shared object");
    std::string realLib = program_dir() + "/libtestmod.so";
    struct Case {
        std::string name;
        uintptr_t result; // 0: a loaded module
    };
    const Case cases[] = {
        {"nosuch.dll", LOAD_ERROR_FILE_NOT_FOUND},
        {"", LOAD_ERROR_FILE_NOT_FOUND},
        {dir.file("junk.so"), LOAD_ERROR_BAD_FORMAT},
        {dir.file("missing.dll"), LOAD_ERROR_FILE_NOT_FOUND},
        {"/no/such/dir/x.dll", LOAD_ERROR_PATH_NOT_FOUND},
        // Relative names stay in the program directory.
        {"../testmod.dll", LOAD_ERROR_PATH_NOT_FOUND},
        {"sub/../../x.dll", LOAD_ERROR_PATH_NOT_FOUND},
        {"C:\\WINDOWS\\SYSTEM\\testmod.dll", LOAD_ERROR_PATH_NOT_FOUND},
        // An absolute path is the caller's choice, mapped in its directory.
        {realLib, 0},
        {program_dir() + "/testmod.dll", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HINSTANCE h = LoadLibrary(c.name.c_str());
        if (c.result == 0) {
            EXPECT_TRUE(loaded(h)) << (uintptr_t)h;
            FreeLibrary(h);
        } else {
            EXPECT_EQ((uintptr_t)h, c.result);
        }
    }
    EXPECT_EQ((uintptr_t)LoadLibrary(nullptr), (uintptr_t)LOAD_ERROR_FILE_NOT_FOUND);
}

TEST(Modules, ProcAddressesAreTheModulesOwnAndByNameOnly)
{
    HINSTANCE lib = LoadLibrary("testmod.dll");
    ASSERT_TRUE(loaded(lib));
    EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCE(1)), nullptr);
    EXPECT_EQ(GetProcAddress(lib, "NO_SUCH_EXPORT"), nullptr);
    // libtestmod links KERNEL, but KERNEL's calls are not testmod's exports.
    EXPECT_EQ(GetProcAddress(lib, "LocalAlloc"), nullptr);
    EXPECT_NE(GetProcAddress(GetModuleHandle("winkernel.dll"), "LocalAlloc"), nullptr);
    EXPECT_EQ(GetProcAddress((HINSTANCE)0x1234, "LocalAlloc"), nullptr);
    FreeLibrary(lib);
}

TEST(Modules, ProgramAndLibrariesLinkedAtStart)
{
    HMODULE self = GetModuleHandle(nullptr);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetModuleUsage(self), 1);
    char path[PATH_MAX], exe[PATH_MAX];
    ASSERT_GT(GetModuleFileName(self, path, sizeof path), 0);
    ASSERT_NE(realpath("/proc/self/exe", exe), nullptr);
    EXPECT_STREQ(path, exe);
    char viaNull[PATH_MAX];
    ASSERT_GT(GetModuleFileName(nullptr, viaNull, sizeof viaNull), 0);
    EXPECT_STREQ(viaNull, exe);
    EXPECT_EQ(GetModuleHandle("module_test.exe"), self);

    // Linked by the dynamic linker, found by its Windows-style name.
    HMODULE kernel = GetModuleHandle("WINKERNEL.DLL");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(GetModuleUsage(kernel), 1);
    EXPECT_EQ(GetModuleHandle("winkernel"), kernel);
    int n = GetModuleFileName(kernel, path, sizeof path);
    EXPECT_EQ(std::string(path, size_t(n)), program_dir() + "/libwinkernel.so");
    // Truncated to the buffer, always terminated.
    char small[5];
    EXPECT_EQ(GetModuleFileName(kernel, small, sizeof small), 4);
    EXPECT_EQ(strlen(small), 4u);
    // A library linked at start is never unloaded by FreeLibrary.
    FreeLibrary(kernel);
    EXPECT_EQ(GetModuleHandle("winkernel"), kernel);

    EXPECT_EQ(GetModuleHandle("nosuch.dll"), nullptr);
    EXPECT_EQ(GetModuleFileName((HINSTANCE)0x1234, path, sizeof path), 0);
    EXPECT_EQ(GetModuleUsage((HINSTANCE)0x1234), 0);
    FARPROC version = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(&GetVersion));
    EXPECT_EQ(MakeProcInstance(version, self), version);
}

TEST(Tasks, TheCurrentTaskIsThisProcessAndEndedOnesAreGone)
{
    EXPECT_EQ((uintptr_t)GetCurrentTask(), (uintptr_t)getpid());
    EXPECT_TRUE(IsTask(GetCurrentTask()));
    EXPECT_FALSE(IsTask(nullptr));

    pid_t child = fork();
    if (child == 0)
        _exit(0);
    // Ended but not yet reaped: a zombie is no task.
    for (int i = 0; i < 200; i++) {
        if (!IsTask((HTASK)(uintptr_t)child))
            break;
        usleep(5000);
    }
    EXPECT_FALSE(IsTask((HTASK)(uintptr_t)child));
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(IsTask((HTASK)(uintptr_t)child));
}

TEST(ProgramEntry, WinMainGetsTheInstanceTheCommandLineAndTheShowState)
{
    std::string probe = program_dir() + "/winmain_probe";
    Result r = run({probe, "host:23", "two words", "", "-s", "x"}, nullptr);
    EXPECT_EQ(r.status, 7); // WinMain's result is the exit code
    EXPECT_EQ(r.out, "instance=program prev=null show=1 cmd=[host:23 \"two words\" \"\" -s x]\n");

    r = run({probe}, "PLOVAN_CMDSHOW=7");
    EXPECT_EQ(r.out, "instance=program prev=null show=7 cmd=[]\n");
    r = run({probe}, "PLOVAN_CMDSHOW=nonsense");
    EXPECT_EQ(r.out, "instance=program prev=null show=1 cmd=[]\n");
}
