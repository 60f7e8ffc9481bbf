// Regions, clipping and mapping modes, read back from results and pixels.
#include "windows.h"

#include <gtest/gtest.h>

namespace {

struct MemDC {
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    MemDC(int w, int h)
    {
        dc = CreateCompatibleDC(nullptr);
        bm = CreateBitmap(w, h, 1, 32, nullptr);
        old = SelectObject(dc, bm);
    }
    ~MemDC()
    {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
};

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

bool same(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST(GdiRegions, CombineGivesTheShapeAndItsComplexity)
{
    struct Case {
        int mode;
        int result;
        RECT box;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},   {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}},  {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
    };
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
    for (const Case &c : cases) {
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.result) << c.mode;
        RECT box;
        GetRgnBox(d, &box);
        EXPECT_TRUE(same(box, c.box)) << c.mode;
    }
    HRGN far = CreateRectRgn(50, 50, 60, 60);
    EXPECT_EQ(CombineRgn(d, a, far, RGN_AND), NULLREGION);
    RECT box;
    EXPECT_EQ(GetRgnBox(d, &box), NULLREGION);
    EXPECT_TRUE(same(box, RECT{0, 0, 0, 0}));
    EXPECT_EQ(CombineRgn(d, a, b, 99), ERROR);
    EXPECT_EQ(CombineRgn(d, a, reinterpret_cast<HRGN>(uintptr_t(0x7777)), RGN_OR), ERROR);
    for (HRGN h : {a, b, d, far})
        DeleteObject(h);
}

TEST(GdiRegions, QueriesAndEdits)
{
    HRGN r = CreateRectRgn(10, 10, 0, 0); // corners in any order
    RECT box;
    GetRgnBox(r, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 10);
    EXPECT_TRUE(PtInRegion(r, 9, 9));
    EXPECT_FALSE(PtInRegion(r, 10, 9)); // right edge excluded
    RECT in{8, 8, 20, 20}, out{10, 0, 20, 5};
    EXPECT_TRUE(RectInRegion(r, &in));
    EXPECT_FALSE(RectInRegion(r, &out));
    EXPECT_EQ(OffsetRgn(r, 5, 0), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(r, 14, 0));
    HRGN same = CreateRectRgn(5, 0, 15, 10);
    EXPECT_TRUE(EqualRgn(r, same));
    SetRectRgn(same, 0, 0, 1, 1);
    EXPECT_FALSE(EqualRgn(r, same));
    HRGN e = CreateEllipticRgn(0, 0, 20, 20);
    EXPECT_TRUE(PtInRegion(e, 10, 10));
    EXPECT_FALSE(PtInRegion(e, 1, 1));
    HRGN rr = CreateRoundRectRgn(0, 0, 20, 20, 8, 8);
    EXPECT_TRUE(PtInRegion(rr, 10, 0));
    EXPECT_FALSE(PtInRegion(rr, 0, 0));
    const POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
    HRGN p = CreatePolygonRgn(tri, 3, ALTERNATE);
    EXPECT_TRUE(PtInRegion(p, 2, 2));
    EXPECT_FALSE(PtInRegion(p, 8, 8));
    for (HRGN h : {r, same, e, rr, p})
        DeleteObject(h);
}

TEST(GdiRegions, ClipRegionLimitsDrawingAndIsACopy)
{
    MemDC m(20, 20);
    PatBlt(m.dc, 0, 0, 20, 20, BLACKNESS);
    HRGN clip = CreateRectRgn(0, 0, 10, 10);
    EXPECT_EQ(SelectClipRgn(m.dc, clip), SIMPLEREGION);
    SetRectRgn(clip, 0, 0, 20, 20); // the DC kept its own copy
    EXPECT_EQ(ExcludeClipRect(m.dc, 2, 2, 4, 4), COMPLEXREGION);
    PatBlt(m.dc, 0, 0, 20, 20, WHITENESS);
    RECT box;
    EXPECT_EQ(GetClipBox(m.dc, &box), COMPLEXREGION);
    RECT want{0, 0, 10, 10};
    EXPECT_TRUE(same(box, want));
    EXPECT_TRUE(PtVisible(m.dc, 9, 9));
    EXPECT_FALSE(PtVisible(m.dc, 3, 3));
    EXPECT_FALSE(PtVisible(m.dc, 10, 0));
    RECT r{9, 9, 12, 12}, gone{12, 12, 15, 15};
    EXPECT_TRUE(RectVisible(m.dc, &r));
    EXPECT_FALSE(RectVisible(m.dc, &gone));
    EXPECT_EQ(IntersectClipRect(m.dc, 0, 0, 5, 20), COMPLEXREGION);
    EXPECT_EQ(OffsetClipRgn(m.dc, 1, 0), COMPLEXREGION);
    SelectClipRgn(m.dc, nullptr);
    EXPECT_EQ(GetPixel(m.dc, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(m.dc, 3, 3), kBlack);
    EXPECT_EQ(GetPixel(m.dc, 10, 0), kBlack);
    // Clipping survives SaveDC/RestoreDC.
    int saved = SaveDC(m.dc);
    IntersectClipRect(m.dc, 0, 0, 1, 1);
    RestoreDC(m.dc, saved);
    EXPECT_EQ(GetClipBox(m.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 20);
    DeleteObject(clip);
}

TEST(GdiRegions, FillFrameInvertAndPaint)
{
    MemDC m(20, 20);
    PatBlt(m.dc, 0, 0, 20, 20, WHITENESS);
    HRGN r = CreateRectRgn(2, 2, 12, 12);
    FrameRgn(m.dc, r, HBRUSH(GetStockObject(BLACK_BRUSH)), 2, 1);
    EXPECT_EQ(GetPixel(m.dc, 3, 5), kBlack);  // two pixels wide at the sides
    EXPECT_EQ(GetPixel(m.dc, 4, 5), kWhite);
    EXPECT_EQ(GetPixel(m.dc, 5, 2), kBlack);  // one pixel high at the top
    EXPECT_EQ(GetPixel(m.dc, 5, 3), kWhite);
    InvertRgn(m.dc, r);
    EXPECT_EQ(GetPixel(m.dc, 5, 5), kBlack);
    EXPECT_EQ(GetPixel(m.dc, 2, 2), kWhite);
    HGDIOBJ old = SelectObject(m.dc, GetStockObject(GRAY_BRUSH));
    PaintRgn(m.dc, r);
    EXPECT_EQ(GetPixel(m.dc, 11, 11), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(m.dc, 12, 12), kWhite);
    FillRgn(m.dc, r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(m.dc, 2, 2), kBlack);
    SelectObject(m.dc, old);
    DeleteObject(r);
}

TEST(GdiMapping, FixedModesScaleByTheDevicesResolution)
{
    // 96 dots per inch: one inch of each mode is 96 pixels, y upwards.
    struct Case {
        int mode, inch;
    } cases[] = {{MM_LOMETRIC, 254}, {MM_HIMETRIC, 2540}, {MM_LOENGLISH, 100}, {MM_HIENGLISH, 1000}, {MM_TWIPS, 1440}};
    HDC dc = CreateCompatibleDC(nullptr);
    for (const Case &c : cases) {
        SetMapMode(dc, c.mode);
        POINT p[2] = {{c.inch, -c.inch}, {0, 0}};
        ASSERT_TRUE(LPtoDP(dc, p, 2));
        EXPECT_EQ(p[0].x, 96) << c.mode;
        EXPECT_EQ(p[0].y, 96) << c.mode;
        ASSERT_TRUE(DPtoLP(dc, p, 1));
        EXPECT_EQ(p[0].x, c.inch) << c.mode;
        EXPECT_EQ(p[0].y, -c.inch) << c.mode;
    }
    DeleteDC(dc);
}

TEST(GdiMapping, OriginsExtentsAndTheWin16Results)
{
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
    SetWindowExt(dc, 100, 100);
    SetViewportExt(dc, 200, 50);
    EXPECT_EQ(SetWindowOrg(dc, 10, 20), DWORD(MAKELONG(0, 0)));
    EXPECT_EQ(GetWindowOrg(dc), DWORD(MAKELONG(10, 20)));
    SetViewportOrg(dc, 5, 5);
    POINT p{20, 40};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 5 + (20 - 10) * 2);
    EXPECT_EQ(p.y, 5 + (40 - 20) / 2);
    EXPECT_EQ(GetViewportExt(dc), DWORD(MAKELONG(200, 50)));
    EXPECT_EQ(SetWindowExt(dc, 0, 5), 0u); // a zero extent fails
    // Isotropic keeps the units square: the larger scale gives way.
    SetMapMode(dc, MM_ISOTROPIC);
    SetWindowExt(dc, 100, 100);
    SetViewportExt(dc, 400, 100);
    SIZE ve;
    GetViewportExtEx(dc, &ve);
    EXPECT_EQ(ve.cx, 100);
    EXPECT_EQ(ve.cy, 100);
    // In MM_TEXT the extents stay 1:1.
    SetMapMode(dc, MM_TEXT);
    SetWindowExt(dc, 3, 3);
    EXPECT_EQ(GetWindowExt(dc), DWORD(MAKELONG(1, 1)));
    DeleteDC(dc);
}

TEST(GdiMapping, DrawingLandsWhereTheMappingSays)
{
    MemDC m(100, 100);
    PatBlt(m.dc, 0, 0, 100, 100, WHITENESS);
    SetMapMode(m.dc, MM_LOENGLISH);   // hundredths of an inch, y up
    SetViewportOrg(m.dc, 0, 100);     // bottom-left origin
    RECT r{0, 50, 50, 0};             // half an inch square at the bottom left
    FillRect(m.dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(m.dc, 0, 1), kBlack); // logical (0, 1) is just above the bottom
    SetMapMode(m.dc, MM_TEXT);
    SetViewportOrg(m.dc, 0, 0);
    EXPECT_EQ(GetPixel(m.dc, 0, 99), kBlack);
    EXPECT_EQ(GetPixel(m.dc, 47, 52), kBlack);
    EXPECT_EQ(GetPixel(m.dc, 48, 99), kWhite);
    EXPECT_EQ(GetPixel(m.dc, 0, 51), kWhite);
}
