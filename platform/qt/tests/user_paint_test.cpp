// Painting read back from the window images: children clipped against each
// other and their parent, erasing with the class brush, ScrollWindow, images
// that survive resizing, the caret.
#include "surface.h"
#include "testsupport.h"

#include "windows.h"

#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const COLORREF BLUE = RGB(0, 0, 255), RED = RGB(255, 0, 0), GREEN = RGB(0, 255, 0), YELLOW = RGB(255, 255, 0);

COLORREF pixel(HWND hwnd, int x, int y)
{
    WindowSurface s;
    if (!gdi_surface_provider()->get(hwnd, true, &s))
        return CLR_INVALID;
    QRgb p = s.image->pixel(s.origin + QPoint(x, y));
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

void pump()
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

int g_paints = 0;

LRESULT plain_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_PAINT)
        ++g_paints;
    return DefWindowProc(h, m, wp, lp);
}

ATOM register_brush_class(const char *name, COLORREF color, UINT style = 0, WNDPROC proc = plain_proc)
{
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hbrBackground = CreateSolidBrush(color);
    wc.lpszClassName = name;
    return RegisterClass(&wc);
}

class PaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        register_brush_class("BlueParent", BLUE);
        register_brush_class("RedChild", RED);
        register_brush_class("GreenChild", GREEN);
    }
    void TearDown() override
    {
        if (IsWindow(parent))
            DestroyWindow(parent);
        pump();
    }
    void make(DWORD parent_style)
    {
        parent = CreateWindow("BlueParent", "paint", WS_POPUP | WS_VISIBLE | parent_style, 0, 0, 200, 150, nullptr,
                              nullptr, nullptr, nullptr);
        a = CreateWindow("RedChild", "", WS_CHILD | WS_VISIBLE, 20, 20, 100, 80, parent, (HMENU)1, nullptr, nullptr);
        b = CreateWindow("GreenChild", "", WS_CHILD | WS_VISIBLE, 60, 50, 100, 80, parent, (HMENU)2, nullptr, nullptr);
        pump();
    }
    HWND parent = nullptr, a = nullptr, b = nullptr;
};

TEST_F(PaintTest, OverlappingChildrenClipEachOther)
{
    make(0);
    EXPECT_EQ(pixel(parent, 5, 5), BLUE);
    EXPECT_EQ(pixel(parent, 30, 30), RED);
    EXPECT_EQ(pixel(parent, 150, 120), GREEN);
    EXPECT_EQ(pixel(parent, 70, 60), RED); // the first child is on top
    LayerSaveWindowPng(parent, test_png_path("user_children.png").c_str());

    // Drawing into the lower child cannot touch the one above it.
    HDC dc = GetDC(b);
    RECT all = {0, 0, 100, 80};
    HBRUSH yellow = CreateSolidBrush(YELLOW);
    FillRect(dc, &all, yellow);
    ReleaseDC(b, dc);
    EXPECT_EQ(pixel(parent, 70, 60), RED);
    EXPECT_EQ(pixel(parent, 150, 120), YELLOW);

    // Brought up, it is repainted on top.
    BringWindowToTop(b);
    pump();
    EXPECT_EQ(pixel(parent, 70, 60), GREEN);
    EXPECT_EQ(pixel(parent, 30, 30), RED);

    // Moved away, the parent shows again where it was.
    MoveWindow(b, 150, 100, 40, 40, TRUE);
    pump();
    EXPECT_EQ(pixel(parent, 130, 90), BLUE);
    EXPECT_EQ(pixel(parent, 70, 60), RED);
    EXPECT_EQ(pixel(parent, 160, 110), GREEN);

    // Hidden, the parent shows there too; a parent's drawing covers nothing then.
    ShowWindow(a, SW_HIDE);
    pump();
    EXPECT_EQ(pixel(parent, 30, 30), BLUE);
    DeleteObject(yellow);
}

TEST_F(PaintTest, ClipChildrenKeepsTheParentOffItsChildren)
{
    make(WS_CLIPCHILDREN);
    HDC dc = GetDC(parent);
    RECT all = {0, 0, 200, 150};
    HBRUSH yellow = CreateSolidBrush(YELLOW);
    FillRect(dc, &all, yellow);
    ReleaseDC(parent, dc);
    EXPECT_EQ(pixel(parent, 5, 5), YELLOW);
    EXPECT_EQ(pixel(parent, 30, 30), RED);
    // Invalidating the parent leaves its children alone.
    g_paints = 0;
    InvalidateRect(parent, nullptr, TRUE);
    pump();
    EXPECT_EQ(g_paints, 1);
    EXPECT_EQ(pixel(parent, 5, 5), BLUE);
    // Without WS_CLIPCHILDREN the children paint again after the parent.
    DestroyWindow(parent);
    make(0);
    g_paints = 0;
    InvalidateRect(parent, nullptr, TRUE);
    pump();
    EXPECT_EQ(g_paints, 3);
    EXPECT_EQ(pixel(parent, 30, 30), RED);
    DeleteObject(yellow);
}

TEST_F(PaintTest, UpdateRegionsAndValidation)
{
    make(WS_CLIPCHILDREN);
    RECT r = {10, 10, 30, 20};
    InvalidateRect(parent, &r, FALSE);
    RECT r2 = {150, 130, 160, 140};
    InvalidateRect(parent, &r2, FALSE);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(parent, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.bottom, 140);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(parent, rgn, FALSE), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(rgn, 15, 15));
    EXPECT_FALSE(PtInRegion(rgn, 100, 100));
    ValidateRect(parent, &r);
    EXPECT_TRUE(GetUpdateRect(parent, &u, FALSE));
    EXPECT_EQ(u.left, 150);
    // A region invalidates exactly its pixels.
    ValidateRect(parent, nullptr);
    HRGN ell = CreateEllipticRgn(0, 0, 40, 40);
    InvalidateRgn(parent, ell, FALSE);
    EXPECT_EQ(GetUpdateRgn(parent, rgn, FALSE), COMPLEXREGION);
    EXPECT_TRUE(EqualRgn(rgn, ell));
    ValidateRgn(parent, ell);
    EXPECT_FALSE(GetUpdateRect(parent, &u, FALSE));
    DeleteObject(ell);
    DeleteObject(rgn);
    // UpdateWindow paints now, without the loop.
    InvalidateRect(parent, nullptr, TRUE);
    g_paints = 0;
    UpdateWindow(parent);
    EXPECT_EQ(g_paints, 1);
    EXPECT_FALSE(GetUpdateRect(parent, &u, FALSE));
}

// Paints row y in grey level y, so a scroll shows where each row went.
LRESULT stripes_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        for (int y = ps.rcPaint.top; y < ps.rcPaint.bottom; ++y) {
            RECT row = {0, y, 100, y + 1};
            HBRUSH br = CreateSolidBrush(RGB(y, y, y));
            FillRect(dc, &row, br);
            DeleteObject(br);
        }
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

TEST_F(PaintTest, ScrollWindowMovesPixelsAndInvalidatesWhatIsUncovered)
{
    register_brush_class("Stripes", RGB(255, 255, 255), 0, stripes_proc);
    parent = CreateWindow("Stripes", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    pump();
    EXPECT_EQ(pixel(parent, 5, 0), RGB(0, 0, 0));
    EXPECT_EQ(pixel(parent, 5, 50), RGB(50, 50, 50));
    ScrollWindow(parent, 0, -10, nullptr, nullptr);
    EXPECT_EQ(pixel(parent, 5, 0), RGB(10, 10, 10));
    EXPECT_EQ(pixel(parent, 5, 89), RGB(99, 99, 99));
    RECT u;
    ASSERT_TRUE(GetUpdateRect(parent, &u, FALSE));
    EXPECT_EQ(u.top, 90);
    EXPECT_EQ(u.bottom, 100);
    EXPECT_EQ(u.right, 100);
    pump();
    EXPECT_EQ(pixel(parent, 5, 95), RGB(95, 95, 95)); // repainted by its owner
    // A part of the window only, down and to the right.
    RECT area = {0, 0, 50, 50};
    ScrollWindow(parent, 5, 5, &area, &area);
    // Rows were 10 further on since the first scroll.
    EXPECT_EQ(pixel(parent, 10, 10), RGB(15, 15, 15));
    EXPECT_EQ(pixel(parent, 60, 60), RGB(70, 70, 70)); // outside: untouched
    ASSERT_TRUE(GetUpdateRect(parent, &u, FALSE));
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.bottom, 50);
}

TEST_F(PaintTest, ImagesKeepTheirContentsWhenResized)
{
    parent = CreateWindow("RedChild", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr, nullptr, nullptr);
    pump();
    EXPECT_EQ(pixel(parent, 50, 30), RED);
    SetWindowPos(parent, nullptr, 0, 0, 120, 80, SWP_NOMOVE | SWP_NOZORDER);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(parent, &u, FALSE));
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(parent, rgn, FALSE);
    EXPECT_FALSE(PtInRegion(rgn, 50, 30)); // the old part is not to be painted again
    EXPECT_TRUE(PtInRegion(rgn, 100, 70));
    EXPECT_EQ(pixel(parent, 50, 30), RED);
    DeleteObject(rgn);
    pump();
    EXPECT_EQ(pixel(parent, 100, 70), RED);
}

// MoveWindow(..., FALSE) paints nothing, but the window has its new size:
// drawing into the part it gained shows.
TEST_F(PaintTest, MovingWithoutRepaintStillResizesTheImage)
{
    parent = CreateWindow("RedChild", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr, nullptr, nullptr);
    pump();
    MoveWindow(parent, 0, 0, 120, 80, FALSE);
    HDC dc = GetDC(parent);
    SetPixel(dc, 100, 70, RGB(0, 0, 255));
    ReleaseDC(parent, dc);
    EXPECT_EQ(pixel(parent, 100, 70), RGB(0, 0, 255));
    EXPECT_EQ(pixel(parent, 50, 30), RED); // what was drawn stays
}

int g_caret_pixel_during_paint = -1;

LRESULT caret_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        g_caret_pixel_during_paint = int(pixel(h, 10, 10));
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

TEST_F(PaintTest, CaretInvertsItsRectangleAndHidesWhilePainting)
{
    register_brush_class("CaretWin", RGB(255, 255, 255), 0, caret_proc);
    parent = CreateWindow("CaretWin", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr, nullptr, nullptr);
    pump();
    CreateCaret(parent, nullptr, 2, 12);
    SetCaretPos(10, 10);
    EXPECT_EQ(pixel(parent, 10, 10), RGB(255, 255, 255)); // created hidden
    ShowCaret(parent);
    EXPECT_EQ(pixel(parent, 10, 10), RGB(0, 0, 0));
    EXPECT_EQ(pixel(parent, 11, 21), RGB(0, 0, 0));
    EXPECT_EQ(pixel(parent, 12, 10), RGB(255, 255, 255));
    LayerSaveWindowPng(parent, test_png_path("user_caret.png").c_str());
    // Hidden twice, shown once: still hidden (counted).
    HideCaret(parent);
    HideCaret(parent);
    ShowCaret(parent);
    EXPECT_EQ(pixel(parent, 10, 10), RGB(255, 255, 255));
    ShowCaret(parent);
    EXPECT_EQ(pixel(parent, 10, 10), RGB(0, 0, 0));
    // Painting hides it and shows it again after.
    InvalidateRect(parent, nullptr, TRUE);
    pump();
    EXPECT_EQ(g_caret_pixel_during_paint, int(RGB(255, 255, 255)));
    EXPECT_EQ(pixel(parent, 10, 10), RGB(0, 0, 0));
    // Moving takes it along.
    SetCaretPos(30, 5);
    EXPECT_EQ(pixel(parent, 10, 10), RGB(255, 255, 255));
    EXPECT_EQ(pixel(parent, 30, 5), RGB(0, 0, 0));
    POINT p;
    GetCaretPos(&p);
    EXPECT_EQ(p.x, 30);
    // It blinks.
    EXPECT_EQ(GetCaretBlinkTime(), 530u);
    SetCaretBlinkTime(20);
    bool saw_off = false;
    for (int i = 0; i < 100 && !saw_off; ++i) {
        usleep(2000);
        pump();
        saw_off = pixel(parent, 30, 5) == RGB(255, 255, 255);
    }
    EXPECT_TRUE(saw_off);
    SetCaretBlinkTime(530);
    DestroyCaret();
    pump();
    EXPECT_EQ(pixel(parent, 30, 5), RGB(255, 255, 255));
}

TEST_F(PaintTest, FramesOfChildrenAreDrawnByTheLayer)
{
    parent = CreateWindow("BlueParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr, nullptr, nullptr);
    a = CreateWindow("RedChild", "Child caption", WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_VSCROLL | WS_HSCROLL, 10, 10,
                     150, 120, parent, (HMENU)1, nullptr, nullptr);
    pump();
    WindowSurface s;
    ASSERT_TRUE(gdi_surface_provider()->get(a, false, &s));
    QRgb border = s.image->pixel(s.origin + QPoint(0, 5));
    EXPECT_EQ(border & 0xFFFFFF, 0u); // COLOR_WINDOWFRAME
    QRgb caption = s.image->pixel(s.origin + QPoint(75, 2));
    EXPECT_EQ(caption & 0xFFFFFF, 0x000080u); // active caption colour
    EXPECT_EQ(pixel(a, 5, 5), RED);
    LayerSaveWindowPng(parent, test_png_path("user_child_frame.png").c_str());
}

// A class background of COLOR_x + 1 erases with that system colour, and with
// the new one after SetSysColors.
TEST_F(PaintTest, SystemColourBackgroundsFollowTheColourTable)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = plain_proc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = "WorkspaceColoured";
    ASSERT_TRUE(RegisterClass(&wc));
    parent = CreateWindow("WorkspaceColoured", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr, nullptr,
                          nullptr);
    pump();
    COLORREF before = GetSysColor(COLOR_APPWORKSPACE);
    EXPECT_EQ(pixel(parent, 30, 20), before);

    int element = COLOR_APPWORKSPACE;
    COLORREF teal = RGB(0, 128, 128);
    SetSysColors(1, &element, &teal);
    pump();
    EXPECT_EQ(pixel(parent, 30, 20), teal);
    SetSysColors(1, &element, &before);
    pump();
    EXPECT_EQ(pixel(parent, 30, 20), before);
}

} // namespace
