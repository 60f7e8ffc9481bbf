// Window DCs through the surface provider: drawing lands at the window's
// origin in the top-level image, stays in the visible region and the extra
// clip, and each call reports what it changed once.
#include "gdi_internal.h"
#include "surface.h"

#include <gtest/gtest.h>

namespace {

struct FakeScreen {
    QImage image{100, 80, QImage::Format_RGB32};
    QPoint clientOrigin{10, 20};
    QRegion visible{QRect(10, 20, 50, 40)};
    HWND hwnd = reinterpret_cast<HWND>(uintptr_t(0x10001));
    std::vector<QRegion> changes;
};

FakeScreen *g_screen = nullptr;

bool get_surface(HWND hwnd, bool client, WindowSurface *out)
{
    if (!g_screen || hwnd != g_screen->hwnd)
        return false;
    out->image = &g_screen->image;
    out->origin = client ? g_screen->clientOrigin : QPoint(5, 5);
    out->visible = client ? g_screen->visible : QRegion(g_screen->image.rect());
    out->top = hwnd;
    return true;
}

void changed(HWND, const QRegion &r) { g_screen->changes.push_back(r); }

const SurfaceProvider kProvider{get_surface, changed};

class GdiWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen.image.fill(0xFF000000u);
        g_screen = &screen;
        previous = gdi_surface_provider();
        gdi_set_surface_provider(&kProvider);
    }
    void TearDown() override
    {
        gdi_set_surface_provider(previous);
        g_screen = nullptr;
    }
    QRgb at(int x, int y) const { return screen.image.pixel(x, y) & 0xFFFFFF; }
    FakeScreen screen;
    const SurfaceProvider *previous = nullptr;
};

} // namespace

TEST_F(GdiWindow, ClientDrawingLandsAtTheOriginInsideTheVisibleRegion)
{
    HDC dc = GetDC(screen.hwnd);
    ASSERT_NE(dc, nullptr);
    RECT all{-50, -50, 500, 500};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(at(10, 20), 0xFFFFFFu);
    EXPECT_EQ(at(59, 59), 0xFFFFFFu);
    EXPECT_EQ(at(60, 59), 0u); // outside the visible region
    EXPECT_EQ(at(9, 20), 0u);
    ASSERT_EQ(screen.changes.size(), 1u); // one report per call
    EXPECT_EQ(screen.changes[0].boundingRect(), QRect(10, 20, 50, 40));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 60, 0), CLR_INVALID);
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 50);
    EXPECT_EQ(box.bottom, 40);
    // A text run is one report too.
    screen.changes.clear();
    TextOut(dc, 0, 0, "abc", 3);
    EXPECT_EQ(screen.changes.size(), 1u);
    EXPECT_EQ(ReleaseDC(screen.hwnd, dc), 1);
    EXPECT_EQ(ReleaseDC(screen.hwnd, dc), 0);

    // The whole window starts at its own origin.
    HDC wdc = GetWindowDC(screen.hwnd);
    SetPixel(wdc, 0, 0, RGB(255, 0, 0));
    EXPECT_EQ(at(5, 5), 0xFF0000u);
    ReleaseDC(screen.hwnd, wdc);
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(uintptr_t(0x999))), nullptr); // no such window
}

// BeginPaint's DC: the update region as an extra clip that SelectClipRgn
// does not remove.
TEST_F(GdiWindow, ClippedDcKeepsItsUpdateRegion)
{
    HRGN update = CreateRectRgn(0, 0, 5, 5);
    HDC dc = LayerGetClippedDC(screen.hwnd, TRUE, update);
    ASSERT_NE(dc, nullptr);
    SelectClipRgn(dc, nullptr);
    PatBlt(dc, 0, 0, 50, 40, WHITENESS);
    EXPECT_EQ(at(14, 24), 0xFFFFFFu);
    EXPECT_EQ(at(15, 24), 0u);
    ReleaseDC(screen.hwnd, dc);
    DeleteObject(update);
    EXPECT_EQ(LayerGetClippedDC(screen.hwnd, TRUE, reinterpret_cast<HRGN>(uintptr_t(0x4242))), nullptr);
}

TEST_F(GdiWindow, BlitsBetweenWindowAndMemory)
{
    HDC dc = GetDC(screen.hwnd);
    PatBlt(dc, 0, 0, 4, 4, WHITENESS);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bm = CreateCompatibleBitmap(dc, 4, 4); // colour, from a window DC
    HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(mem, 0, 0, 4, 4, dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mem, 3, 3), RGB(255, 255, 255));
    PatBlt(mem, 0, 0, 4, 4, BLACKNESS);
    SetPixel(mem, 1, 1, RGB(0, 0, 255));
    BitBlt(dc, 20, 10, 4, 4, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(at(31, 31), 0x0000FFu);
    // Regions as USER sees them.
    QRegion q;
    HRGN r = gdi_create_region(QRegion(QRect(1, 2, 3, 4)));
    ASSERT_TRUE(gdi_get_region(r, &q));
    EXPECT_EQ(q.boundingRect(), QRect(1, 2, 3, 4));
    EXPECT_FALSE(gdi_get_region(reinterpret_cast<HRGN>(uintptr_t(0x4242)), &q));
    EXPECT_NE(gdi_bitmap_image(bm), nullptr);
    EXPECT_EQ(gdi_icon_image(LoadIcon(nullptr, IDI_HAND)).size(), QSize(32, 32));
    DeleteObject(r);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(screen.hwnd, dc);
}
