// Windows across processes: two (or three) real processes of the layer find
// and message each other's windows.
#include "windows.h"

#include "helpers/peer_protocol.h"
#include "remote.h"
#include "remote_endpoint.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

const auto *const runtime_env = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("plovan-remote"));

unsigned long long monotonic_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (unsigned long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

std::string unique(const std::string &base) { return base + std::to_string(getpid()); }

// A started peer program and its main window.
struct Peer {
    UINT instance = 0;
    pid_t pid = 0;
    HWND hwnd = nullptr;
    std::string class_name;

    bool start(const std::string &cls, const std::string &title)
    {
        class_name = cls;
        instance = WinExec(("plovan_peer " + cls + " \"" + title + "\"").c_str(), SW_SHOWNORMAL);
        if (instance < 32)
            return false;
        pid = pid_t((uintptr_t)LayerInstanceTask((HINSTANCE)(uintptr_t)instance));
        return eventually([&] { return (hwnd = FindWindow(cls.c_str(), nullptr)) != nullptr; });
    }
    ~Peer()
    {
        if (pid > 0 && kill(pid, 0) == 0) {
            PostMessage(hwnd, WM_CLOSE, 0, 0);
            if (!eventually([&] { return kill(pid, 0) != 0; }, 3000))
                kill(pid, SIGKILL);
        }
    }
    std::string log() const
    {
        remote::Request q;
        q.kind = remote::KIND_GETTEXT;
        q.hwnd = (uintptr_t)hwnd;
        q.id = PEER_LOG_ID;
        remote::Reply p;
        if (!remote::call(pid, q, &p))
            return "(no answer)";
        return p.text;
    }
};

// This test process's own window: answers the peers' sends.
std::vector<BOOL> g_in_send; // InSendMessage as each PEER_ADD or PEER_SLOW_ADD was handled
std::vector<BOOL> g_origin;  // LayerMessageFromOtherProcess likewise

LRESULT local_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == PEER_SLOW_ADD || msg == PEER_ADD) {
        g_in_send.push_back(InSendMessage());
        g_origin.push_back(LayerMessageFromOtherProcess());
        return LRESULT(wp + lp);
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

HWND local_window()
{
    static HWND hwnd = [] {
        WNDCLASS wc = {};
        wc.lpfnWndProc = local_proc;
        wc.hInstance = GetModuleHandle(nullptr);
        std::string cls = unique("RemoteTestLocal");
        static std::string keep = cls;
        wc.lpszClassName = keep.c_str();
        RegisterClass(&wc);
        return CreateWindow(keep.c_str(), "local", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                            GetModuleHandle(nullptr), nullptr);
    }();
    return hwnd;
}

struct Collected {
    std::vector<HWND> windows;
};

BOOL collect(HWND hwnd, LPARAM lp)
{
    ((Collected *)lp)->windows.push_back(hwnd);
    return TRUE;
}

int position(const std::vector<HWND> &v, HWND h)
{
    for (size_t i = 0; i < v.size(); i++)
        if (v[i] == h)
            return int(i);
    return -1;
}

} // namespace

TEST(Remote, WindowsOfOtherProcessesAreFoundAndListed)
{
    HWND mine = local_window();
    ASSERT_NE(mine, nullptr);
    Peer a, b;
    ASSERT_TRUE(a.start(unique("PeerAlpha"), "Alpha window"));
    ASSERT_TRUE(b.start(unique("PeerBeta"), "Beta window"));

    EXPECT_EQ(FindWindow(unique("peeralpha").c_str(), nullptr), a.hwnd) << "class without regard to case";
    EXPECT_EQ(FindWindow(nullptr, "Beta window"), b.hwnd);
    EXPECT_EQ(FindWindow(a.class_name.c_str(), "Alpha window"), a.hwnd);
    EXPECT_EQ(FindWindow(a.class_name.c_str(), "alpha window"), nullptr) << "title exactly";
    EXPECT_EQ(FindWindow(a.class_name.c_str(), "Beta window"), nullptr);
    EXPECT_EQ(FindWindow(unique("RemoteTestLocal").c_str(), nullptr), mine);

    // The task and instance of the window are those the loader gave.
    EXPECT_EQ(GetWindowTask(a.hwnd), (HTASK)(uintptr_t)a.pid);
    RemoteWindow info;
    ASSERT_TRUE(remote_window_info(a.hwnd, &info));
    EXPECT_EQ((uintptr_t)info.instance, (uintptr_t)a.instance);
    EXPECT_STREQ(info.class_name, a.class_name.c_str());
    EXPECT_STREQ(info.title, "Alpha window");
    EXPECT_TRUE(remote_is_window(a.hwnd));
    EXPECT_TRUE(IsWindow(a.hwnd));

    // The most recently started process first: Beta, Alpha, then this one.
    Collected all;
    EXPECT_TRUE(EnumWindows(collect, (LPARAM)&all));
    int pa = position(all.windows, a.hwnd), pb = position(all.windows, b.hwnd), pm = position(all.windows, mine);
    ASSERT_GE(pa, 0);
    ASSERT_GE(pb, 0);
    ASSERT_GE(pm, 0);
    EXPECT_LT(pb, pa);
    EXPECT_LT(pa, pm);

    Collected of_a;
    EXPECT_TRUE(EnumTaskWindows((HTASK)(uintptr_t)a.pid, collect, (LPARAM)&of_a));
    EXPECT_EQ(of_a.windows, std::vector<HWND>{a.hwnd});
    Collected of_me;
    EnumTaskWindows(GetCurrentTask(), collect, (LPARAM)&of_me);
    EXPECT_EQ(position(of_me.windows, mine), 0);
}

TEST(Remote, SendReturnsTheResultAndPostsKeepTheirOrder)
{
    local_window();
    Peer a;
    ASSERT_TRUE(a.start(unique("PeerSend"), "Send"));
    EXPECT_EQ(SendMessage(a.hwnd, PEER_ADD, 40, 2), 42);
    // Pointer-sized values cross whole.
    BOOL delivered = FALSE;
    EXPECT_EQ(remote_send(a.hwnd, PEER_ADD, WPARAM(0x100000000ull), LPARAM(-1), FALSE, &delivered),
              LRESULT(0xFFFFFFFFll));
    EXPECT_TRUE(delivered);

    for (int i = 0; i < 200; i++)
        ASSERT_TRUE(PostMessage(a.hwnd, PEER_RECORD, WPARAM(i), LPARAM(-i)));
    std::string want;
    for (int i = 0; i < 200; i++)
        want += "record " + std::to_string(i) + " " + std::to_string(-i) + "\n";
    EXPECT_TRUE(eventually([&] { return a.log() == want; })) << a.log();
}

TEST(Remote, TextOfAnotherProcessesWindow)
{
    local_window();
    Peer a;
    ASSERT_TRUE(a.start(unique("PeerText"), "Before"));
    EXPECT_TRUE(SetWindowText(a.hwnd, "After - host"));
    char buf[64] = {0};
    EXPECT_EQ(GetWindowText(a.hwnd, buf, sizeof buf), 12);
    EXPECT_STREQ(buf, "After - host");
    EXPECT_EQ(GetWindowText(a.hwnd, buf, 6), 5) << "cut to the caller's buffer";
    EXPECT_STREQ(buf, "After");
    EXPECT_EQ(FindWindow(nullptr, "After - host"), a.hwnd);
}

TEST(Remote, SendsBothWaysAtOnceDoNotDeadlock)
{
    HWND mine = local_window();
    Peer a, b;
    ASSERT_TRUE(a.start(unique("PeerEast"), "East"));
    ASSERT_TRUE(b.start(unique("PeerWest"), "West"));
    // Both send to each other at the same moment; each answers the other's
    // request while it waits for its own.
    WPARAM at = WPARAM(monotonic_ms() + 300);
    ASSERT_TRUE(PostMessage(a.hwnd, PEER_SEND_AT, at, (LPARAM)b.hwnd));
    ASSERT_TRUE(PostMessage(b.hwnd, PEER_SEND_AT, at, (LPARAM)a.hwnd));
    EXPECT_TRUE(eventually([&] { return a.log() == "sent 0 42\n" && b.log() == "sent 0 42\n"; }))
        << a.log() << "|" << b.log();

    // A send whose handler sends back to this process, which is waiting.
    EXPECT_EQ(SendMessage(a.hwnd, PEER_SEND_AT, 0, (LPARAM)mine), 0);
    EXPECT_EQ(a.log(), "sent 0 42\nsent 0 42\n");
}

// InSendMessage is TRUE only while a message another process sent is handled.
TEST(Remote, InSendMessageTellsWhoSentTheMessage)
{
    HWND mine = local_window();
    Peer a;
    ASSERT_TRUE(a.start(unique("PeerSender"), "Sender"));
    g_in_send.clear();
    EXPECT_EQ(SendMessage(mine, PEER_ADD, 1, 2), 3);
    EXPECT_EQ(SendMessage(a.hwnd, PEER_SEND_AT, 0, (LPARAM)mine), 0); // the peer sends PEER_SLOW_ADD back
    EXPECT_EQ(SendMessage(mine, PEER_ADD, 1, 2), 3);
    EXPECT_EQ(g_in_send, (std::vector<BOOL>{FALSE, TRUE, FALSE}));
    EXPECT_FALSE(InSendMessage());
}

// LayerMessageFromOtherProcess is 1 for what another process posted or sent,
// and 0 for what the receiver then sends and posts itself.
TEST(Remote, MessagesFromOtherProcessesAreToldApart)
{
    Peer a;
    ASSERT_TRUE(a.start(unique("PeerOrigin"), "Origin"));
    ASSERT_TRUE(PostMessage(a.hwnd, PEER_ORIGIN, 1, 0));
    EXPECT_TRUE(eventually([&] { return a.log() == "origin 1 1\norigin 2 0\norigin 0 0\n"; })) << a.log();
    EXPECT_EQ(SendMessage(a.hwnd, PEER_ORIGIN, 3, 0), 0);
    EXPECT_EQ(a.log(), "origin 1 1\norigin 2 0\norigin 0 0\norigin 3 1\n");
    EXPECT_FALSE(LayerMessageFromOtherProcess());

    // This process's own posted message is its own.
    HWND mine = local_window();
    g_origin.clear();
    ASSERT_TRUE(PostMessage(mine, PEER_ADD, 1, 2));
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, mine, PEER_ADD, PEER_ADD, PM_REMOVE));
    DispatchMessage(&m);
    EXPECT_EQ(g_origin, (std::vector<BOOL>{FALSE}));
}

TEST(Remote, AnswerAfterTheTimeoutIsNotTakenForTheNextOne)
{
    local_window();
    Peer a;
    ASSERT_TRUE(a.start(unique("PeerSlow"), "Slow"));
    BOOL delivered = TRUE;
    EXPECT_EQ(remote_send(a.hwnd, PEER_SLEEP, remote::CALL_TIMEOUT_MS + 500, 0, FALSE, &delivered), 0);
    EXPECT_FALSE(delivered);
    // The late answer (1) arrives first on the same connection; it is dropped.
    EXPECT_EQ(remote_send(a.hwnd, PEER_ADD, 5, 6, FALSE, &delivered), 11);
    EXPECT_TRUE(delivered);
}

TEST(Remote, VanishedProcess)
{
    local_window();
    Peer c;
    ASSERT_TRUE(c.start(unique("PeerGone"), "Gone"));
    std::string socket = PrivateRuntimeDir::path() + "/plovan-win/" + std::to_string(c.pid);
    struct stat st;
    ASSERT_EQ(stat(socket.c_str(), &st), 0);
    kill(c.pid, SIGKILL);
    ASSERT_TRUE(eventually([&] { return kill(c.pid, 0) != 0; })) << "reaped by the loader";

    BOOL delivered = TRUE;
    EXPECT_EQ(remote_send(c.hwnd, PEER_ADD, 1, 2, FALSE, &delivered), 0);
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(PostMessage(c.hwnd, PEER_RECORD, 0, 0));
    EXPECT_FALSE(IsWindow(c.hwnd));
    EXPECT_EQ(GetWindowTask(c.hwnd), nullptr);
    EXPECT_EQ(FindWindow(c.class_name.c_str(), nullptr), nullptr);
    EXPECT_NE(stat(socket.c_str(), &st), 0) << "the dead process's socket is removed";
    c.pid = 0;
}

namespace {

int raw_connect(pid_t pid)
{
    std::string path = PrivateRuntimeDir::path() + "/plovan-win/" + std::to_string(pid);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, (sockaddr *)&addr, sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    timeval tv = {5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// Sends bytes on a fresh connection; TRUE when the peer then closes it
// without answering.
bool dropped(pid_t pid, const std::string &bytes)
{
    int fd = raw_connect(pid);
    if (fd < 0)
        return false;
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char c;
    ssize_t n = recv(fd, &c, 1, 0);
    close(fd);
    return n == 0;
}

std::string frame_of_length(uint32_t n, const std::string &rest)
{
    std::string s;
    for (int i = 0; i < 4; i++)
        s += char((n >> (8 * i)) & 0xFF);
    return s + rest;
}

} // namespace

TEST(Remote, HostileRequestsAreDropped)
{
    local_window();
    Peer a, b;
    ASSERT_TRUE(a.start(unique("PeerTarget"), "Target"));
    ASSERT_TRUE(b.start(unique("PeerOther"), "Other"));

    // A connection that sends half a frame and waits does not stop the peer.
    int idle = raw_connect(a.pid);
    ASSERT_GE(idle, 0);
    send(idle, "\x10\x00", 2, MSG_NOSIGNAL);

    EXPECT_TRUE(dropped(a.pid, frame_of_length(0xFFFFFFF0u, "x"))) << "oversized";
    EXPECT_TRUE(dropped(a.pid, frame_of_length(1, "x"))) << "too short";
    EXPECT_TRUE(dropped(a.pid, frame_of_length(9, std::string("\x63\x00garbage", 9)))) << "unknown kind";
    remote::Request q;
    q.kind = remote::KIND_SEND;
    q.hwnd = (uintptr_t)a.hwnd;
    std::string good = remote::encode(q);
    EXPECT_TRUE(dropped(a.pid, good.substr(0, 4) + good.substr(4, 10) + std::string(good.size() - 14, '\xff')))
        << "fields that do not add up";

    // Well-formed but not to be done: a timer procedure pointer, a window of
    // a third process, a pointer-carrying control message.
    remote::Reply p;
    q.kind = remote::KIND_POST;
    q.msg = WM_TIMER;
    q.lparam = 0x41414141;
    ASSERT_TRUE(remote::call(a.pid, q, &p));
    EXPECT_EQ(p.status, remote::STATUS_REFUSED);
    q.kind = remote::KIND_SEND;
    q.msg = PEER_ADD;
    q.hwnd = (uintptr_t)b.hwnd;
    ASSERT_TRUE(remote::call(a.pid, q, &p));
    EXPECT_EQ(p.status, remote::STATUS_NO_WINDOW);
    BOOL delivered = TRUE;
    EXPECT_EQ(remote_send(a.hwnd, WM_CREATE, 0, 0x1234, FALSE, &delivered), 0);
    EXPECT_FALSE(delivered);

    // The peer is still there and answers.
    EXPECT_EQ(SendMessage(a.hwnd, PEER_ADD, 2, 3), 5);
    close(idle);
}

TEST(RemoteMessages, PointerMessagesDoNotCross)
{
    struct Case {
        const char *cls;
        UINT msg;
        bool may;
    };
    const Case cases[] = {
        {nullptr, WM_USER + 1, true}, {nullptr, WM_COMMAND, true}, {nullptr, WM_CLOSE, true},
        {nullptr, WM_TIMER, false},   {nullptr, WM_SETTEXT, false}, {nullptr, WM_GETMINMAXINFO, false},
        {"ListBox", WM_USER + 1, false}, // LB_ADDSTRING as Windows 3.1 numbers it
        {"listbox", 0x0180, false},      // and as later Windows does
        {"listbox", WM_USER + 12, true}, // LB_GETCOUNT
        {"Edit", WM_USER + 20, false},   // EM_GETLINE
        {"edit", WM_USER + 21, true},    // EM_LIMITTEXT
        {"combobox", WM_USER + 3, false}, // CB_ADDSTRING
        {"PlovanClass", WM_USER + 1, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(remote::message_may_cross(c.cls, c.msg), c.may) << (c.cls ? c.cls : "any") << " " << c.msg;
}

TEST(RemoteFolder, RefusedWhenOthersCouldPlantSockets)
{
    std::string old = getenv("XDG_RUNTIME_DIR");
    TempDir t;
    setenv("XDG_RUNTIME_DIR", t.path().c_str(), 1);
    std::string error;
    std::string folder = remote::socket_folder(&error);
    EXPECT_EQ(folder, t.file("plovan-win"));
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    chmod(folder.c_str(), 0777);
    EXPECT_EQ(remote::socket_folder(&error), "");
    EXPECT_NE(error.find("others may write"), std::string::npos) << error;

    std::filesystem::remove_all(folder);
    std::string elsewhere = t.file("elsewhere");
    mkdir(elsewhere.c_str(), 0700);
    ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
    EXPECT_EQ(remote::socket_folder(&error), "") << "a symbolic link is not followed";

    setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
}

namespace {

struct ByInstance {
    UINT_PTR instance;
    HWND found;
};

BOOL find_by_instance(HWND hwnd, LPARAM lp)
{
    ByInstance *s = (ByInstance *)lp;
    if (GetWindowWord(hwnd, GWW_HINSTANCE) == s->instance) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

TEST(Remote, StartedProgramIsFoundByItsInstanceAndWatched)
{
    // What a launcher does: start, find the window whose instance is the
    // start code, keep its task, and later ask whether both are still there.
    local_window();
    Peer a;
    ASSERT_TRUE(a.start(unique("PeerStarted"), "Started"));
    ByInstance s = {a.instance, nullptr};
    EXPECT_FALSE(EnumWindows(find_by_instance, (LPARAM)&s)) << "the walk stops at the window";
    ASSERT_EQ(s.found, a.hwnd);
    HTASK task = GetWindowTask(s.found);
    EXPECT_EQ(task, LayerInstanceTask((HINSTANCE)(uintptr_t)a.instance));
    EXPECT_TRUE(IsTask(task));
    char cls[64] = {0};
    EXPECT_GT(GetClassName(s.found, cls, sizeof cls), 0);
    EXPECT_EQ(cls, a.class_name);

    std::string png = test_png_path("remote_peer.png");
    unlink(png.c_str());
    EXPECT_TRUE(LayerSaveWindowPng(a.hwnd, png.c_str())) << "saved by the process that owns it";
    EXPECT_EQ(read_file(png).substr(1, 3), "PNG");

    ASSERT_TRUE(PostMessage(a.hwnd, WM_CLOSE, 0, 0));
    EXPECT_TRUE(eventually([&] { return !IsWindow(s.found) && !IsTask(task); }));
}
