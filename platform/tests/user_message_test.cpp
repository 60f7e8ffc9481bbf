// The message queue: order of posted, painting, timer and quit messages,
// filters, SendMessage inside handlers, nested loops, timers, descriptor watches.
#include "windows.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

void log(const std::string &s) { g_log.push_back(s); }

LRESULT proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_PAINT: {
        log("paint");
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_TIMER: log("timer" + std::to_string(wp)); return 0;
    case WM_USER: log("user" + std::to_string(wp)); return 0;
    case WM_USER + 1:
        // Re-entrant: a send from inside a handler runs at once, and the
        // inner handler sees the outer one's effects.
        log("outer-begin");
        SendMessage(h, WM_USER + 2, wp, 0);
        log("outer-end");
        return 7;
    case WM_USER + 2:
        log("inner" + std::to_string(wp));
        if (wp > 0)
            SendMessage(h, WM_USER + 2, wp - 1, 0);
        return 0;
    case WM_USER + 3: {
        // A nested loop inside a handler pumps the same queue.
        log("nested-begin");
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0)) {
            if (msg.message == WM_USER + 4)
                break;
            DispatchMessage(&msg);
        }
        log("nested-end");
        return 0;
    }
    default: return DefWindowProc(h, m, wp, lp);
    }
}

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = "MsgTest";
        RegisterClass(&wc);
        hwnd = CreateWindow("MsgTest", "m", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(hwnd);
        drain();
        g_log.clear();
    }
    void TearDown() override
    {
        DestroyWindow(hwnd);
        drain();
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Dispatches everything that waits now (not timers that come later).
    void drain()
    {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT)
                break;
            DispatchMessage(&m);
        }
    }
    HWND hwnd = nullptr;
};

TEST_F(MessageTest, PostedInOrderPaintWhenEmptyQuitLast)
{
    InvalidateRect(hwnd, nullptr, TRUE);
    PostMessage(hwnd, WM_USER, 1, 0);
    PostMessage(hwnd, WM_USER, 2, 0);
    PostQuitMessage(5);
    PostMessage(hwnd, WM_USER, 3, 0);
    MSG m;
    std::vector<UINT> order;
    while (GetMessage(&m, nullptr, 0, 0))
        DispatchMessage(&m);
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 5u);
    // WM_QUIT comes once the posted messages are gone, before painting.
    EXPECT_EQ(g_log, (std::vector<std::string>{"user1", "user2", "user3"}));
    drain();
    EXPECT_EQ(g_log.back(), "paint");
    // Once painted, no more WM_PAINT.
    EXPECT_FALSE(PeekMessage(&m, hwnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(MessageTest, PaintWaitsForPostedMessages)
{
    InvalidateRect(hwnd, nullptr, FALSE);
    PostMessage(hwnd, WM_USER, 1, 0);
    drain();
    EXPECT_EQ(g_log, (std::vector<std::string>{"user1", "paint"}));
    // Painted once, nothing is left.
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessageTest, PeekFiltersAndNoRemove)
{
    HWND other = CreateWindow("MsgTest", "o", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    PostMessage(hwnd, WM_USER, 1, 0);
    PostMessage(other, WM_USER + 10, 2, 0);
    PostMessage(hwnd, WM_KEYDOWN, VK_SPACE, 0);
    PostMessage(nullptr, WM_USER + 20, 3, 0);
    MSG m;
    // Range: only the key message.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
    // Window filter: only that window's.
    ASSERT_TRUE(PeekMessage(&m, other, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 10));
    ASSERT_TRUE(PeekMessage(&m, other, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&m, other, 0, 0, PM_REMOVE));
    // The rest in arrival order; the windowless one last.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 20));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    // A window filter never gets WM_QUIT.
    PostQuitMessage(0);
    EXPECT_FALSE(PeekMessage(&m, hwnd, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    // Messages of a destroyed window go with it; posting to it fails.
    PostMessage(other, WM_USER, 9, 0);
    DestroyWindow(other);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_FALSE(PostMessage(other, WM_USER, 0, 0));
}

TEST_F(MessageTest, SendMessageIsReentrant)
{
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 1, 2, 0), 7);
    EXPECT_EQ(g_log, (std::vector<std::string>{"outer-begin", "inner2", "inner1", "inner0", "outer-end"}));
    EXPECT_EQ(SendMessage((HWND)(uintptr_t)0x12345, WM_USER, 0, 0), 0);
}

TEST_F(MessageTest, NestedLoopsPumpTheSameQueue)
{
    PostMessage(hwnd, WM_USER + 3, 0, 0);
    PostMessage(hwnd, WM_USER, 1, 0);
    PostMessage(hwnd, WM_USER + 4, 0, 0);
    PostMessage(hwnd, WM_USER, 2, 0);
    drain();
    EXPECT_EQ(g_log, (std::vector<std::string>{"nested-begin", "user1", "nested-end", "user2"}));
}

int g_callback_count = 0;
UINT g_callback_id = 0;
void CALLBACK timer_callback(HWND, UINT msg, UINT id, DWORD)
{
    EXPECT_EQ(msg, UINT(WM_TIMER));
    g_callback_id = id;
    ++g_callback_count;
}

// Runs the loop for about ms milliseconds.
void pump_for(int ms)
{
    DWORD end = GetTickCount() + DWORD(ms);
    MSG m;
    while (int(end - GetTickCount()) > 0) {
        if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        else
            usleep(1000);
    }
}

TEST_F(MessageTest, TimersReplacedKilledAndCoalesced)
{
    EXPECT_EQ(SetTimer(hwnd, 3, 20, nullptr), 3u);
    // Set again: the same timer, with the new period.
    EXPECT_EQ(SetTimer(hwnd, 3, 10000, nullptr), 3u);
    pump_for(80);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(SetTimer(hwnd, 3, 20, nullptr), 3u);
    // Not dispatched for a while: still only one WM_TIMER waits.
    usleep(120 * 1000);
    MSG m;
    int timers = 0;
    while (PeekMessage(&m, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE))
        ++timers;
    EXPECT_EQ(timers, 1);
    // A killed timer leaves nothing behind.
    usleep(40 * 1000);
    EXPECT_TRUE(KillTimer(hwnd, 3));
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(KillTimer(hwnd, 3));
    // A destroyed window's timers die with it.
    HWND other = CreateWindow("MsgTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetTimer(other, 1, 10, nullptr);
    DestroyWindow(other);
    usleep(30 * 1000);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(SetTimer(other, 1, 10, nullptr), 0u);
}

TEST_F(MessageTest, TimerMessagesComeAfterPostedOnes)
{
    SetTimer(hwnd, 1, 10, nullptr);
    usleep(30 * 1000);
    PostMessage(hwnd, WM_USER, 1, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_EQ(m.wParam, 1u);
    KillTimer(hwnd, 1);
}

TEST_F(MessageTest, CallbackTimers)
{
    g_callback_count = 0;
    // Without a window a timer needs its callback and gets an id of its own.
    EXPECT_EQ(SetTimer(nullptr, 77, 10, nullptr), 0u);
    UINT id = SetTimer(nullptr, 77, 10, timer_callback);
    ASSERT_NE(id, 0u);
    UINT id2 = SetTimer(nullptr, 77, 10, timer_callback);
    EXPECT_NE(id2, id);
    KillTimer(nullptr, id2);
    pump_for(60);
    EXPECT_GE(g_callback_count, 2);
    EXPECT_EQ(g_callback_id, id);
    EXPECT_TRUE(KillTimer(nullptr, id));
    // A window timer with a callback calls it instead of the window.
    g_callback_count = 0;
    SetTimer(hwnd, 5, 10, timer_callback);
    pump_for(40);
    EXPECT_GE(g_callback_count, 1);
    EXPECT_EQ(g_callback_id, 5u);
    EXPECT_TRUE(g_log.empty());
    KillTimer(hwnd, 5);
}

TEST_F(MessageTest, GetMessageWaitsForTheNextTimer)
{
    SetTimer(hwnd, 2, 50, nullptr);
    DWORD start = GetTickCount();
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_GE(GetTickCount() - start, 45u);
    KillTimer(hwnd, 2);
}

struct WatchLog {
    int calls = 0;
    int fd = -1;
};

void on_readable(int fd, unsigned events, void *ctx)
{
    auto *w = (WatchLog *)ctx;
    ++w->calls;
    EXPECT_EQ(events, unsigned(LAYER_FD_READ));
    char buf[16];
    EXPECT_GT(read(fd, buf, sizeof buf), 0);
    LayerUnwatchFd(fd); // a callback may end its own watch
}

TEST_F(MessageTest, WatchedDescriptorsRunInsideTheLoop)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    WatchLog w;
    EXPECT_FALSE(LayerWatchFd(-1, LAYER_FD_READ, on_readable, &w));
    ASSERT_TRUE(LayerWatchFd(p[0], LAYER_FD_READ, on_readable, &w));
    ASSERT_EQ(write(p[1], "x", 1), 1);
    pump_for(30);
    EXPECT_EQ(w.calls, 1);
    ASSERT_EQ(write(p[1], "y", 1), 1);
    pump_for(30);
    EXPECT_EQ(w.calls, 1); // unwatched by itself
    // A waiting GetMessage wakes for a descriptor whose callback posts.
    ASSERT_TRUE(LayerWatchFd(p[0], LAYER_FD_READ, [](int fd, unsigned, void *ctx) {
        char b[8];
        (void)!read(fd, b, sizeof b);
        PostMessage((HWND)ctx, WM_USER, 42, 0);
        LayerUnwatchFd(fd);
    }, hwnd));
    pid_t child = fork();
    if (child == 0) {
        usleep(30 * 1000);
        (void)!write(p[1], "z", 1);
        _exit(0);
    }
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_USER));
    EXPECT_EQ(m.wParam, 42u);
    close(p[0]);
    close(p[1]);
}

TEST_F(MessageTest, TranslateMessageMakesCharactersNext)
{
    // A posted key has no text with it: the US layout gives the character.
    PostMessage(hwnd, WM_KEYDOWN, 'A', 1);
    PostMessage(hwnd, WM_KEYUP, 'A', 0xC0000001);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(TranslateMessage(&m));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_CHAR)); // before the key up
    EXPECT_EQ(m.wParam, WPARAM('a'));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_KEYUP));
    EXPECT_TRUE(TranslateMessage(&m));
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    // Alt+key: WM_SYSCHAR.
    PostMessage(hwnd, WM_SYSKEYDOWN, 'F', LPARAM(1 | (1L << 29)));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    TranslateMessage(&m);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_SYSCHAR));
    EXPECT_EQ(m.wParam, WPARAM('f'));
}

TEST_F(MessageTest, RegisteredMessagesAreStableByName)
{
    UINT a = RegisterWindowMessage("PlovanHello");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("plovanhello"), a);
    EXPECT_NE(RegisterWindowMessage("Other"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

} // namespace
