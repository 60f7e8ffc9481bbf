// Copies of the program counted across real processes of the layer, and the
// MAXINSTANCE refusal applied by a copy started after them.
#include "cmdline.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const auto *const runtime_env = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("plovan-instances"));

const int PROBE_REFUSED = 3;

// Waits while serving this process's queue: the copies ask this process for
// its windows while they count.
template <typename F> bool served(F condition, int ms = 10000)
{
    return eventually([&] {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        return condition();
    }, ms);
}

struct Probe {
    pid_t pid = 0;
    std::string reportPath;

    bool start(const std::string &settings, const std::string &report)
    {
        reportPath = report;
        std::string program = program_dir() + "/shell_instance_probe";
        char *argv[] = {program.data(), const_cast<char *>(settings.c_str()), const_cast<char *>(report.c_str()),
                        nullptr};
        return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0;
    }
    std::string report() const { return access(reportPath.c_str(), R_OK) == 0 ? read_file(reportPath) : ""; }
    // Waits for the probe to end by itself; its exit code, or -1.
    int wait_exit()
    {
        int status = 0;
        bool ended = served([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5000);
        pid = 0;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Probe()
    {
        if (pid <= 0)
            return;
        HWND window = nullptr;
        EnumTaskWindows((HTASK)(uintptr_t)pid, [](HWND hwnd, LPARAM lp) -> BOOL {
            *reinterpret_cast<HWND *>(lp) = hwnd;
            return FALSE;
        }, reinterpret_cast<LPARAM>(&window));
        if (window)
            PostMessage(window, WM_CLOSE, 0, 0);
        int status;
        if (!served([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 3000)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
};

TEST(Instances, CountedAcrossCopiesAndLimitApplied)
{
    TempDir dir;
    const std::string unlimited = dir.file("unlimited.ini"), one = dir.file("one.ini"), three = dir.file("three.ini");
    write_file(unlimited, "[TERM]\r\nModemSetup=ATZ\r\n");
    write_file(one, "[TERM]\r\nMAXINSTANCE=1\r\n");
    write_file(three, "[TERM]\r\nMAXINSTANCE=3\r\n");
    // A window of another program's class is not a copy.
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ftpdClass";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND other = CreateWindow("ftpdClass", "Plovan", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(0, instances_count());

    // Without the key any number run; each counts itself and those before.
    Probe first, second;
    ASSERT_TRUE(first.start(unlimited, dir.file("first")));
    ASSERT_TRUE(served([&] { return first.report() == "1 allowed\n"; })) << first.report();
    ASSERT_TRUE(second.start(unlimited, dir.file("second")));
    ASSERT_TRUE(served([&] { return second.report() == "2 allowed\n"; })) << second.report();
    EXPECT_EQ(2, instances_count());

    // MAXINSTANCE 1: the third copy closes again by itself.
    Probe refused;
    ASSERT_TRUE(refused.start(one, dir.file("refused")));
    EXPECT_EQ(PROBE_REFUSED, refused.wait_exit());
    EXPECT_EQ("3 refused\n", refused.report());
    EXPECT_TRUE(served([] { return instances_count() == 2; }));

    // A limit equal to the count lets the copy run.
    Probe third;
    ASSERT_TRUE(third.start(three, dir.file("third")));
    ASSERT_TRUE(served([&] { return third.report() == "3 allowed\n"; })) << third.report();
    EXPECT_EQ(3, instances_count());
    DestroyWindow(other);
}

} // namespace
