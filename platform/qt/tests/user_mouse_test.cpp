// Mouse input from real Qt events: hit-testing, client coordinates and MK_
// flags, double clicks, capture, click activation, disabled and transparent
// windows.
#include "windows.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};
std::vector<Seen> g_seen;
LRESULT g_mouse_activate = MA_ACTIVATE;
bool g_transparent = false;

LRESULT proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_MOUSEACTIVATE || m == WM_SETCURSOR ||
        m == WM_PARENTNOTIFY || m == WM_NCLBUTTONDOWN || m == WM_ACTIVATE)
        g_seen.push_back({h, m, wp, lp});
    if (m == WM_MOUSEACTIVATE)
        return g_mouse_activate;
    if (m == WM_NCHITTEST && g_transparent && GetParent(h))
        return HTTRANSPARENT;
    return DefWindowProc(h, m, wp, lp);
}

QWindow *qt_window_titled(const char *title)
{
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->title() == QString::fromLatin1(title))
            return w;
    return nullptr;
}

class MouseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = "MousePlain";
        RegisterClass(&wc);
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = "MouseDbl";
        RegisterClass(&wc);
    }
    void SetUp() override
    {
        g_seen.clear();
        g_mouse_activate = MA_ACTIVATE;
        g_transparent = false;
        top = CreateWindow("MousePlain", "mouse-top", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, nullptr,
                           nullptr, nullptr);
        dbl = CreateWindow("MouseDbl", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, (HMENU)1, nullptr, nullptr);
        plain = CreateWindow("MousePlain", "", WS_CHILD | WS_VISIBLE, 100, 10, 50, 50, top, (HMENU)2, nullptr, nullptr);
        pump();
        qwin = qt_window_titled("mouse-top");
        ASSERT_TRUE(qwin);
        g_seen.clear();
    }
    void TearDown() override
    {
        DestroyWindow(top);
        pump();
    }
    static void pump()
    {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }
    void mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QPointF local(x, y);
        QMouseEvent e(type, local, local, local + QPointF(100, 100), button, buttons, mods);
        QCoreApplication::sendEvent(qwin, &e);
    }
    void click(int x, int y)
    {
        mouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
    }
    // The client mouse messages that reached the windows, in order.
    std::vector<Seen> taken()
    {
        std::vector<Seen> out;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) || m.message == WM_NCLBUTTONDOWN)
                out.push_back({m.hwnd, m.message, m.wParam, m.lParam});
            DispatchMessage(&m);
        }
        return out;
    }
    HWND top = nullptr, dbl = nullptr, plain = nullptr;
    QWindow *qwin = nullptr;
};

TEST_F(MouseTest, ClicksGoToTheChildUnderThePointerInItsCoordinates)
{
    mouse(QEvent::MouseButtonPress, 15, 25, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    std::vector<Seen> got = taken();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, dbl);
    EXPECT_EQ(got[0].msg, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(got[0].wp, WPARAM(MK_LBUTTON | MK_SHIFT));
    EXPECT_EQ(LOWORD(got[0].lp), 5);
    EXPECT_EQ(HIWORD(got[0].lp), 15);
    // The parent heard of the click, and the cursor was asked for with the hit code.
    bool notified = false, cursor = false;
    for (const Seen &s : g_seen) {
        if (s.hwnd == top && s.msg == WM_PARENTNOTIFY && s.wp == WM_LBUTTONDOWN)
            notified = LOWORD(s.lp) == 15 && HIWORD(s.lp) == 25;
        if (s.hwnd == dbl && s.msg == WM_SETCURSOR)
            cursor = LOWORD(s.lp) == HTCLIENT && HIWORD(s.lp) == WM_LBUTTONDOWN;
    }
    EXPECT_TRUE(notified);
    EXPECT_TRUE(cursor);
    mouse(QEvent::MouseButtonRelease, 15, 25, Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, 5, 5, Qt::RightButton, Qt::RightButton, Qt::ControlModifier);
    got = taken();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].msg, UINT(WM_LBUTTONUP));
    EXPECT_EQ(got[0].wp, 0u);
    EXPECT_EQ(got[1].hwnd, top);
    EXPECT_EQ(got[1].msg, UINT(WM_RBUTTONDOWN));
    EXPECT_EQ(got[1].wp, WPARAM(MK_RBUTTON | MK_CONTROL));
}

TEST_F(MouseTest, DoubleClicksOnlyForClassesThatAskAndOnlyNearby)
{
    click(20, 20);
    click(21, 21);
    std::vector<Seen> got = taken();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].msg, UINT(WM_LBUTTONDBLCLK));
    EXPECT_EQ(got[2].hwnd, dbl);
    // A third click starts over.
    click(21, 21);
    got = taken();
    EXPECT_EQ(got[0].msg, UINT(WM_LBUTTONDOWN));
    // Too far apart.
    click(20, 20);
    click(40, 40);
    got = taken();
    EXPECT_EQ(got[2].msg, UINT(WM_LBUTTONDOWN));
    // A class without CS_DBLCLKS gets two presses.
    click(110, 20);
    click(110, 20);
    got = taken();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].msg, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(got[2].hwnd, plain);
}

TEST_F(MouseTest, CaptureTakesAllMouseInput)
{
    SetCapture(dbl);
    mouse(QEvent::MouseMove, 150, 100, Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseMove, 160, 110, Qt::NoButton, Qt::NoButton); // merged with the move before
    std::vector<Seen> got = taken();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, dbl);
    EXPECT_EQ(got[0].msg, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(LOWORD(got[0].lp), 150);
    EXPECT_EQ(HIWORD(got[0].lp), 100);
    ReleaseCapture();
    mouse(QEvent::MouseMove, 160, 110, Qt::NoButton, Qt::NoButton);
    got = taken();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, top);
}

TEST_F(MouseTest, DisabledAndTransparentChildrenLeaveInputToTheParent)
{
    EnableWindow(plain, FALSE);
    click(110, 20);
    std::vector<Seen> got = taken();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].hwnd, top);
    EXPECT_EQ(LOWORD(got[0].lp), 110);
    g_transparent = true;
    click(20, 20);
    got = taken();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].hwnd, top);
}

TEST_F(MouseTest, ClickActivationAsksFirst)
{
    HWND other = CreateWindow("MousePlain", "other", WS_POPUP | WS_VISIBLE, 400, 100, 50, 50, nullptr, nullptr,
                              nullptr, nullptr);
    pump();
    ASSERT_EQ(GetActiveWindow(), other);
    g_seen.clear();
    g_mouse_activate = MA_ACTIVATEANDEAT;
    click(20, 20);
    std::vector<Seen> got = taken();
    EXPECT_EQ(GetActiveWindow(), top);
    // The press was eaten; the release still comes.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].msg, UINT(WM_LBUTTONUP));
    bool asked = false, click_active = false;
    for (const Seen &s : g_seen) {
        if (s.msg == WM_MOUSEACTIVATE && s.hwnd == dbl)
            asked = (HWND)s.wp == top && LOWORD(s.lp) == HTCLIENT;
        if (s.msg == WM_ACTIVATE && s.hwnd == top)
            click_active = LOWORD(s.wp) == WA_CLICKACTIVE;
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(click_active);
    DestroyWindow(other);
}

TEST_F(MouseTest, NonClientClicksCarryTheHitCode)
{
    HWND framed = CreateWindow("MousePlain", "framed", WS_CHILD | WS_VISIBLE | WS_CAPTION, 10, 70, 150, 70, top,
                               (HMENU)3, nullptr, nullptr);
    pump();
    click(50, 75); // on its caption
    std::vector<Seen> got = taken();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].hwnd, framed);
    EXPECT_EQ(got[0].msg, UINT(WM_NCLBUTTONDOWN));
    EXPECT_EQ(got[0].wp, WPARAM(HTCAPTION));
    EXPECT_EQ(LOWORD(got[0].lp), 150); // screen coordinates
}

} // namespace

namespace {

TEST(TopLevelQtWindow, FollowsTheWindowAndLeavesWithIt)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "QtFollow";
    RegisterClass(&wc);
    HWND h = CreateWindow("QtFollow", "caf\xE9", WS_POPUP | WS_VISIBLE, 30, 40, 120, 90, nullptr, nullptr, nullptr, nullptr);
    QWindow *q = nullptr;
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->title() == QString::fromUtf8("caf\xC3\xA9")) // the ANSI byte as Unicode
            q = w;
    ASSERT_TRUE(q);
    EXPECT_EQ(q->geometry(), QRect(30, 40, 120, 90));
    MoveWindow(h, 50, 60, 100, 80, TRUE);
    EXPECT_EQ(q->geometry(), QRect(50, 60, 100, 80));
    ShowWindow(h, SW_HIDE);
    EXPECT_FALSE(q->isVisible());
    ShowWindow(h, SW_SHOWNA);
    EXPECT_TRUE(q->isVisible());
    QPointer<QWindow> guard(q);
    DestroyWindow(h);
    EXPECT_FALSE(q->isVisible());
    MSG m;
    PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
    EXPECT_TRUE(guard.isNull()); // the Qt window is gone too
}

} // namespace
