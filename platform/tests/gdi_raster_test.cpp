// Raster operations read back from pixels: every ternary operation against
// its truth table, the named fast paths, monochrome/colour conversion,
// patterns, stretching and clipping of blits.
#include "windows.h"

#include <gtest/gtest.h>

namespace {

struct MemDC {
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    MemDC(int w, int h, int bpp = 32)
    {
        dc = CreateCompatibleDC(nullptr);
        bm = CreateBitmap(w, h, 1, bpp, nullptr);
        old = SelectObject(dc, bm);
    }
    ~MemDC()
    {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    void fill(COLORREF c, int w, int h)
    {
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
};

HBRUSH select_brush(HDC dc, COLORREF c) { return HBRUSH(SelectObject(dc, CreateSolidBrush(c))); }

} // namespace

// With pattern 0xF0, source 0xCC and destination 0xAA in every channel, the
// result of an operation is its own index: the truth table read back.
TEST(GdiRaster, EveryTernaryOperationMatchesItsTruthTable)
{
    const DWORD named[] = {SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, SRCERASE, NOTSRCCOPY, NOTSRCERASE, MERGECOPY,
                           MERGEPAINT, PATCOPY, PATPAINT, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS,
                           0x00B8074A, 0x00E20746};
    std::vector<DWORD> rops(std::begin(named), std::end(named));
    for (DWORD i = 0; i < 256; ++i)
        rops.push_back(i << 16);
    MemDC src(4, 2), dst(4, 2);
    src.fill(RGB(0xCC, 0xCC, 0xCC), 4, 2);
    HBRUSH old = select_brush(dst.dc, RGB(0xF0, 0xF0, 0xF0));
    for (DWORD rop : rops) {
        dst.fill(RGB(0xAA, 0xAA, 0xAA), 4, 2);
        ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, rop)) << std::hex << rop;
        BYTE idx = BYTE(rop >> 16);
        EXPECT_EQ(GetPixel(dst.dc, 3, 1), RGB(idx, idx, idx)) << "rop " << std::hex << rop;
    }
    DeleteObject(SelectObject(dst.dc, old));
}

TEST(GdiRaster, PatBltRefusesOperationsWithASource)
{
    MemDC dst(2, 2);
    EXPECT_FALSE(PatBlt(dst.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 2, 2, WHITENESS));
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), RGB(255, 255, 255));
}

TEST(GdiRaster, DstInvertTwiceRestores)
{
    MemDC m(40, 20);
    m.fill(RGB(10, 200, 30), 40, 20);
    SetTextColor(m.dc, RGB(250, 5, 100));
    TextOut(m.dc, 2, 2, "Ab", 2);
    std::vector<COLORREF> before;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            before.push_back(GetPixel(m.dc, x, y));
    PatBlt(m.dc, 0, 0, 40, 20, DSTINVERT);
    EXPECT_EQ(GetPixel(m.dc, 39, 19), RGB(245, 55, 225));
    PatBlt(m.dc, 0, 0, 40, 20, DSTINVERT);
    size_t i = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(GetPixel(m.dc, x, y), before[i++]) << x << "," << y;
}

TEST(GdiRaster, MonochromeSourceTakesTheDestinationColours)
{
    MemDC mono(2, 1, 1), dst(2, 1);
    SetPixel(mono.dc, 0, 0, RGB(0, 0, 0));
    SetPixel(mono.dc, 1, 0, RGB(255, 255, 255));
    SetTextColor(dst.dc, RGB(200, 0, 0)); // for 0 bits
    SetBkColor(dst.dc, RGB(0, 0, 200));   // for 1 bits
    BitBlt(dst.dc, 0, 0, 2, 1, mono.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(200, 0, 0));
    EXPECT_EQ(GetPixel(dst.dc, 1, 0), RGB(0, 0, 200));
}

TEST(GdiRaster, ColourSourceBecomesMonochromeByItsBackgroundColour)
{
    MemDC src(3, 1), mono(3, 1, 1);
    SetPixel(src.dc, 0, 0, RGB(192, 192, 192));
    SetPixel(src.dc, 1, 0, RGB(255, 255, 255));
    SetPixel(src.dc, 2, 0, RGB(0, 0, 0));
    SetBkColor(src.dc, RGB(192, 192, 192));
    BitBlt(mono.dc, 0, 0, 3, 1, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mono.dc, 0, 0), RGB(255, 255, 255)); // the background colour: 1
    EXPECT_EQ(GetPixel(mono.dc, 1, 0), RGB(0, 0, 0));       // white, but not the background: 0
    EXPECT_EQ(GetPixel(mono.dc, 2, 0), RGB(0, 0, 0));
}

// The tool bar's greyed buttons: a mask made from the picture, then the
// colour painted through it (0x00B8074A: pattern where the mask is 0).
TEST(GdiRaster, MaskThroughPatternPaintsOnlyWhereTheMaskIsClear)
{
    MemDC pic(4, 1), mask(4, 1, 1), dst(4, 1);
    pic.fill(RGB(192, 192, 192), 4, 1);
    SetPixel(pic.dc, 1, 0, RGB(0, 0, 0));
    SetBkColor(pic.dc, RGB(192, 192, 192));
    BitBlt(mask.dc, 0, 0, 4, 1, pic.dc, 0, 0, SRCCOPY); // face colour -> 1
    dst.fill(RGB(192, 192, 192), 4, 1);
    SetTextColor(dst.dc, RGB(0, 0, 0));
    SetBkColor(dst.dc, RGB(255, 255, 255));
    HBRUSH old = select_brush(dst.dc, RGB(128, 128, 128));
    BitBlt(dst.dc, 0, 0, 4, 1, mask.dc, 0, 0, 0x00B8074A);
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(dst.dc, 1, 0), RGB(128, 128, 128));
    DeleteObject(SelectObject(dst.dc, old));
}

TEST(GdiRaster, MonochromePatternBrushUsesTextAndBackgroundColoursFromTheBrushOrigin)
{
    // Rows 0x5555 / 0xAAAA: the tool bar's checkerboard.
    const WORD rows[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(bits);
    DeleteObject(bits); // the brush keeps its own copy
    MemDC dst(4, 2);
    SetTextColor(dst.dc, RGB(255, 0, 0));
    SetBkColor(dst.dc, RGB(0, 255, 0));
    HGDIOBJ old = SelectObject(dst.dc, brush);
    PatBlt(dst.dc, 0, 0, 4, 2, PATCOPY);
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(255, 0, 0)); // bit 0
    EXPECT_EQ(GetPixel(dst.dc, 1, 0), RGB(0, 255, 0)); // bit 1
    EXPECT_EQ(GetPixel(dst.dc, 0, 1), RGB(0, 255, 0));
    SetBrushOrg(dst.dc, 1, 0);
    PatBlt(dst.dc, 0, 0, 4, 2, PATCOPY);
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0, 255, 0));
    SelectObject(dst.dc, old);
    DeleteObject(brush);
}

TEST(GdiRaster, HatchBrushFillsItsGapsWithTheBackgroundColour)
{
    MemDC dst(8, 8);
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 255));
    SetBkColor(dst.dc, RGB(255, 255, 0));
    RECT r{0, 0, 8, 8};
    FillRect(dst.dc, &r, hatch);
    int lines = 0, gaps = 0;
    for (int y = 0; y < 8; ++y) {
        COLORREF c = GetPixel(dst.dc, 3, y);
        lines += c == RGB(0, 0, 255);
        gaps += c == RGB(255, 255, 0);
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(gaps, 7);
    DeleteObject(hatch);
}

TEST(GdiRaster, StretchBltEnlargesMirrorsAndShrinksMonochromeKeepingBlack)
{
    MemDC src(2, 1), dst(4, 2);
    SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(src.dc, 1, 0, RGB(0, 0, 255));
    StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dst.dc, 2, 0), RGB(0, 0, 255));
    StretchBlt(dst.dc, 4, 0, -4, 2, src.dc, 0, 0, 2, 1, SRCCOPY); // mirrored: x 0..3
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dst.dc, 3, 0), RGB(255, 0, 0));

    // Halving a one-pixel black line on white: BLACKONWHITE keeps it.
    MemDC mono(4, 4, 1), half(2, 2, 1);
    PatBlt(mono.dc, 0, 0, 4, 4, WHITENESS);
    PatBlt(mono.dc, 1, 0, 1, 4, BLACKNESS);
    SetStretchBltMode(half.dc, BLACKONWHITE);
    StretchBlt(half.dc, 0, 0, 2, 2, mono.dc, 0, 0, 4, 4, SRCCOPY);
    EXPECT_EQ(GetPixel(half.dc, 0, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(half.dc, 1, 1), RGB(255, 255, 255));
}

TEST(GdiRaster, OverlappingCopyWithinOneBitmapScrollsCleanly)
{
    MemDC m(1, 6);
    for (int y = 0; y < 6; ++y)
        SetPixel(m.dc, 0, y, RGB(y * 40, 0, 0));
    BitBlt(m.dc, 0, 1, 1, 5, m.dc, 0, 0, SRCCOPY); // down by one
    for (int y = 1; y < 6; ++y)
        EXPECT_EQ(GetPixel(m.dc, 0, y), RGB((y - 1) * 40, 0, 0)) << y;
}

TEST(GdiRaster, BlitsStayInsideTheClipRegionAndTheSourceBitmap)
{
    MemDC src(2, 2), dst(6, 6);
    src.fill(RGB(255, 255, 255), 2, 2);
    dst.fill(RGB(0, 0, 0), 6, 6);
    ExcludeClipRect(dst.dc, 1, 1, 2, 2);
    BitBlt(dst.dc, 0, 0, 6, 6, src.dc, 0, 0, SRCCOPY); // source is only 2 x 2
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), CLR_INVALID);     // outside the clip region
    SelectClipRgn(dst.dc, nullptr);
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), RGB(0, 0, 0)); // clipped out
    EXPECT_EQ(GetPixel(dst.dc, 3, 3), RGB(0, 0, 0)); // no source there
}

TEST(GdiRaster, InvertRectAndInvalidHandlesFailQuietly)
{
    MemDC m(2, 2);
    RECT r{0, 0, 1, 1};
    InvertRect(m.dc, &r);
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(0, 0, 0));
    HDC bogus = reinterpret_cast<HDC>(uintptr_t(0x12345678));
    EXPECT_FALSE(BitBlt(bogus, 0, 0, 1, 1, m.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(m.dc, 0, 0, 1, 1, bogus, 0, 0, SRCCOPY));
    EXPECT_FALSE(PatBlt(bogus, 0, 0, 1, 1, PATCOPY));
    EXPECT_EQ(GetPixel(bogus, 0, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(m.dc, 5, 5), CLR_INVALID); // outside the bitmap
    EXPECT_EQ(SetPixel(m.dc, -1, 0, RGB(1, 2, 3)), CLR_INVALID);
}

// USER's colours, whether or not a window exists yet.
TEST(GdiRaster, FillRectTakesASystemColourIndexPlusOne)
{
    MemDC m(2, 2);
    RECT r{0, 0, 2, 2};
    for (int index : {COLOR_WINDOW, COLOR_ACTIVECAPTION, COLOR_APPWORKSPACE, COLOR_BTNSHADOW, COLOR_WINDOWTEXT}) {
        EXPECT_TRUE(FillRect(m.dc, &r, reinterpret_cast<HBRUSH>(uintptr_t(index + 1))));
        EXPECT_EQ(GetPixel(m.dc, 1, 1), GetSysColor(index)) << "colour " << index;
    }
}
