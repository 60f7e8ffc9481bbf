// Classes and windows: creation and destruction sequences, window words and
// extra bytes, subclassing, the window tree, text, positions and show states.
#include "windows.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};
std::vector<Seen> g_seen;
LRESULT g_create_result = 0;
BOOL g_nccreate_result = TRUE;

bool recorded(UINT m)
{
    switch (m) {
    case WM_GETMINMAXINFO: case WM_NCCREATE: case WM_NCCALCSIZE: case WM_CREATE: case WM_SIZE:
    case WM_MOVE: case WM_PARENTNOTIFY: case WM_DESTROY: case WM_NCDESTROY: case WM_SHOWWINDOW:
    case WM_WINDOWPOSCHANGING: case WM_WINDOWPOSCHANGED: case WM_CLOSE:
        return true;
    default:
        return false;
    }
}

LRESULT record_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (recorded(m))
        g_seen.push_back({h, m, wp, lp});
    if (m == WM_NCCREATE && !g_nccreate_result)
        return FALSE;
    if (m == WM_CREATE)
        return g_create_result;
    return DefWindowProc(h, m, wp, lp);
}

std::vector<UINT> messages_of(HWND h)
{
    std::vector<UINT> out;
    for (const Seen &s : g_seen)
        if (s.hwnd == h)
            out.push_back(s.msg);
    return out;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen.clear();
        g_create_result = 0;
        g_nccreate_result = TRUE;
        WNDCLASS wc{};
        wc.lpfnWndProc = record_proc;
        wc.cbWndExtra = 16;
        wc.cbClsExtra = 8;
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "RecordClass";
        ASSERT_NE(RegisterClass(&wc), 0u);
    }
    void TearDown() override
    {
        for (HWND h : made)
            if (IsWindow(h))
                DestroyWindow(h);
        UnregisterClass("RecordClass", nullptr);
    }
    HWND top(DWORD style = WS_OVERLAPPEDWINDOW)
    {
        HWND h = CreateWindow("RecordClass", "Top", style, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
        made.push_back(h);
        return h;
    }
    HWND child(HWND parent, int id, int x = 0, int y = 0, int cx = 50, int cy = 40, DWORD style = WS_CHILD | WS_VISIBLE)
    {
        return CreateWindow("RecordClass", "", style, x, y, cx, cy, parent, (HMENU)(uintptr_t)id, nullptr, nullptr);
    }
    std::vector<HWND> made;
};

TEST_F(WindowTest, CreationSendsTheWindowsSequence)
{
    HWND h = top();
    ASSERT_TRUE(IsWindow(h));
    std::vector<UINT> expect = {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(messages_of(h), expect);

    g_seen.clear();
    HWND c = child(h, 7);
    ASSERT_TRUE(c);
    std::vector<UINT> child_expect = {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    std::vector<UINT> got = messages_of(c);
    got.resize(child_expect.size());
    EXPECT_EQ(got, child_expect); // then it is shown (WS_VISIBLE)
    // The parent hears of it: wParam WM_CREATE, lParam the child's low word and id.
    auto notice = std::find_if(g_seen.begin(), g_seen.end(), [&](const Seen &s) { return s.hwnd == h && s.msg == WM_PARENTNOTIFY; });
    ASSERT_NE(notice, g_seen.end());
    EXPECT_EQ(notice->wp, WPARAM(WM_CREATE));
    EXPECT_EQ(LOWORD(notice->lp), LOWORD(c));
    EXPECT_EQ(HIWORD(notice->lp), 7);
    EXPECT_EQ(LayerWindowFromWord(LOWORD(notice->lp)), c);
    EXPECT_EQ(GetDlgItem(h, 7), c);
    EXPECT_EQ(GetDlgCtrlID(c), 7);
}

TEST_F(WindowTest, CreationFailsWhenCreateOrNcCreateRefuses)
{
    g_create_result = -1;
    HWND h = top();
    EXPECT_EQ(h, nullptr);
    // The half-made window was destroyed properly.
    std::vector<UINT> tail;
    for (const Seen &s : g_seen)
        if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY)
            tail.push_back(s.msg);
    EXPECT_EQ(tail, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));

    g_create_result = 0;
    g_nccreate_result = FALSE;
    EXPECT_EQ(top(), nullptr);

    EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    // A child needs a parent.
    EXPECT_EQ(CreateWindow("RecordClass", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, DestroyGoesParentFirstThenNcDestroyChildrenFirst)
{
    HWND h = top();
    HWND a = child(h, 1);
    HWND a1 = child(a, 11);
    HWND b = child(h, 2);
    g_seen.clear();
    EXPECT_TRUE(DestroyWindow(h));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen &s : g_seen)
        if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY)
            order.push_back({s.hwnd, s.msg});
    std::vector<std::pair<HWND, UINT>> expect = {
        {h, WM_DESTROY}, {a, WM_DESTROY}, {a1, WM_DESTROY}, {b, WM_DESTROY},
        {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {b, WM_NCDESTROY}, {h, WM_NCDESTROY},
    };
    EXPECT_EQ(order, expect);
    for (HWND w : {h, a, a1, b})
        EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_EQ(GetWindowLong(h, GWL_STYLE), 0);
}

TEST_F(WindowTest, OwnedPopupsAreDestroyedWithTheirOwner)
{
    HWND owner = top();
    HWND popup = CreateWindow("RecordClass", "", WS_POPUP, 0, 0, 50, 50, owner, nullptr, nullptr, nullptr);
    ASSERT_TRUE(popup);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_EQ(GetParent(popup), owner);
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup));
}

LRESULT self_destroying_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER) {
        DestroyWindow(h);
        // Still safe to call on the dead handle.
        SetWindowLong(h, 0, 5);
        return GetWindowLong(h, 0) + 100;
    }
    if (m == WM_DESTROY)
        DestroyWindow(h); // again, from inside its own destruction
    return DefWindowProc(h, m, wp, lp);
}

TEST_F(WindowTest, DestroyingInsideAHandlerIsSafe)
{
    HWND h = top();
    SetWindowLong(h, GWL_WNDPROC, (LONG_PTR)self_destroying_proc);
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 100);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, WindowLongZeroHoldsAWholePointer)
{
    HWND h = top();
    static int record = 0;
    void *p = &record;
    EXPECT_EQ(SetWindowLong(h, 0, (LONG_PTR)p), 0);
    EXPECT_EQ((void *)GetWindowLong(h, 0), p);
    // The low word in the bytes is still what Windows would show.
    EXPECT_EQ(GetWindowWord(h, 0), UINT_PTR(LOWORD((uintptr_t)p)));
    // Writing a word over it leaves a 32-bit value, as Windows.
    SetWindowWord(h, 2, 0x1234);
    EXPECT_EQ(GetWindowLong(h, 0), LONG_PTR(int32_t(0x12340000u | LOWORD((uintptr_t)p))));
    // Negative longs stay negative.
    SetWindowLong(h, 4, -5);
    EXPECT_EQ(GetWindowLong(h, 4), -5);
    EXPECT_EQ(GetWindowWord(h, 4), 0xFFFBu);
}

TEST_F(WindowTest, ExtraBytesAreBoundsChecked)
{
    HWND h = top();
    struct Case {
        int offset;
        bool long_ok;
        bool word_ok;
    } cases[] = {{0, true, true}, {12, true, true}, {13, false, true}, {14, false, true},
                 {15, false, false}, {16, false, false}, {-1, false, false}, {1000, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        SetWindowLong(h, c.offset, 0x11223344);
        EXPECT_EQ(GetWindowLong(h, c.offset) == 0x11223344, c.long_ok);
        SetWindowWord(h, c.offset, 0xBEEF);
        EXPECT_EQ(GetWindowWord(h, c.offset) == 0xBEEF, c.word_ok);
    }
    // Class extra bytes the same way.
    SetClassLong(h, 4, 77);
    EXPECT_EQ(GetClassLong(h, 4), 77);
    EXPECT_EQ(SetClassLong(h, 5, 1), 0);
    EXPECT_EQ(GetClassWord(h, GCW_CBWNDEXTRA), 16u);
    EXPECT_EQ(GetClassWord(h, GCW_CBCLSEXTRA), 8u);
    EXPECT_EQ(GetClassWord(h, GCW_HBRBACKGROUND), UINT_PTR(COLOR_WINDOW + 1));
}

WNDPROC g_old_proc;
int g_sub_calls;

LRESULT sub_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER + 1) {
        ++g_sub_calls;
        return CallWindowProc(g_old_proc, h, m, wp, lp) + 1000;
    }
    return CallWindowProc(g_old_proc, h, m, wp, lp);
}

LRESULT base_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER + 1)
        return LRESULT(wp * 2);
    return DefWindowProc(h, m, wp, lp);
}

TEST_F(WindowTest, SubclassingWithCallWindowProc)
{
    HWND h = top();
    SetWindowLong(h, GWL_WNDPROC, (LONG_PTR)base_proc);
    g_old_proc = (WNDPROC)SetWindowLong(h, GWL_WNDPROC, (LONG_PTR)sub_proc);
    EXPECT_EQ(g_old_proc, (WNDPROC)base_proc);
    g_sub_calls = 0;
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 21, 0), 1042);
    EXPECT_EQ(g_sub_calls, 1);
    // The class keeps its own procedure.
    EXPECT_EQ((WNDPROC)GetClassLong(h, GCL_WNDPROC), (WNDPROC)record_proc);
    // A window is never left without a procedure.
    EXPECT_EQ(SetWindowLong(h, GWL_WNDPROC, 0), 0);
    EXPECT_EQ((WNDPROC)GetWindowLong(h, GWL_WNDPROC), (WNDPROC)sub_proc);
}

TEST_F(WindowTest, ClassesAreCaseInsensitiveAndRegisteredOnce)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = record_proc;
    wc.lpszClassName = "recordCLASS";
    EXPECT_EQ(RegisterClass(&wc), 0u); // exists already
    WNDCLASS info{};
    ASSERT_TRUE(GetClassInfo(nullptr, "RECORDCLASS", &info));
    EXPECT_EQ(info.cbWndExtra, 16);
    EXPECT_EQ(info.lpfnWndProc, (WNDPROC)record_proc);
    HWND h = top();
    char name[32];
    EXPECT_EQ(GetClassName(h, name, sizeof name), 11);
    EXPECT_STREQ(name, "RecordClass");
    EXPECT_EQ(GetClassName(h, name, 4), 3);
    EXPECT_STREQ(name, "Rec");
    // Not while a window of it lives.
    EXPECT_FALSE(UnregisterClass("RecordClass", nullptr));
    wc.hInstance = (HINSTANCE)0x1234;
    wc.lpszClassName = "Local";
    ASSERT_NE(RegisterClass(&wc), 0u);
    EXPECT_FALSE(GetClassInfo((HINSTANCE)0x9999, "Local", &info)); // another instance's local class
    EXPECT_TRUE(GetClassInfo((HINSTANCE)0x1234, "local", &info));
    EXPECT_TRUE(UnregisterClass("Local", (HINSTANCE)0x1234));
}

TEST_F(WindowTest, TreeWalksFollowZOrder)
{
    HWND h = top();
    HWND a = child(h, 1), b = child(h, 2), c = child(h, 3);
    // Children are created below their older siblings: the first is on top.
    EXPECT_EQ(GetWindow(h, GW_CHILD), a);
    EXPECT_EQ(GetTopWindow(h), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetNextWindow(b, GW_HWNDNEXT), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(h, GW_CHILD), c);
    SetWindowPos(c, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
    EXPECT_EQ(GetParent(a), h);
    EXPECT_TRUE(IsChild(h, a));
    EXPECT_FALSE(IsChild(a, h));

    HWND grandchild = child(b, 9);
    EXPECT_TRUE(IsChild(h, grandchild));
    std::vector<HWND> seen;
    EnumChildWindows(h, [](HWND w, LPARAM lp) -> BOOL {
        ((std::vector<HWND> *)lp)->push_back(w);
        return TRUE;
    }, (LPARAM)&seen);
    EXPECT_EQ(seen, (std::vector<HWND>{a, c, b, grandchild}));

    // SetParent moves a child; no window becomes its own ancestor.
    EXPECT_EQ(SetParent(grandchild, a), b);
    EXPECT_EQ(GetParent(grandchild), a);
    EXPECT_EQ(SetParent(a, grandchild), nullptr);
}

TEST_F(WindowTest, TextGoesThroughMessages)
{
    HWND h = top();
    char buf[8];
    EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "Top");
    EXPECT_TRUE(SetWindowText(h, "A longer title"));
    EXPECT_EQ(GetWindowTextLength(h), 14);
    EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 7); // cut to the buffer, terminated
    EXPECT_STREQ(buf, "A longe");

    HWND c = child(h, 5);
    struct Case {
        const char *text;
        BOOL is_signed;
        BOOL ok;
        UINT value;
    } cases[] = {{"123", FALSE, TRUE, 123},     {" -7 ", TRUE, TRUE, UINT(-7)}, {"-7", FALSE, FALSE, 0},
                 {"12x", TRUE, FALSE, 0},       {"", TRUE, FALSE, 0},           {"99999999999", TRUE, FALSE, 0},
                 {"4294967295", FALSE, TRUE, 4294967295u}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        SetDlgItemText(h, 5, k.text);
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(h, 5, &ok, k.is_signed), k.value);
        EXPECT_EQ(ok, k.ok);
    }
    SetDlgItemInt(h, 5, UINT(-42), TRUE);
    EXPECT_EQ(GetDlgItemText(h, 5, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "-42");
    EXPECT_EQ(SendDlgItemMessage(h, 5, WM_GETTEXTLENGTH, 0, 0), 3);
    EXPECT_EQ(GetDlgItemText(h, 99, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    (void)c;
}

TEST_F(WindowTest, RectanglesAndCoordinates)
{
    HWND h = top(WS_POPUP | WS_BORDER);
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 310);
    EXPECT_EQ(r.bottom, 220);
    GetClientRect(h, &r);
    EXPECT_EQ(r.right, 298); // one-pixel border each side
    EXPECT_EQ(r.bottom, 198);
    HWND c = child(h, 1, 30, 40, 100, 50, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL);
    GetWindowRect(c, &r);
    EXPECT_EQ(r.left, 10 + 1 + 30);
    EXPECT_EQ(r.top, 20 + 1 + 40);
    GetClientRect(c, &r);
    EXPECT_EQ(r.right, 100 - 2 - (GetSystemMetrics(SM_CXVSCROLL) - 1));
    EXPECT_EQ(r.bottom, 48);
    POINT p = {0, 0};
    ClientToScreen(c, &p);
    EXPECT_EQ(p.x, 10 + 1 + 30 + 1);
    EXPECT_EQ(p.y, 20 + 1 + 40 + 1);
    ScreenToClient(h, &p);
    EXPECT_EQ(p.x, 31);
    EXPECT_EQ(p.y, 41);
    POINT q[2] = {{0, 0}, {5, 5}};
    MapWindowPoints(c, h, q, 2);
    EXPECT_EQ(q[0].x, 31);
    EXPECT_EQ(q[1].y, 46);
    ShowWindow(h, SW_SHOWNA);
    POINT in_child = {10 + 1 + 30 + 5, 20 + 1 + 40 + 5};
    EXPECT_EQ(WindowFromPoint(in_child), c);
    EXPECT_EQ(ChildWindowFromPoint(h, POINT{35, 45}), c);
    EXPECT_EQ(ChildWindowFromPoint(h, POINT{2, 2}), h);
    EXPECT_EQ(ChildWindowFromPoint(h, POINT{-5, 2}), nullptr);
    EnableWindow(c, FALSE);
    EXPECT_EQ(WindowFromPoint(in_child), h); // disabled children leave it to the parent
    RECT adj = {0, 0, 100, 100};
    AdjustWindowRect(&adj, WS_POPUP | WS_BORDER, FALSE);
    EXPECT_EQ(adj.left, -1);
    EXPECT_EQ(adj.bottom, 101);

    // Without a window manager the layer draws the frame: a captioned
    // window keeps the rectangle it was given once the window system has
    // shown it.
    HWND framed = top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    MSG m;
    for (int i = 0; i < 5; ++i) {
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        usleep(5000);
    }
    GetWindowRect(framed, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 310);
    EXPECT_EQ(r.bottom, 220);
}

TEST_F(WindowTest, ShowStatesAndTheirSizeMessages)
{
    HWND h = top();
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_FALSE(ShowWindow(h, SW_SHOWNORMAL));
    EXPECT_TRUE(IsWindowVisible(h));
    g_seen.clear();
    ShowWindow(h, SW_SHOWMINIMIZED);
    EXPECT_TRUE(IsIconic(h));
    auto size_kind = [&]() -> WPARAM {
        WPARAM k = 99;
        for (const Seen &s : g_seen)
            if (s.hwnd == h && s.msg == WM_SIZE)
                k = s.wp;
        return k;
    };
    EXPECT_EQ(size_kind(), WPARAM(SIZE_MINIMIZED));
    g_seen.clear();
    ShowWindow(h, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(h));
    EXPECT_FALSE(IsIconic(h));
    EXPECT_EQ(size_kind(), WPARAM(SIZE_MAXIMIZED));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_GE(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
    g_seen.clear();
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(h));
    EXPECT_EQ(size_kind(), WPARAM(SIZE_RESTORED));
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right - r.left, 300);
    g_seen.clear();
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(h));
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.front().msg, UINT(WM_SHOWWINDOW));
    EXPECT_EQ(g_seen.front().wp, WPARAM(FALSE));
    WINDOWPLACEMENT wp{};
    GetWindowPlacement(h, &wp);
    EXPECT_EQ(wp.showCmd, UINT(SW_HIDE));
    EXPECT_EQ(wp.rcNormalPosition.left, 10);
}

TEST_F(WindowTest, SetWindowPosTellsBeforeAndAfter)
{
    HWND h = top();
    g_seen.clear();
    MoveWindow(h, 50, 60, 200, 100, TRUE);
    std::vector<UINT> got = messages_of(h);
    std::vector<UINT> expect = {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE};
    EXPECT_EQ(got, expect);
    // Only the move: no WM_SIZE.
    g_seen.clear();
    SetWindowPos(h, nullptr, 70, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    got = messages_of(h);
    EXPECT_EQ(std::count(got.begin(), got.end(), UINT(WM_SIZE)), 0);
    EXPECT_EQ(std::count(got.begin(), got.end(), UINT(WM_MOVE)), 1);
    EXPECT_FALSE(SetWindowPos((HWND)(uintptr_t)0x1234, nullptr, 0, 0, 0, 0, 0));
}

TEST_F(WindowTest, TopmostWindowsStayAbove)
{
    HWND a = top(WS_POPUP | WS_VISIBLE);
    HWND t = CreateWindowEx(WS_EX_TOPMOST, "RecordClass", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    made.push_back(t);
    HWND b = top(WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(GetTopWindow(nullptr), t);
    BringWindowToTop(a);
    EXPECT_EQ(GetTopWindow(nullptr), t);
    EXPECT_EQ(GetWindow(t, GW_HWNDNEXT), a);
    SetWindowPos(t, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(GetWindowLong(t, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(nullptr), b);
}

TEST(Rect, Arithmetic)
{
    RECT a = {0, 0, 10, 10}, b = {5, 5, 20, 20}, r;
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right, 10);
    RECT far = {30, 30, 40, 40};
    EXPECT_FALSE(IntersectRect(&r, &a, &far));
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_TRUE(UnionRect(&r, &a, &far));
    EXPECT_EQ(r.right, 40);
    RECT top_half = {0, 0, 10, 5};
    EXPECT_TRUE(SubtractRect(&r, &a, &top_half));
    EXPECT_EQ(r.top, 5);
    EXPECT_TRUE(SubtractRect(&r, &a, &b)); // a corner only: unchanged
    EXPECT_EQ(r.bottom, 10);
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5})); // right and bottom are outside
}

} // namespace
