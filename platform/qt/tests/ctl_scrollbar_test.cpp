// Scroll bars driven by the mouse: window bars and SCROLLBAR controls, their
// codes for arrows, page areas, the dragged thumb and the end of each
// action, auto-repeat while held, ranges and positions, the look.
#include "ctl_harness.h"

namespace {

int g_repeats_left = 0;
QWindow *g_qwin = nullptr;
QPointF g_at;

// A window that scrolls: it records its own WM_VSCROLL/WM_HSCROLL, and lets
// go of the mouse after a number of repeats to end a held press.
LRESULT scrolled_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_VSCROLL || m == WM_HSCROLL) {
        CtlHarness::heard().push_back({m, wp, HIWORD(lp), LOWORD(lp)});
        if (LOWORD(wp) == SB_LINEDOWN && g_repeats_left > 0 && --g_repeats_left == 0) {
            QMouseEvent up(QEvent::MouseButtonRelease, g_at, g_at, g_at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(g_qwin, &up);
        }
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

class ScrollBars : public CtlHarness {
protected:
    void SetUp() override
    {
        CtlHarness::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = scrolled_proc;
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "Scrolled";
        RegisterClass(&wc);
        g_qwin = qwin;
        g_repeats_left = 0;
    }
    std::vector<WPARAM> codes(UINT msg)
    {
        std::vector<WPARAM> out;
        for (const Heard &h : heard())
            if (h.msg == msg)
                out.push_back(h.wp);
        return out;
    }
};

TEST_F(ScrollBars, RangesPositionsAndBarsThatComeAndGo)
{
    HWND w = child("Scrolled", "", WS_BORDER | WS_VSCROLL | WS_HSCROLL, 10, 10, 200, 150, 1);
    int min = -1, max = -1;
    GetScrollRange(w, SB_VERT, &min, &max);
    EXPECT_EQ(min, 0); // Windows' default range
    EXPECT_EQ(max, 100);
    SetScrollRange(w, SB_VERT, 10, 20, TRUE);
    EXPECT_EQ(SetScrollPos(w, SB_VERT, 50, TRUE), 10);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 20); // kept inside the range
    RECT before, after;
    GetClientRect(w, &before);
    SetScrollRange(w, SB_HORZ, 0, 0, TRUE); // an empty range takes the bar away
    GetClientRect(w, &after);
    EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_HSCROLL);
    EXPECT_EQ(after.bottom - before.bottom, GetSystemMetrics(SM_CYHSCROLL) - 1);
    ShowScrollBar(w, SB_HORZ, TRUE);
    EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_HSCROLL);
    // Scroll-bar controls start empty; bad handles and bars give 0.
    HWND c = child("SCROLLBAR", "", SBS_HORZ, 10, 200, 200, 17, 2);
    GetScrollRange(c, SB_CTL, &min, &max);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(GetScrollPos(w, SB_CTL), 0);
    EXPECT_EQ(SetScrollPos((HWND)(UINT_PTR)0x7777, SB_VERT, 3, TRUE), 0);
}

TEST_F(ScrollBars, ArrowsAndPagesOfAWindowBarSendTheirCodesThenEnd)
{
    HWND w = child("Scrolled", "", WS_BORDER | WS_VSCROLL, 10, 10, 200, 150, 1);
    SetScrollRange(w, SB_VERT, 0, 10, FALSE);
    SetScrollPos(w, SB_VERT, 5, TRUE);
    heard().clear();
    int x = 10 + 200 - 9; // the bar's middle
    click(x, 10 + 8);        // up arrow
    click(x, 10 + 150 - 8);  // down arrow
    click(x, 10 + 30);       // above the thumb
    click(x, 10 + 130);      // below it
    EXPECT_EQ(codes(WM_VSCROLL), (std::vector<WPARAM>{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEUP,
                                                      SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL}));
    // A window's own bar names no control in lParam.
    for (const Heard &h : heard())
        EXPECT_EQ(h.code, 0);
}

TEST_F(ScrollBars, AHeldArrowRepeats)
{
    HWND w = child("Scrolled", "", WS_BORDER | WS_VSCROLL, 10, 10, 200, 150, 1);
    SetScrollRange(w, SB_VERT, 0, 10, TRUE);
    heard().clear();
    g_at = QPointF(10 + 200 - 9, 10 + 150 - 8);
    g_repeats_left = 4; // the window lets go after the fourth
    press(int(g_at.x()), int(g_at.y()));
    pump();
    EXPECT_EQ(codes(WM_VSCROLL),
              (std::vector<WPARAM>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST_F(ScrollBars, TheThumbOfAControlIsDraggedAndLetGo)
{
    HWND c = child("SCROLLBAR", "", SBS_HORZ, 10, 10, 220, 17, 4);
    SetScrollRange(c, SB_CTL, 0, 100, FALSE);
    SetScrollPos(c, SB_CTL, 0, TRUE);
    heard().clear();
    // The whole gesture is queued first: the bar tracks it in a loop of its own.
    press(10 + 17 + 8, 18); // on the thumb at the left end
    move(10 + 17 + 8 + 85, 18); // half the thumb's room (220 - 2 arrows - the thumb)
    move(400, 18); // past the end
    release(400, 18);
    pump();
    std::vector<Heard> got;
    for (const Heard &h : heard())
        if (h.msg == WM_HSCROLL)
            got.push_back(h);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].wp, WPARAM(SB_THUMBTRACK));
    EXPECT_NEAR(got[0].low, 50, 1);
    EXPECT_EQ(got[1].wp, WPARAM(SB_THUMBTRACK));
    EXPECT_EQ(got[1].low, 100);
    EXPECT_EQ(got[2].wp, WPARAM(SB_THUMBPOSITION));
    EXPECT_EQ(got[2].low, 100);
    EXPECT_EQ(got[3].wp, WPARAM(SB_ENDSCROLL));
    // The parent learns which control: its word in the high half of lParam.
    EXPECT_EQ(LayerWindowFromWord(got[0].code), c);
    // The position is the program's to set.
    EXPECT_EQ(GetScrollPos(c, SB_CTL), 0);
}

// A vertical control: clicks on its parts and its keys reach the parent as
// WM_VSCROLL naming the control; a disabled one answers nothing.
TEST_F(ScrollBars, AVerticalControlSendsItsCodesFromClicksAndKeys)
{
    HWND c = child("SCROLLBAR", "", SBS_VERT | WS_TABSTOP, 10, 10, 17, 150, 5);
    SetScrollRange(c, SB_CTL, 0, 10, FALSE);
    SetScrollPos(c, SB_CTL, 5, TRUE);
    heard().clear();
    click(18, 10 + 8);       // up arrow
    click(18, 10 + 150 - 8); // down arrow
    click(18, 10 + 25);      // above the thumb
    click(18, 10 + 120);     // below it
    for (int k : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_Down})
        key(k);
    EXPECT_EQ(codes(WM_VSCROLL),
              (std::vector<WPARAM>{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEUP, SB_ENDSCROLL,
                                   SB_PAGEDOWN, SB_ENDSCROLL, SB_TOP, SB_ENDSCROLL, SB_BOTTOM, SB_ENDSCROLL,
                                   SB_PAGEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_TRUE(codes(WM_HSCROLL).empty());
    for (const Heard &h : heard())
        if (h.msg == WM_VSCROLL)
            EXPECT_EQ(LayerWindowFromWord(h.code), c);
    heard().clear();
    EnableWindow(c, FALSE);
    click(18, 10 + 8);
    EXPECT_TRUE(codes(WM_VSCROLL).empty());
}

TEST_F(ScrollBars, Look)
{
    HWND w = child("Scrolled", "", WS_BORDER | WS_VSCROLL | WS_HSCROLL, 10, 10, 200, 150, 1);
    SetScrollRange(w, SB_VERT, 0, 10, FALSE);
    SetScrollPos(w, SB_VERT, 3, TRUE);
    HWND h = child("SCROLLBAR", "", SBS_HORZ, 220, 10, 170, 17, 2);
    SetScrollRange(h, SB_CTL, 0, 10, FALSE);
    SetScrollPos(h, SB_CTL, 10, TRUE);
    HWND v = child("SCROLLBAR", "", SBS_VERT, 220, 40, 17, 120, 3);
    SetScrollRange(v, SB_CTL, 0, 4, FALSE);
    SetScrollPos(v, SB_CTL, 2, TRUE);
    child("SCROLLBAR", "", SBS_VERT | WS_DISABLED, 250, 40, 17, 120, 4);
    pump();
    save("ctl_scrollbars.png");
    EXPECT_EQ(GetScrollPos(h, SB_CTL), 10);
}

} // namespace
