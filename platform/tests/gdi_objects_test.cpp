// Drawing objects and device contexts: stock objects, selection, deletion
// rules, GetObject, SaveDC/RestoreDC, device capabilities, bad handles.
#include "windows.h"

#include <gtest/gtest.h>

TEST(GdiObjects, StockObjectsExistAndAreNeverDeleted)
{
    const int stock[] = {WHITE_BRUSH,    LTGRAY_BRUSH,    GRAY_BRUSH,    DKGRAY_BRUSH,        BLACK_BRUSH,
                         NULL_BRUSH,     WHITE_PEN,       BLACK_PEN,     NULL_PEN,            OEM_FIXED_FONT,
                         ANSI_FIXED_FONT, ANSI_VAR_FONT,  SYSTEM_FONT,   DEVICE_DEFAULT_FONT, DEFAULT_PALETTE,
                         SYSTEM_FIXED_FONT};
    for (int i : stock) {
        HGDIOBJ h = GetStockObject(i);
        ASSERT_NE(h, nullptr) << i;
        EXPECT_TRUE(DeleteObject(h)) << i;
        EXPECT_EQ(GetStockObject(i), h);
        EXPECT_GT(GetObject(h, 0, nullptr), 0) << i; // still valid
    }
    EXPECT_EQ(GetStockObject(9), nullptr); // no stock object 9
    EXPECT_EQ(GetStockObject(17), nullptr);

    LOGBRUSH lb;
    ASSERT_EQ(GetObject(GetStockObject(LTGRAY_BRUSH), sizeof lb, &lb), int(sizeof lb));
    EXPECT_EQ(lb.lbStyle, UINT(BS_SOLID));
    EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
    LOGFONT lf;
    ASSERT_EQ(GetObject(GetStockObject(OEM_FIXED_FONT), sizeof lf, &lf), int(sizeof lf));
    EXPECT_EQ(lf.lfCharSet, OEM_CHARSET);
}

TEST(GdiObjects, NewDcHasWindowsDefaults)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    EXPECT_EQ(GetTextAlign(dc), UINT(TA_LEFT | TA_TOP));
    EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
    EXPECT_EQ(GetPolyFillMode(dc), ALTERNATE);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    HBRUSH brush = CreateSolidBrush(0);
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    HFONT font = CreateFont(12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
    // A memory DC starts with a 1 x 1 monochrome bitmap.
    HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
    HGDIOBJ first = SelectObject(dc, bm);
    BITMAP info;
    ASSERT_EQ(GetObject(first, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmHeight, 1);
    EXPECT_EQ(info.bmBitsPixel, 1);
    SelectObject(dc, first);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc)); // already gone
}

TEST(GdiObjects, SelectedObjectsAreNotDeletedAndBitmapsLiveInOneDcAtATime)
{
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 2, 3));
    HGDIOBJ oldPen = SelectObject(a, pen);
    EXPECT_FALSE(DeleteObject(pen));
    SelectObject(a, oldPen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(SelectObject(a, pen), nullptr); // a deleted handle

    HBITMAP bm = CreateBitmap(2, 2, 1, 1, nullptr);
    HGDIOBJ oldBm = SelectObject(a, bm);
    ASSERT_NE(oldBm, nullptr);
    EXPECT_EQ(SelectObject(b, bm), nullptr);
    EXPECT_FALSE(DeleteObject(bm));
    SelectObject(a, oldBm);
    EXPECT_NE(SelectObject(b, bm), nullptr);
    DeleteDC(b); // deleting the DC lets the bitmap go
    EXPECT_TRUE(DeleteObject(bm));
    DeleteDC(a);
}

TEST(GdiObjects, GetObjectDescribesEachKind)
{
    HPEN pen = CreatePen(PS_DASH, 3, RGB(9, 8, 7));
    LOGPEN lp;
    ASSERT_EQ(GetObject(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, UINT(PS_DASH));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, RGB(9, 8, 7));

    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(1, 1, 1));
    LOGBRUSH lb;
    ASSERT_EQ(GetObject(hatch, sizeof lb, &lb), int(sizeof lb));
    EXPECT_EQ(lb.lbStyle, UINT(BS_HATCHED));
    EXPECT_EQ(lb.lbHatch, HS_CROSS);

    HBITMAP bm = CreateBitmap(13, 5, 1, 1, nullptr);
    BITMAP b;
    ASSERT_EQ(GetObject(bm, sizeof b, &b), int(sizeof b));
    EXPECT_EQ(b.bmWidth, 13);
    EXPECT_EQ(b.bmHeight, 5);
    EXPECT_EQ(b.bmWidthBytes, 2); // rows padded to a word
    EXPECT_EQ(b.bmPlanes, 1);

    LOGFONT in{};
    in.lfHeight = -11;
    in.lfWeight = FW_BOLD;
    strcpy(in.lfFaceName, "Helv");
    HFONT font = CreateFontIndirect(&in);
    LOGFONT out;
    ASSERT_EQ(GetObject(font, sizeof out, &out), int(sizeof out));
    EXPECT_EQ(out.lfHeight, -11);
    EXPECT_STREQ(out.lfFaceName, "Helv");
    // A short buffer takes what fits.
    EXPECT_EQ(GetObject(font, 4, &out), 4);

    DeleteObject(pen);
    DeleteObject(hatch);
    DeleteObject(bm);
    DeleteObject(font);
}

TEST(GdiObjects, InvalidArgumentsGiveTheFailureValue)
{
    HGDIOBJ bogus = reinterpret_cast<HGDIOBJ>(uintptr_t(0xDEAD0001));
    HDC bogusDc = reinterpret_cast<HDC>(bogus);
    EXPECT_FALSE(DeleteObject(bogus));
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_EQ(GetObject(bogus, 16, nullptr), 0);
    EXPECT_EQ(SelectObject(bogusDc, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_EQ(GetTextColor(bogusDc), CLR_INVALID);
    EXPECT_EQ(SetBkMode(bogusDc, OPAQUE), 0);
    EXPECT_EQ(GetDeviceCaps(bogusDc, LOGPIXELSX), 0);
    EXPECT_FALSE(DeleteDC(bogusDc));
    EXPECT_EQ(SaveDC(bogusDc), 0);
    EXPECT_EQ(CreatePen(99, 1, 0), nullptr);
    EXPECT_EQ(CreateHatchBrush(6, 0), nullptr);
    EXPECT_EQ(CreatePatternBrush(reinterpret_cast<HBITMAP>(bogus)), nullptr);
    EXPECT_EQ(CreateBitmap(-1, 4, 1, 1, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 3, nullptr), nullptr);
    EXPECT_EQ(CreateDC("NOSUCHDRIVER", nullptr, nullptr, nullptr), nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(SetROP2(dc, 17), 0);
    EXPECT_EQ(SetMapMode(dc, 9), 0);
    EXPECT_EQ(SelectObject(dc, GetStockObject(DEFAULT_PALETTE)), nullptr); // SelectPalette's job
    // A handle of another kind is not taken for a DC.
    EXPECT_EQ(GetBkMode(reinterpret_cast<HDC>(GetStockObject(BLACK_PEN))), 0);
    DeleteDC(dc);
}

TEST(GdiObjects, SaveDcAndRestoreDcByLevelAndRelative)
{
    HDC dc = CreateCompatibleDC(nullptr);
    SetTextColor(dc, RGB(1, 0, 0));
    EXPECT_EQ(SaveDC(dc), 1);
    SetTextColor(dc, RGB(2, 0, 0));
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    SelectObject(dc, pen);
    EXPECT_EQ(SaveDC(dc), 2);
    SetTextColor(dc, RGB(3, 0, 0));
    EXPECT_EQ(SaveDC(dc), 3);
    SetTextColor(dc, RGB(4, 0, 0));

    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(3, 0, 0));
    EXPECT_TRUE(RestoreDC(dc, 1)); // drops level 2 too
    EXPECT_EQ(GetTextColor(dc), RGB(1, 0, 0));
    EXPECT_FALSE(RestoreDC(dc, 1)); // nothing saved now
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_EQ(SaveDC(dc), 1);
    EXPECT_FALSE(RestoreDC(dc, 2));
    EXPECT_TRUE(DeleteObject(pen)); // no longer selected after the restore
    DeleteDC(dc);
}

TEST(GdiObjects, DeviceCapabilitiesOfTheDisplay)
{
    HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_GE(GetDeviceCaps(dc, BITSPIXEL), 24);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), -1);
    EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
    EXPECT_GT(GetDeviceCaps(dc, VERTRES), 0);
    EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_BITBLT);
    EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB);
    EXPECT_FALSE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 0);
    EXPECT_EQ(GetDeviceCaps(dc, ASPECTX), GetDeviceCaps(dc, ASPECTY));
    // Nothing to draw on, but drawing is no error.
    EXPECT_TRUE(PatBlt(dc, 0, 0, 1, 1, BLACKNESS));
    DeleteDC(dc);

    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4);
    BITMAP b;
    GetObject(colour, sizeof b, &b);
    EXPECT_EQ(b.bmBitsPixel, 32);
    EXPECT_FALSE(DeleteDC(screen)); // GetDC's DC goes back with ReleaseDC
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);

    // A memory DC with only its first bitmap makes monochrome bitmaps.
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(mem, 4, 4);
    GetObject(mono, sizeof b, &b);
    EXPECT_EQ(b.bmBitsPixel, 1);
    SelectObject(mem, colour);
    HBITMAP again = CreateCompatibleBitmap(mem, 4, 4);
    GetObject(again, sizeof b, &b);
    EXPECT_EQ(b.bmBitsPixel, 32);
    HBITMAP empty = CreateCompatibleBitmap(mem, 0, 0); // 1 x 1 monochrome, as Windows
    GetObject(empty, sizeof b, &b);
    EXPECT_EQ(b.bmWidth, 1);
    EXPECT_EQ(b.bmBitsPixel, 1);
    DeleteDC(mem);
    for (HBITMAP h : {colour, mono, again, empty})
        EXPECT_TRUE(DeleteObject(h));
}

// Programs take the screen's DC mostly to measure: fonts realise there as on
// any DC. It has no pixels here, so drawing on it changes nothing and fails
// or succeeds without harm.
TEST(GdiObjects, ScreenDcsMeasureAndDrawNothing)
{
    HDC mem = CreateCompatibleDC(nullptr);
    HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "qrx_ansi");
    HGDIOBJ old_mem = SelectObject(mem, font);
    TEXTMETRIC want{};
    ASSERT_TRUE(GetTextMetrics(mem, &want));
    SIZE want_extent{};
    GetTextExtentPoint(mem, "Hello", 5, &want_extent);

    HDC screen = GetDC(nullptr), display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    for (HDC dc : {screen, display}) {
        ASSERT_NE(dc, nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        EXPECT_EQ(tm.tmHeight, want.tmHeight);
        EXPECT_EQ(tm.tmAveCharWidth, want.tmAveCharWidth);
        SIZE extent{};
        EXPECT_TRUE(GetTextExtentPoint(dc, "Hello", 5, &extent));
        EXPECT_EQ(extent.cx, want_extent.cx);
        EXPECT_EQ(extent.cy, want_extent.cy);
        int widths[3] = {};
        EXPECT_TRUE(GetCharWidth(dc, 'A', 'C', widths));
        EXPECT_EQ(widths[2], want.tmAveCharWidth);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);

        RECT r{0, 0, 8, 8};
        TextOut(dc, 0, 0, "x", 1);
        Rectangle(dc, 0, 0, 5, 5);
        FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
        BitBlt(dc, 0, 0, 4, 4, mem, 0, 0, SRCCOPY);
        EXPECT_EQ(SetPixel(dc, 1, 1, RGB(1, 2, 3)), CLR_INVALID);
        EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
        EXPECT_FALSE(BitBlt(mem, 0, 0, 4, 4, dc, 0, 0, SRCCOPY)); // nothing to copy from
        SelectObject(dc, old);
    }
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_TRUE(DeleteDC(display));
    SelectObject(mem, old_mem);
    DeleteObject(font);
    DeleteDC(mem);
}
