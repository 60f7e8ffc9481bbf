// wctl: its argument language, and (with a helper program of the layer) its
// commands end to end.
#include "wctl.h"

#include <gtest/gtest.h>

using namespace wctl;

TEST(WctlParse, Numbers)
{
    struct Case {
        const char *text;
        bool ok;
        uint64_t value;
    };
    const Case cases[] = {
        {"0", true, 0},       {"42", true, 42},          {"0x1F", true, 31},  {"0X1f", true, 31},
        {"-1", true, ~0ull},  {"-0x10", true, ~0ull - 15}, {"", false, 0},    {"0x", false, 0},
        {"12a", false, 0},    {"+5", false, 0},          {" 5", false, 0},    {"--5", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case &c : cases) {
        uint64_t v = 12345;
        EXPECT_EQ(parse_number(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(WctlParse, MessagesAndKeys)
{
    struct Case {
        const char *text;
        bool ok;
        UINT value;
    };
    const Case messages[] = {
        {"WM_CLOSE", true, 0x10}, {"wm_command", true, 0x111}, {"WM_USER", true, 0x400}, {"WM_USER+2", true, 0x402},
        {"WM_USER+0x10", true, 0x410}, {"1026", true, 1026}, {"0x111", true, 0x111}, {"WM_NOPE", false, 0},
        {"WM_USER+", false, 0}, {"WM_USER+-1", false, 0}, {"0x100000000", false, 0},
    };
    for (const Case &c : messages) {
        UINT v = 0;
        EXPECT_EQ(parse_message(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    const Case keys[] = {
        {"VK_F1", true, 0x70}, {"F1", true, 0x70},      {"f12", true, 0x7B},   {"F24", true, 0x87},
        {"RETURN", true, 0x0D}, {"vk_return", true, 0x0D}, {"ENTER", true, 0x0D}, {"ESC", true, 0x1B},
        {"A", true, 'A'},      {"z", true, 'Z'},        {"7", true, '7'},      {"NUMPAD3", true, 0x63},
        {"0x2E", true, 0x2E},  {"13", true, 13},        {"F0", false, 0},      {"F25", false, 0},
        {"F01", false, 0},     {"VK_13", false, 0},     {"0", true, '0'},      {"0x1FF", false, 0},
        {"BOGUS", false, 0},
    };
    for (const Case &c : keys) {
        UINT v = 0;
        EXPECT_EQ(parse_vk(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(WctlParse, CaretNotation)
{
    struct Case {
        const char *text;
        bool ok;
        std::string bytes;
    };
    const Case cases[] = {
        {"abc", true, "abc"},
        {"ls^M", true, "ls\r"},
        {"^m^j", true, "\r\n"},
        {"^^", true, "^"},
        {"a^^b", true, "a^b"},
        {"^@", true, std::string(1, '\0')},
        {"^[[A", true, "\x1b[A"},
        {"^?", true, "\x7f"},
        {"caf\xe9", true, "caf\xe9"},
        {"^", false, ""},
        {"end^", false, ""},
        {"^1", false, ""},
    };
    for (const Case &c : cases) {
        std::string out, error;
        EXPECT_EQ(parse_caret(c.text, &out, &error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.bytes) << c.text;
        } else {
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
}

TEST(WctlParse, Targets)
{
    Target t = parse_target("\"Untitled - Notepad\"");
    EXPECT_EQ(t.kind, Target::TITLE);
    EXPECT_EQ(t.text, "Untitled - Notepad");
    t = parse_target("title=Plovan - host");
    EXPECT_EQ(t.kind, Target::TITLE);
    EXPECT_EQ(t.text, "Plovan - host");
    t = parse_target("PlovanClass");
    EXPECT_EQ(t.kind, Target::CLASS);
    EXPECT_EQ(t.text, "PlovanClass");
    t = parse_target("class=1234");
    EXPECT_EQ(t.kind, Target::CLASS);
    EXPECT_EQ(t.text, "1234");
    t = parse_target("0x1a2b0001");
    EXPECT_EQ(t.kind, Target::HANDLE);
    EXPECT_EQ(t.handle, 0x1a2b0001u);
    t = parse_target("65537");
    EXPECT_EQ(t.kind, Target::HANDLE);
    EXPECT_EQ(t.handle, 65537u);
    t = parse_target("\"");
    EXPECT_EQ(t.kind, Target::CLASS); // a lone quote is no title
}

TEST(WctlParse, KeyLParamAsWindowsBuildsIt)
{
    // Repeat count 1; release adds the previous-state and transition bits and
    // reads as a negative 32-bit LONG; the arrows are extended keys.
    LPARAM down = key_down_lparam(VK_LEFT);
    LPARAM up = key_up_lparam(VK_LEFT);
    EXPECT_EQ(LOWORD(down), 1);
    EXPECT_TRUE(down & (1 << 24));
    EXPECT_FALSE(down & (1 << 30));
    EXPECT_LT(up, 0);
    EXPECT_EQ(DWORD(up) & 0xC0000000u, 0xC0000000u);
    EXPECT_EQ((DWORD(up) >> 16) & 0x1FF, (DWORD(down) >> 16) & 0x1FF);
    EXPECT_FALSE(key_down_lparam('A') & (1 << 24));
}

// ---- End to end: the tool against a running peer program ------------------

#include "helpers/peer_protocol.h"
#include "testsupport.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

const auto *const runtime_env = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("plovan-wctl"));

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs wctl with these arguments (no shell), in directory cwd when given.
Outcome wctl_run(const std::vector<std::string> &args, const std::string &cwd = "")
{
    TempDir capture;
    std::string out = capture.file("out"), err = capture.file("err");
    Outcome r;
    pid_t pid = spawn_program(program_dir() + "/wctl", args, out, err, cwd);
    if (pid > 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

// One peer program for all end-to-end tests of this file.
class WctlPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        cls_ = "WctlPeer" + std::to_string(getpid());
        UINT inst = WinExec(("plovan_peer " + cls_ + " \"Wctl peer\"").c_str(), SW_SHOWNORMAL);
        ASSERT_GT(inst, 31u);
        pid_ = pid_t((uintptr_t)LayerInstanceTask((HINSTANCE)(uintptr_t)inst));
        ASSERT_TRUE(eventually([] { return (hwnd_ = FindWindow(cls_.c_str(), nullptr)) != nullptr; }));
    }
    static void TearDownTestSuite()
    {
        if (pid_ > 0) {
            wctl_run({"post", cls_, "WM_CLOSE", "0", "0"});
            if (!eventually([] { return kill(pid_, 0) != 0; }, 3000))
                kill(pid_, SIGKILL);
        }
    }
    static std::string log() { return wctl_run({"text", cls_, std::to_string(PEER_LOG_ID)}).out; }
    // Waits until the peer's log has this line; the log is then emptied.
    static bool logged(const std::string &line)
    {
        bool ok = eventually([&] { return log().find(line) != std::string::npos; });
        wctl_run({"settext", cls_, std::to_string(PEER_LOG_ID), ""});
        return ok;
    }

    static std::string cls_;
    static pid_t pid_;
    static HWND hwnd_;
};
std::string WctlPeer::cls_;
pid_t WctlPeer::pid_;
HWND WctlPeer::hwnd_;

} // namespace

TEST_F(WctlPeer, ListShowsHandleClassTitleAndTask)
{
    Outcome r = wctl_run({"list"});
    EXPECT_EQ(r.status, 0) << r.err;
    char line[256];
    snprintf(line, sizeof line, "0x%llx %s \"Wctl peer\" %d\n", (unsigned long long)(uintptr_t)hwnd_, cls_.c_str(),
             int(pid_));
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
}

TEST_F(WctlPeer, TargetsAndExitStatuses)
{
    char hex[32], dec[32];
    snprintf(hex, sizeof hex, "0x%llx", (unsigned long long)(uintptr_t)hwnd_);
    snprintf(dec, sizeof dec, "%llu", (unsigned long long)(uintptr_t)hwnd_);
    for (const std::string &target : {cls_, std::string("\"Wctl peer\""), std::string("title=Wctl peer"),
                                      "class=" + cls_, std::string(hex), std::string(dec)}) {
        Outcome r = wctl_run({"send", target, "WM_USER+1", "40", "0x2"});
        EXPECT_EQ(r.status, 0) << target << ": " << r.err;
        EXPECT_EQ(r.out, "42\n") << target;
    }
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"send", "NoSuchClassAnywhere", "WM_USER", "0", "0"}, 2},
        {{"send", "\"No such title\"", "WM_USER", "0", "0"}, 2},
        {{"send", "0x7fff0001", "WM_USER", "0", "0"}, 2},
        {{"text", cls_, "4242"}, 2},
        {{}, 1},
        {{"bogus"}, 1},
        {{"list", "extra"}, 1},
        {{"send", cls_}, 1},
        {{"send", cls_, "WM_NOPE", "0", "0"}, 1},
        {{"send", cls_, "WM_USER", "zero", "0"}, 1},
        {{"key", cls_, "NOTAKEY"}, 1},
        {{"type", cls_, "oops^"}, 1},
        {{"command", cls_, "70000"}, 1},
        {{"post", cls_, "WM_TIMER", "1", "0x41414141"}, 1}, // refused: a procedure pointer
    };
    for (const Case &c : cases) {
        Outcome r = wctl_run(c.args);
        std::string cmd;
        for (const std::string &a : c.args)
            cmd += a + " ";
        EXPECT_EQ(r.status, c.status) << cmd << r.err;
        EXPECT_FALSE(r.err.empty()) << cmd;
    }
}

TEST_F(WctlPeer, PostAndCommandArrive)
{
    EXPECT_EQ(wctl_run({"post", cls_, "WM_USER+2", "7", "-3"}).status, 0);
    EXPECT_TRUE(logged("record 7 -3\n")) << log();
    EXPECT_EQ(wctl_run({"command", cls_, "1234"}).status, 0);
    EXPECT_TRUE(logged("command 1234 0\n")) << log();
}

TEST_F(WctlPeer, TypeGoesToTheFocusWindow)
{
    std::string edit = std::to_string(PEER_EDIT_ID);
    ASSERT_EQ(wctl_run({"settext", cls_, edit, ""}).status, 0);
    Outcome r = wctl_run({"type", cls_, "ab^M^^\xe9"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string want = "ab\r^\xe9\n";
    EXPECT_TRUE(eventually([&] { return wctl_run({"text", cls_, edit}).out == want; }))
        << wctl_run({"text", cls_, edit}).out;
    EXPECT_TRUE(logged("char 233 1\n")) << "bytes above 127 arrive as themselves";
}

TEST_F(WctlPeer, KeyDownAndUpWithTheirFlags)
{
    ASSERT_EQ(wctl_run({"key", cls_, "VK_LEFT"}).status, 0);
    LPARAM down = key_down_lparam(VK_LEFT), up = key_up_lparam(VK_LEFT);
    EXPECT_TRUE(logged("keydown 37 " + std::to_string(down) + "\nkeyup 37 " + std::to_string(up) + "\n")) << log();
    ASSERT_EQ(wctl_run({"key", cls_, "F10"}).status, 0);
    EXPECT_TRUE(logged("syskeydown 121 ")) << "F10 is a system key";
}

TEST_F(WctlPeer, TextSettextAndClick)
{
    Outcome r = wctl_run({"text", cls_});
    EXPECT_EQ(r.out, "Wctl peer\n");
    EXPECT_EQ(wctl_run({"settext", cls_, std::to_string(PEER_EDIT_ID), "hello there"}).status, 0);
    EXPECT_EQ(wctl_run({"text", cls_, std::to_string(PEER_EDIT_ID)}).out, "hello there\n");

    // The button reports a click only when pressed and released inside it.
    r = wctl_run({"click", cls_, std::to_string(PEER_BUTTON_ID)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(logged("command 1000 ")) << log();
    EXPECT_EQ(wctl_run({"click", cls_, "999"}).status, 2);
}

TEST_F(WctlPeer, ShotSavesThePeerWindow)
{
    std::string png = std::filesystem::absolute(test_png_path("wctl_peer.png")).string();
    unlink(png.c_str());
    Outcome r = wctl_run({"shot", cls_, png});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string data = read_file(png);
    ASSERT_GT(data.size(), 8u);
    EXPECT_EQ(data.substr(1, 3), "PNG");

    // A relative name is taken in wctl's own directory.
    TempDir here;
    r = wctl_run({"shot", cls_, "rel.png"}, here.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(here.file("rel.png")).substr(1, 3), "PNG");

    r = wctl_run({"shot", cls_, "/nonexistent-dir/x.png"});
    EXPECT_EQ(r.status, 1);
}

TEST_F(WctlPeer, MessageBoxIsListedAndAnswered)
{
    ASSERT_EQ(wctl_run({"post", cls_, "WM_USER+6", "0", "0"}).status, 0);
    ASSERT_TRUE(eventually([] { return wctl_run({"list"}).out.find("#32770 \"Peer box\"") != std::string::npos; }))
        << wctl_run({"list"}).out;
    wctl_run({"shot", "\"Peer box\"", std::filesystem::absolute(test_png_path("wctl_peer_box.png")).string()});
    // As in Windows, the box's text is the static control 0xFFFF.
    EXPECT_EQ(wctl_run({"text", "\"Peer box\"", "65535"}).out, "Question?\n");
    Outcome r = wctl_run({"click", "\"Peer box\"", "2"}); // IDCANCEL
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(logged("box 0 2\n")) << log();
}
