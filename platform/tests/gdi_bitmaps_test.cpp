// Bitmaps, device-independent bitmaps, icons and palettes: round trips of
// bits, row order, placement, refusal of bad headers.
#include "windows.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A BITMAPINFO with room for a 256-colour table.
struct Info {
    BITMAPINFOHEADER h{};
    RGBQUAD colours[256]{};
    Info(int w, int height, int bpp)
    {
        h.biSize = sizeof h;
        h.biWidth = w;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = WORD(bpp);
        h.biCompression = BI_RGB;
    }
    BITMAPINFO *get() { return reinterpret_cast<BITMAPINFO *>(this); }
};

int stride(int w, int bpp) { return ((w * bpp + 31) / 32) * 4; }

} // namespace

TEST(GdiBitmaps, DibBitsRoundTripInEveryDepthAndRowOrder)
{
    for (int bpp : {1, 4, 8, 24, 32}) {
        for (int sign : {1, -1}) {
            SCOPED_TRACE(std::to_string(bpp) + (sign > 0 ? " bottom-up" : " top-down"));
            const int w = 7, h = 3;
            Info in(w, sign * h, bpp);
            int colours = bpp <= 8 ? 1 << bpp : 0;
            for (int i = 0; i < colours; ++i)
                in.colours[i] = RGBQUAD{BYTE(i * 37), BYTE(i * 11), BYTE(255 - i), 0};
            std::vector<BYTE> bits(size_t(stride(w, bpp) * h));
            for (size_t i = 0; i < bits.size(); ++i)
                bits[i] = BYTE(i * 29 + 3);
            // Padding bytes and, for 32 bits, the unused byte come back as 0.
            for (int y = 0; y < h; ++y) {
                BYTE *row = bits.data() + y * stride(w, bpp);
                int used = (w * bpp + 7) / 8;
                std::memset(row + used, 0, size_t(stride(w, bpp) - used));
                if (bpp == 1 || bpp == 4) {
                    int spare = used * 8 - w * bpp;
                    row[used - 1] &= BYTE(0xFF << spare);
                }
                if (bpp == 32)
                    for (int x = 0; x < w; ++x)
                        row[4 * x + 3] = 0;
            }
            HDC screen = GetDC(nullptr);
            HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
            ASSERT_EQ(SetDIBits(screen, bm, 0, h, bits.data(), in.get(), DIB_RGB_COLORS), h);
            // Read back in the same format and table: the same bytes for the
            // true-colour depths; for indexed depths the same colours.
            Info out(w, sign * h, bpp);
            std::vector<BYTE> back(bits.size());
            ASSERT_EQ(GetDIBits(screen, bm, 0, h, back.data(), out.get(), DIB_RGB_COLORS), h);
            EXPECT_EQ(out.h.biSizeImage, DWORD(bits.size()));
            HBITMAP again = CreateCompatibleBitmap(screen, w, h);
            SetDIBits(screen, again, 0, h, back.data(), out.get(), DIB_RGB_COLORS);
            HDC a = CreateCompatibleDC(screen), b = CreateCompatibleDC(screen);
            HGDIOBJ oa = SelectObject(a, bm), ob = SelectObject(b, again);
            if (bpp >= 24) {
                EXPECT_EQ(back, bits);
            }
            // Indexed depths map colours to the nearest of their table; doing
            // it again changes nothing.
            Info out2(w, sign * h, bpp);
            std::vector<BYTE> back2(bits.size());
            GetDIBits(screen, again, 0, h, back2.data(), out2.get(), DIB_RGB_COLORS);
            EXPECT_EQ(back2, back);
            // Row order: the first row of a bottom-up DIB is the bottom row.
            int firstRowY = sign > 0 ? h - 1 : 0;
            Info one(w, sign * h, 32);
            std::vector<BYTE> px(size_t(stride(w, 32) * h));
            GetDIBits(screen, bm, 0, h, px.data(), one.get(), DIB_RGB_COLORS);
            COLORREF c = GetPixel(a, 0, firstRowY);
            EXPECT_EQ(RGB(px[2], px[1], px[0]), c);
            SelectObject(a, oa);
            SelectObject(b, ob);
            DeleteDC(a);
            DeleteDC(b);
            DeleteObject(bm);
            DeleteObject(again);
            ReleaseDC(nullptr, screen);
        }
    }
}

TEST(GdiBitmaps, SetDIBitsToDeviceAndStretchDIBitsPlaceBottomUpRowsCorrectly)
{
    // A 2 x 2 bottom-up 24-bit DIB: bottom row red, green; top row blue, white.
    Info in(2, 2, 24);
    BYTE bits[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(8, 8, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_EQ(SetDIBitsToDevice(dc, 1, 1, 2, 2, 0, 0, 0, 2, bits, in.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 1, 2), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 255, 0));
    EXPECT_EQ(StretchDIBits(dc, 4, 4, 4, 4, 0, 0, 2, 2, bits, in.get(), DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 7, 7), RGB(0, 255, 0));
    // Only the bottom source row: ySrc counts from the bottom.
    PatBlt(dc, 0, 0, 8, 8, BLACKNESS);
    StretchDIBits(dc, 0, 0, 2, 1, 0, 0, 2, 1, bits, in.get(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

TEST(GdiBitmaps, DeviceBitmapBitsRoundTripAndMonochromeDibsMakeMonochromeBitmaps)
{
    const BYTE rows[4] = {0xA5, 0x00, 0x5A, 0x00}; // 8 x 2, word-aligned rows
    HBITMAP mono = CreateBitmap(8, 2, 1, 1, rows);
    BYTE back[4] = {};
    EXPECT_EQ(GetBitmapBits(mono, sizeof back, back), 4);
    EXPECT_EQ(std::memcmp(rows, back, 4), 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mono);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255)); // bit 1: white
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
    SelectObject(dc, old);

    Info in(8, 1, 1);
    in.colours[1] = RGBQUAD{255, 255, 255, 0};
    BYTE bits[4] = {0xF0, 0, 0, 0};
    HBITMAP fromDib = CreateDIBitmap(nullptr, &in.h, CBM_INIT, bits, in.get(), DIB_RGB_COLORS);
    BITMAP b;
    GetObject(fromDib, sizeof b, &b);
    EXPECT_EQ(b.bmBitsPixel, 1);
    in.colours[1] = RGBQUAD{0, 0, 255, 0}; // not black and white: colour
    HBITMAP colour = CreateDIBitmap(nullptr, &in.h, CBM_INIT, bits, in.get(), DIB_RGB_COLORS);
    GetObject(colour, sizeof b, &b);
    EXPECT_EQ(b.bmBitsPixel, 32);
    DeleteDC(dc);
    for (HBITMAP h : {mono, fromDib, colour})
        DeleteObject(h);
}

TEST(GdiBitmaps, BadDibsAreRefused)
{
    BYTE bits[64] = {};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
    struct Case {
        int w, h, bpp;
        DWORD compression;
    } cases[] = {{0, 4, 24, BI_RGB}, {4, 0, 24, BI_RGB}, {4, 4, 3, BI_RGB}, {4, 4, 8, BI_RLE8}, {-4, 4, 24, BI_RGB}};
    for (const Case &c : cases) {
        Info in(c.w, c.h, c.bpp);
        in.h.biCompression = c.compression;
        EXPECT_EQ(SetDIBits(dc, bm, 0, 4, bits, in.get(), DIB_RGB_COLORS), 0) << c.w << " " << c.bpp;
        EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 4, bits, in.get(), DIB_RGB_COLORS, SRCCOPY), 0);
    }
    Info in(4, 4, 24);
    EXPECT_EQ(SetDIBits(dc, bm, 0, 4, nullptr, in.get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(SetDIBits(dc, nullptr, 0, 4, bits, in.get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(LoadBitmap(nullptr, "X"), nullptr);
    DeleteObject(bm);
    DeleteDC(dc);
}

TEST(GdiBitmaps, StockIconsAndIconMasks)
{
    const LPCSTR ids[] = {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(5 * 36, 36, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    HBRUSH face = CreateSolidBrush(RGB(192, 192, 192));
    RECT all{0, 0, 5 * 36, 36};
    FillRect(dc, &all, face);
    int x = 2;
    for (LPCSTR id : ids) {
        HICON icon = LoadIcon(nullptr, id);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(LoadIcon(nullptr, id), icon);
        EXPECT_TRUE(DrawIcon(dc, x, 2, icon));
        EXPECT_TRUE(DestroyIcon(icon)); // stock: stays
        EXPECT_EQ(GetPixel(dc, x, 2), RGB(192, 192, 192)); // corners show through
        x += 36;
    }
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(1)), nullptr);
    LayerSaveBitmapPng(bm, test_png_path("gdi_stock_icons.png").c_str());

    // AND 1 / XOR 0 shows the screen, AND 0 paints XOR, AND 1 / XOR 1 inverts.
    // 16 x 2, rows of two bytes, bit 7 of the first byte is pixel 0.
    const BYTE andBits[4] = {0xC0, 0, 0, 0};
    const BYTE xorBits[4] = {0x40, 0, 0, 0};
    HICON made = CreateIcon(nullptr, 16, 2, 1, 1, andBits, xorBits);
    ASSERT_NE(made, nullptr);
    SetPixel(dc, 0, 0, RGB(10, 20, 30));
    SetPixel(dc, 1, 0, RGB(10, 20, 30));
    DrawIcon(dc, 0, 0, made);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 20, 30));    // through
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(245, 235, 225)); // inverted
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 0));       // painted black
    EXPECT_TRUE(DestroyIcon(made));
    EXPECT_FALSE(DestroyIcon(made));
    SelectObject(dc, old);
    DeleteObject(face);
    DeleteObject(bm);
    DeleteDC(dc);
}

TEST(GdiBitmaps, PalettesMapIndexColours)
{
    struct {
        LOGPALETTE lp;
        PALETTEENTRY more[2];
    } p{};
    p.lp.palVersion = 0x300;
    p.lp.palNumEntries = 3;
    p.lp.palPalEntry[0] = PALETTEENTRY{255, 0, 0, 0};
    p.more[0] = PALETTEENTRY{0, 255, 0, 0};
    p.more[1] = PALETTEENTRY{0, 0, 255, 0};
    HPALETTE pal = CreatePalette(&p.lp);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3u);
    PALETTEENTRY e[3];
    EXPECT_EQ(GetPaletteEntries(pal, 1, 5, e), 2u);
    EXPECT_EQ(e[0].peGreen, 255);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(10, 10, 200)), 2u);
    WORD n = 0;
    EXPECT_EQ(GetObject(pal, sizeof n, &n), 2);
    EXPECT_EQ(n, 3);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(1, 1, 1, 32, nullptr);
    HGDIOBJ oldBm = SelectObject(dc, bm);
    HPALETTE oldPal = SelectPalette(dc, pal, FALSE);
    EXPECT_EQ(oldPal, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(dc), 0u);
    SetPixel(dc, 0, 0, PALETTEINDEX(1));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetNearestColor(dc, PALETTERGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_FALSE(DeleteObject(pal)); // still selected
    SelectPalette(dc, oldPal, FALSE);
    EXPECT_TRUE(DeleteObject(pal));
    LOGPALETTE bad{0x200, 1, {{0, 0, 0, 0}}};
    EXPECT_EQ(CreatePalette(&bad), nullptr);
    SelectObject(dc, oldBm);
    DeleteObject(bm);
    DeleteDC(dc);
}
