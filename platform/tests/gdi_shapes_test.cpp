// Lines and shapes read back from pixels: the pixels Windows covers, the
// binary raster operations (rubber bands), pen styles.
#include "windows.h"

#include <gtest/gtest.h>

namespace {

struct MemDC {
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    int w, h;
    MemDC(int width, int height) : w(width), h(height)
    {
        dc = CreateCompatibleDC(nullptr);
        bm = CreateBitmap(w, h, 1, 32, nullptr);
        old = SelectObject(dc, bm);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~MemDC()
    {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    int count(COLORREF c, int l = 0, int t = 0, int r = -1, int b = -1) const
    {
        int n = 0;
        for (int y = t; y < (b < 0 ? h : b); ++y)
            for (int x = l; x < (r < 0 ? w : r); ++x)
                n += GetPixel(dc, x, y) == c;
        return n;
    }
};

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

} // namespace

TEST(GdiShapes, LinesLeaveOutTheirLastPoint)
{
    MemDC m(20, 20);
    EXPECT_EQ(MoveTo(m.dc, 2, 3), DWORD(MAKELONG(0, 0)));
    EXPECT_TRUE(LineTo(m.dc, 12, 3));
    EXPECT_EQ(GetCurrentPosition(m.dc), DWORD(MAKELONG(12, 3)));
    EXPECT_EQ(GetPixel(m.dc, 2, 3), kBlack);
    EXPECT_EQ(GetPixel(m.dc, 11, 3), kBlack);
    EXPECT_EQ(GetPixel(m.dc, 12, 3), kWhite);
    EXPECT_EQ(m.count(kBlack), 10);
    LineTo(m.dc, 12, 13); // vertical, then a diagonal
    LineTo(m.dc, 2, 3);
    EXPECT_EQ(GetPixel(m.dc, 7, 8), kBlack);
    EXPECT_EQ(m.count(kBlack), 30);
    POINT pts[] = {{0, 19}, {5, 19}, {5, 15}};
    Polyline(m.dc, pts, 3);
    EXPECT_EQ(GetPixel(m.dc, 5, 19), kBlack);
    EXPECT_EQ(GetPixel(m.dc, 5, 15), kWhite);
}

TEST(GdiShapes, XorAndNotDrawingUndoesItself)
{
    MemDC m(20, 20);
    PatBlt(m.dc, 0, 0, 10, 20, BLACKNESS);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(m.dc, pen);
    for (int rop : {R2_XORPEN, R2_NOT}) {
        SetROP2(m.dc, rop);
        for (int pass = 0; pass < 2; ++pass) {
            MoveTo(m.dc, 0, 5);
            LineTo(m.dc, 20, 5);
            if (pass == 0)
                EXPECT_NE(GetPixel(m.dc, 3, 5), kBlack) << rop;
        }
        EXPECT_EQ(m.count(kBlack), 200) << rop;
        EXPECT_EQ(m.count(kWhite), 200) << rop;
    }
    // Each of the sixteen modes against its truth table.
    for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
        SetROP2(m.dc, rop);
        SetPixel(m.dc, 0, 0, RGB(0xAA, 0xAA, 0xAA)); // destination
        HPEN p = CreatePen(PS_SOLID, 1, RGB(0xCC, 0xCC, 0xCC));
        SelectObject(m.dc, p);
        MoveTo(m.dc, 0, 0);
        LineTo(m.dc, 1, 0);
        SelectObject(m.dc, pen);
        DeleteObject(p);
        // Truth table bit (P << 1 | D): the pen 0xCC, the destination 0xAA.
        BYTE t = BYTE(rop - 1), want = 0;
        for (int bit = 0; bit < 8; ++bit) {
            int pbit = (0xCC >> bit) & 1, dbit = (0xAA >> bit) & 1;
            want |= BYTE(((t >> (pbit << 1 | dbit)) & 1) << bit);
        }
        EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(want, want, want)) << rop;
    }
    SelectObject(m.dc, old);
    DeleteObject(pen);
}

TEST(GdiShapes, RectangleCoversItsBoxLessTheRightAndBottomEdges)
{
    MemDC m(20, 20);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    HGDIOBJ oldBrush = SelectObject(m.dc, grey);
    Rectangle(m.dc, 2, 2, 8, 6);
    EXPECT_EQ(m.count(kBlack), 2 * 6 + 2 * 2); // 6 x 4 outline
    EXPECT_EQ(m.count(RGB(128, 128, 128)), 4 * 2);
    EXPECT_EQ(GetPixel(m.dc, 7, 5), kBlack);
    EXPECT_EQ(GetPixel(m.dc, 8, 5), kWhite);
    // Without a pen the figure is a pixel smaller each way.
    HGDIOBJ oldPen = SelectObject(m.dc, GetStockObject(NULL_PEN));
    Rectangle(m.dc, 10, 10, 14, 14);
    EXPECT_EQ(m.count(RGB(128, 128, 128), 10, 10, 20, 20), 9);
    // A hollow brush leaves the inside alone.
    SelectObject(m.dc, GetStockObject(BLACK_PEN));
    SelectObject(m.dc, GetStockObject(NULL_BRUSH));
    Rectangle(m.dc, 0, 14, 5, 19);
    EXPECT_EQ(GetPixel(m.dc, 2, 16), kWhite);
    EXPECT_EQ(GetPixel(m.dc, 0, 14), kBlack);
    // PS_INSIDEFRAME keeps a wide pen inside the box.
    HPEN wide = CreatePen(PS_INSIDEFRAME, 3, RGB(0, 0, 255));
    SelectObject(m.dc, wide);
    Rectangle(m.dc, 12, 0, 20, 8);
    EXPECT_EQ(GetPixel(m.dc, 12, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(m.dc, 14, 4), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(m.dc, 11, 0), kWhite);
    SelectObject(m.dc, oldPen);
    SelectObject(m.dc, oldBrush);
    DeleteObject(wide);
    DeleteObject(grey);
}

TEST(GdiShapes, CurvesStayInsideTheirBox)
{
    MemDC m(40, 40);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(m.dc, red);
    Ellipse(m.dc, 5, 5, 25, 21);
    EXPECT_EQ(GetPixel(m.dc, 15, 13), RGB(255, 0, 0)); // filled
    EXPECT_EQ(GetPixel(m.dc, 5, 5), kWhite);           // corners outside
    EXPECT_EQ(GetPixel(m.dc, 15, 5), kBlack);          // top of the outline
    EXPECT_EQ(m.count(kBlack, 0, 21, 40, 40), 0);      // nothing at or below the bottom
    EXPECT_EQ(m.count(kBlack, 25, 0, 40, 40), 0);
    PatBlt(m.dc, 0, 0, 40, 40, WHITENESS);
    RoundRect(m.dc, 0, 0, 20, 20, 8, 8);
    EXPECT_EQ(GetPixel(m.dc, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(m.dc, 10, 0), kBlack);
    PatBlt(m.dc, 0, 0, 40, 40, WHITENESS);
    // A quarter pie from 3 o'clock to 12 o'clock (counterclockwise).
    Pie(m.dc, 0, 0, 40, 40, 40, 20, 20, 0);
    EXPECT_EQ(GetPixel(m.dc, 28, 12), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 12, 28), kWhite);
    PatBlt(m.dc, 0, 0, 40, 40, WHITENESS);
    Arc(m.dc, 0, 0, 40, 40, 40, 20, 20, 0);
    EXPECT_EQ(m.count(RGB(255, 0, 0)), 0); // an arc is not filled
    EXPECT_GT(m.count(kBlack, 20, 0, 40, 20), 10);
    EXPECT_EQ(m.count(kBlack, 0, 21, 40, 40), 0);
    PatBlt(m.dc, 0, 0, 40, 40, WHITENESS);
    const POINT tri[] = {{2, 2}, {30, 2}, {2, 30}};
    Polygon(m.dc, tri, 3);
    EXPECT_EQ(GetPixel(m.dc, 6, 6), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 25, 25), kWhite);
    SelectObject(m.dc, old);
    DeleteObject(red);
}

TEST(GdiShapes, DashedPensLeaveGapsFilledOnlyWhenOpaque)
{
    MemDC m(60, 4);
    HPEN dash = CreatePen(PS_DASH, 1, kBlack);
    HGDIOBJ old = SelectObject(m.dc, dash);
    SetBkMode(m.dc, TRANSPARENT);
    MoveTo(m.dc, 0, 0);
    LineTo(m.dc, 60, 0);
    int on = m.count(kBlack, 0, 0, 60, 1);
    EXPECT_GT(on, 20);
    EXPECT_LT(on, 60);
    SetBkMode(m.dc, OPAQUE);
    SetBkColor(m.dc, RGB(0, 255, 0));
    MoveTo(m.dc, 0, 2);
    LineTo(m.dc, 60, 2);
    EXPECT_EQ(m.count(kBlack, 0, 2, 60, 3), on);
    EXPECT_EQ(m.count(RGB(0, 255, 0), 0, 2, 60, 3), 60 - on);
    SelectObject(m.dc, old);
    DeleteObject(dash);
}
