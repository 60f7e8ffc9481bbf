#include "windows.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const char HELPER[] = "plovan_argdump"; // built beside this test

struct Dump {
    std::vector<std::string> args;
    std::string cmdshow;
    std::string stdin_kind;
    std::string fds;
};

bool wait_for_file(const std::string &path, int ms = 10000)
{
    struct stat st;
    for (int waited = 0; waited < ms; waited += 10) {
        if (stat(path.c_str(), &st) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

Dump parse_dump(const std::string &text)
{
    Dump d;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("arg=", 0) == 0)
            d.args.push_back(line.substr(4));
        else if (line.rfind("cmdshow=", 0) == 0)
            d.cmdshow = line.substr(8);
        else if (line.rfind("stdin=", 0) == 0)
            d.stdin_kind = line.substr(6);
        else if (line.rfind("fds=", 0) == 0)
            d.fds = line.substr(4);
    }
    return d;
}

// Each test gets a fresh output file that the helper writes.
class Loader : public ::testing::Test {
protected:
    void SetUp() override
    {
        out_ = dir_.file("dump.txt");
        setenv("ARGDUMP_OUT", out_.c_str(), 1);
        unsetenv("ARGDUMP_STAY");
    }
    void TearDown() override { unsetenv("ARGDUMP_OUT"); }

    // Runs the command line and returns what the helper saw.
    Dump run(const std::string &cmdline, UINT show = 1)
    {
        unlink(out_.c_str());
        UINT code = WinExec(cmdline.c_str(), show);
        EXPECT_GT(code, 31u) << cmdline;
        EXPECT_TRUE(wait_for_file(out_)) << cmdline;
        return parse_dump(read_file(out_));
    }

    TempDir dir_;
    std::string out_;
};

bool process_gone(pid_t pid, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited += 10) {
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        if (stat.empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST_F(Loader, ArgumentsSplitByWindowsRules)
{
    struct Case {
        const char *args;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"a b\t  c", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"say\\\"hi\\\"", {"say\"hi\""}},           // \" is a literal quote
        {"a\\\\\"b c\"", {"a\\b c"}},               // \\" is a backslash, then a quote opens
        {"a\\\\\\\"b", {"a\\\"b"}},                  // \\\" is a backslash and a quote
        {"C:\\dir\\file.txt", {"C:\\dir\\file.txt"}}, // backslashes alone are plain
        {"\"x\"\"y\"", {"x\"y"}},                   // "" inside quotes is a quote
        {"\"\" next", {"", "next"}},                // an empty argument survives
        {"\"open to the end", {"open to the end"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        Dump d = run(std::string(HELPER) + ".exe " + c.args);
        EXPECT_EQ(d.args, c.want) << "arguments: " << c.args;
    }
}

TEST_F(Loader, ShellTextStaysArguments)
{
    std::string victim = dir_.file("victim");
    write_file(victim, "keep");
    std::string marker = dir_.file("marker");
    const std::string lines[] = {
        "; rm -f " + victim,
        "&& touch " + marker,
        "| touch " + marker,
        "$(touch " + marker + ")",
        "`touch " + marker + "`",
        "> " + victim,
    };
    for (const std::string &tail : lines) {
        Dump d = run(std::string(HELPER) + " " + tail);
        EXPECT_FALSE(d.args.empty()) << tail;
    }
    Dump d = run(std::string(HELPER) + " ; rm -f " + victim);
    EXPECT_EQ(d.args, (std::vector<std::string>{";", "rm", "-f", victim}));
    EXPECT_EQ(read_file(victim), "keep");
    struct stat st;
    EXPECT_NE(stat(marker.c_str(), &st), 0);
}

TEST_F(Loader, ProgramGetsShowStateNullStdinAndNoOtherFiles)
{
    int inherited = open("/dev/null", O_RDONLY); // not close-on-exec
    ASSERT_GT(inherited, 2);
    Dump d = run(HELPER, 7);
    close(inherited);
    EXPECT_EQ(d.cmdshow, "7");
    EXPECT_EQ(d.stdin_kind, "null");
    EXPECT_EQ(d.fds, "");
}

TEST_F(Loader, ProgramFoundByItsWindowsName)
{
    // The program directory, with and without ".exe", in any case; a path;
    // a quoted first word.
    const std::string here = program_dir();
    const std::string names[] = {
        HELPER,
        std::string(HELPER) + ".exe",
        "PLOVAN_ARGDUMP.EXE",
        here + "/" + HELPER,
        here + "/" + HELPER + ".exe",
        "\"" + here + "/" + HELPER + "\"",
    };
    for (const std::string &name : names) {
        Dump d = run(name + " x");
        EXPECT_EQ(d.args, std::vector<std::string>{"x"}) << name;
    }
}

TEST_F(Loader, ProgramFoundOnPath)
{
    std::string helper = program_dir() + "/" + HELPER;
    std::string bin = dir_.file("bin");
    mkdir(bin.c_str(), 0700);
    ASSERT_EQ(symlink(helper.c_str(), (bin + "/onpath").c_str()), 0);
    std::string old = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", ("relative:" + bin).c_str(), 1);
    Dump d = run("onpath.exe y");
    setenv("PATH", old.c_str(), 1);
    EXPECT_EQ(d.args, std::vector<std::string>{"y"});
}

TEST_F(Loader, FailureCodes)
{
    std::string plain = dir_.file("plain.txt");
    write_file(plain, "not a program\n");
    std::string garbage = dir_.file("garbage");
    write_file(garbage, std::string("\x7f" "ELF\x01\x02 no more", 14));
    chmod(garbage.c_str(), 0700);
    std::string folder = dir_.file("folder");
    mkdir(folder.c_str(), 0700);
    struct Case {
        std::string cmdline;
        UINT want;
    };
    const Case cases[] = {
        {dir_.file("missing") + " arg", LOADER_FILE_NOT_FOUND},
        {dir_.file("nodir") + "/prog", LOADER_PATH_NOT_FOUND},
        {"plovan-no-such-program-anywhere", LOADER_FILE_NOT_FOUND},
        {"", LOADER_FILE_NOT_FOUND},
        {"   ", LOADER_FILE_NOT_FOUND},
        {folder, LOADER_FILE_NOT_FOUND},
        {plain, LOADER_INVALID_EXE},
        {garbage, LOADER_INVALID_EXE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WinExec(c.cmdline.c_str(), 1), c.want) << c.cmdline;
    EXPECT_EQ(WinExec(nullptr, 1), (UINT)LOADER_FILE_NOT_FOUND);
}

TEST_F(Loader, InstanceIdentifiesALiveTaskThatIsReapedAtItsEnd)
{
    setenv("ARGDUMP_STAY", "300", 1);
    UINT code = WinExec(HELPER, 1);
    unsetenv("ARGDUMP_STAY");
    ASSERT_GT(code, 31u);
    HTASK task = LayerInstanceTask((HINSTANCE)(uintptr_t)code);
    ASSERT_NE(task, nullptr);
    pid_t pid = (pid_t)(uintptr_t)task;
    ASSERT_TRUE(wait_for_file(out_));
    EXPECT_EQ(kill(pid, 0), 0) << "the task runs while the program stays";
    // Gone for good once it ends: no zombie left for "still running" to see.
    EXPECT_TRUE(process_gone(pid));
}

TEST_F(Loader, LoadModuleTakesACountedCommandLine)
{
    std::string line = std::string("\x07") + "a \"b c\"tail that the count leaves out";
    WORD show[2] = {2, 6};
    LOADPARMS parms = {0, line.data(), show, nullptr};
    HINSTANCE inst = LoadModule(HELPER, &parms);
    ASSERT_GT((uintptr_t)inst, 31u);
    ASSERT_TRUE(wait_for_file(out_));
    Dump d = parse_dump(read_file(out_));
    EXPECT_EQ(d.args, (std::vector<std::string>{"a", "b c"}));
    EXPECT_EQ(d.cmdshow, "6");

    unlink(out_.c_str());
    ASSERT_GT((uintptr_t)LoadModule(HELPER, nullptr), 31u);
    ASSERT_TRUE(wait_for_file(out_));
    d = parse_dump(read_file(out_));
    EXPECT_TRUE(d.args.empty());
    EXPECT_EQ(d.cmdshow, "1");

    EXPECT_EQ((uintptr_t)LoadModule(dir_.file("none/x").c_str(), nullptr), (uintptr_t)LOADER_PATH_NOT_FOUND);
}

TEST(TaskInstance, MapsBackToItsTaskAndLooksLikeAnInstance)
{
    for (uintptr_t pid : {1u, 2u, 31u, 32767u, 32768u, 65535u, 65536u, 4194303u}) {
        HINSTANCE inst = LayerTaskInstance((HTASK)pid);
        uintptr_t v = (uintptr_t)inst;
        EXPECT_LE(v, 0xFFFFFFFFu) << pid;
        EXPECT_GT(LOWORD(v), 31) << pid;
        EXPECT_EQ((uintptr_t)LayerInstanceTask(inst), pid);
    }
    EXPECT_NE(LOWORD(LayerTaskInstance((HTASK)100)), LOWORD(LayerTaskInstance((HTASK)101)));
    EXPECT_EQ(LayerInstanceTask((HINSTANCE)2), nullptr);
    EXPECT_EQ(LayerTaskInstance(nullptr), nullptr);
}
