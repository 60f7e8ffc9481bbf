// Repainting where windows overlap: a transparent group box over a sibling
// that paints its whole area (a notebook page over the tab control), and a
// parent redrawn with its children, frames included.
#include "surface.h"
#include "testsupport.h"

#include "windows.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

const COLORREF RED = RGB(255, 0, 0), BLACK = RGB(0, 0, 0);

COLORREF pixel(HWND hwnd, int x, int y)
{
    WindowSurface s;
    if (!gdi_surface_provider()->get(hwnd, true, &s))
        return CLR_INVALID;
    QRgb p = s.image->pixel(s.origin + QPoint(x, y));
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

QImage snapshot(HWND top)
{
    WindowSurface s;
    return gdi_surface_provider()->get(top, true, &s) ? s.image->copy() : QImage();
}

void pump()
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// Paints all of its client area and erases nothing, as the tab control does.
LRESULT filler_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        HBRUSH red = CreateSolidBrush(RED);
        FillRect(dc, &r, red);
        DeleteObject(red);
        EndPaint(h, &ps);
        return 0;
    }
    default: return DefWindowProc(h, m, wp, lp);
    }
}

class PaintOverlap : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = filler_proc;
        wc.lpszClassName = "Filler";
        RegisterClass(&wc);
        wc.lpfnWndProc = DefWindowProc;
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = "GreyParent";
        RegisterClass(&wc);
    }
    void TearDown() override
    {
        if (IsWindow(parent))
            DestroyWindow(parent);
        pump();
    }
    HWND parent = nullptr;
};

TEST_F(PaintOverlap, GroupBoxStaysDrawnOverTheSiblingBelow)
{
    parent = CreateWindow("GreyParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 220, 160, nullptr, nullptr, nullptr, nullptr);
    // Created first, the group box is above the filler, as a page's controls
    // are above the tab control.
    HWND group = CreateWindow("BUTTON", "Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 30, 30, 150, 90, parent,
                              (HMENU)1, nullptr, nullptr);
    HWND filler =
        CreateWindow("Filler", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 140, parent, (HMENU)2, nullptr, nullptr);
    ASSERT_TRUE(group && filler);
    pump();
    // Its frame line: the left edge below the text, and the bottom edge.
    auto frame_drawn = [&] { return pixel(group, 0, 60) == BLACK && pixel(group, 75, 89) == BLACK; };
    EXPECT_TRUE(frame_drawn());
    EXPECT_EQ(pixel(group, 20, 60), RED); // the sibling shows through inside
    LayerSaveWindowPng(parent, test_png_path("user_group_over_sibling.png").c_str());

    // The sibling below repainting alone (a page change) brings the box back too,
    // whichever way the repaint is asked for.
    InvalidateRect(filler, nullptr, TRUE);
    pump();
    EXPECT_TRUE(frame_drawn());
    RECT part = {0, 0, 60, 80};
    InvalidateRect(filler, &part, TRUE);
    UpdateWindow(filler);
    UpdateWindow(group);
    EXPECT_TRUE(frame_drawn());
    // Shown again or moved, it repaints all of itself: the box too.
    ShowWindow(filler, SW_HIDE);
    pump();
    ShowWindow(filler, SW_SHOWNA);
    pump();
    EXPECT_TRUE(frame_drawn());
    MoveWindow(filler, 12, 12, 196, 136, TRUE);
    pump();
    EXPECT_TRUE(frame_drawn());
    // The box's text has its own background, not the sibling's red.
    bool text_dark = false;
    for (int x = 10; x < 40 && !text_dark; ++x)
        for (int y = 0; y < 12 && !text_dark; ++y)
            text_dark = pixel(group, x, y) == BLACK;
    EXPECT_TRUE(text_dark);
    EXPECT_NE(pixel(group, 9, 1), RED);
}

TEST_F(PaintOverlap, RedrawWithAllChildrenEqualsTheFirstPaint)
{
    parent = CreateWindow("GreyParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 240, 180, nullptr, nullptr, nullptr, nullptr);
    HWND edit = CreateWindow("EDIT", "555-0100", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 150, 24, parent,
                             (HMENU)1, nullptr, nullptr);
    HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 10, 44, 150, 100,
                             parent, (HMENU)2, nullptr, nullptr);
    ASSERT_TRUE(edit && list);
    SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "Office");
    pump();
    QImage first = snapshot(parent);
    ASSERT_FALSE(first.isNull());

    struct Case {
        UINT flags;
        const char *what;
    } cases[] = {
        {RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN, "all children"},
        {RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME, "all children and frame"},
        {RDW_INVALIDATE | RDW_ERASE, "default children"},
    };
    for (const Case &c : cases) {
        RedrawWindow(parent, nullptr, nullptr, c.flags);
        UpdateWindow(parent);
        EXPECT_TRUE(snapshot(parent) == first) << c.what;
        pump();
    }
    LayerSaveWindowPng(parent, test_png_path("user_redraw_all_children.png").c_str());
}

} // namespace
