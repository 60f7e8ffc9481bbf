// Fonts and text read back from pixels: the cell grid of fixed fonts,
// colours and cells of text runs, alignment, clipping, DrawText layout,
// metrics, character sets, enumeration and font resources.
#include "windows.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct MemDC {
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    int w, h;
    MemDC(int width, int height, COLORREF fill = RGB(255, 255, 255)) : w(width), h(height)
    {
        dc = CreateCompatibleDC(nullptr);
        bm = CreateBitmap(w, h, 1, 32, nullptr);
        old = SelectObject(dc, bm);
        HBRUSH b = CreateSolidBrush(fill);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~MemDC()
    {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    void save(const char *name) { LayerSaveBitmapPng(bm, test_png_path(name).c_str()); }
};

HFONT font(int height, int width, const char *face, BYTE charset = DEFAULT_CHARSET, int weight = FW_NORMAL,
           BYTE underline = 0)
{
    return CreateFont(height, width, 0, 0, weight, 0, underline, 0, charset, 0, 0, 0, FIXED_PITCH, face);
}

bool between(BYTE v, BYTE a, BYTE b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// What a rectangle of pixels holds: the text colour, the background, blends
// of the two, and anything else (a fault).
struct Census {
    int fg = 0, bg = 0, blend = 0, other = 0;
};

Census census(HDC dc, RECT r, COLORREF fg, COLORREF bg)
{
    Census c;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            COLORREF p = GetPixel(dc, x, y);
            if (p == fg)
                ++c.fg;
            else if (p == bg)
                ++c.bg;
            else if (between(GetRValue(p), GetRValue(fg), GetRValue(bg)) &&
                     between(GetGValue(p), GetGValue(fg), GetGValue(bg)) &&
                     between(GetBValue(p), GetBValue(fg), GetBValue(bg)))
                ++c.blend;
            else
                ++c.other;
        }
    return c;
}

} // namespace

// The terminal draws a grid and relies on every cell being exactly the
// metrics' width and height: for both height conventions and the narrow
// 132-column width.
TEST(GdiText, FixedFontCellsAreExactlyTheMetrics)
{
    struct Case {
        int height, width;
        const char *face;
        int cellW, cellH; // 0: whatever the face gives, but consistent
    } cases[] = {
        {16, 8, "qrx_oem", 8, 16},  {12, 6, "qrx_oem", 6, 12},     {16, 0, "qrx_oem", 0, 16},
        {-12, 0, "qrx_ansi", 0, 0}, {13, 5, "qrx_132", 5, 13},     {24, 12, "Terminal", 12, 24},
        {15, 9, "Courier New", 9, 15}, {18, 9, "qrx_oem_linedraw", 9, 18},
    };
    MemDC m(400, 40);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height) + "x" + std::to_string(c.width));
        HFONT f = font(c.height, c.width, c.face);
        HGDIOBJ old = SelectObject(m.dc, f);
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(m.dc, &tm));
        if (c.cellW) {
            EXPECT_EQ(tm.tmAveCharWidth, c.cellW);
        }
        if (c.cellH) {
            EXPECT_EQ(tm.tmHeight, c.cellH);
        }
        if (c.height < 0) {
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.height);
        }
        EXPECT_EQ(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH); // set means variable
        SIZE s;
        ASSERT_TRUE(GetTextExtentPoint(m.dc, "W.iM_", 5, &s));
        EXPECT_EQ(s.cx, 5 * tm.tmAveCharWidth);
        EXPECT_EQ(s.cy, tm.tmHeight);
        int widths[256];
        ASSERT_TRUE(GetCharWidth(m.dc, 0, 255, widths));
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(widths[i], tm.tmAveCharWidth) << i;

        // An opaque run fills exactly count cells, nothing beyond.
        RECT all{0, 0, m.w, m.h};
        FillRect(m.dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        SetBkColor(m.dc, RGB(0, 0, 128));
        SetTextColor(m.dc, RGB(255, 255, 0));
        ASSERT_TRUE(TextOut(m.dc, 3, 2, "\xDB\xDB\xDB", 3));
        RECT run{3, 2, 3 + 3 * tm.tmAveCharWidth, 2 + tm.tmHeight};
        Census in = census(m.dc, run, RGB(255, 255, 0), RGB(0, 0, 128));
        EXPECT_EQ(in.other, 0);
        RECT right{run.right, 0, run.right + 4, m.h}, below{0, run.bottom, m.w, m.h};
        EXPECT_EQ(census(m.dc, right, 0, RGB(255, 255, 255)).bg, 4 * m.h);
        EXPECT_EQ(census(m.dc, below, 0, RGB(255, 255, 255)).bg, m.w * (m.h - run.bottom));
        SelectObject(m.dc, old);
        DeleteObject(f);
    }
}

TEST(GdiText, RunsShowTheTextColourInEveryCellOverAnOpaqueBackground)
{
    MemDC m(120, 20);
    HFONT f = font(16, 8, "qrx_oem");
    SelectObject(m.dc, f);
    SetTextColor(m.dc, RGB(255, 0, 0));
    SetBkColor(m.dc, RGB(0, 0, 255));
    TextOut(m.dc, 0, 0, "HELLO", 5);
    for (int cell = 0; cell < 5; ++cell) {
        RECT r{cell * 8, 0, cell * 8 + 8, 16};
        Census c = census(m.dc, r, RGB(255, 0, 0), RGB(0, 0, 255));
        EXPECT_GT(c.fg, 4) << cell;
        EXPECT_GT(c.bg, 20) << cell;
        EXPECT_EQ(c.other, 0) << cell;
    }
    // Transparent mode leaves the background as it was.
    SetBkMode(m.dc, TRANSPARENT);
    SetTextColor(m.dc, RGB(0, 0, 0));
    TextOut(m.dc, 50, 0, "I I", 3);
    RECT gap{58, 0, 66, 16};
    EXPECT_EQ(census(m.dc, gap, 0, RGB(255, 255, 255)).bg, 8 * 16);
    m.save("gdi_text_run.png");
    SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, AlignmentAndTheCurrentPosition)
{
    MemDC m(200, 60);
    HFONT f = font(16, 8, "qrx_oem");
    SelectObject(m.dc, f);
    TEXTMETRIC tm;
    GetTextMetrics(m.dc, &tm);
    SetBkColor(m.dc, RGB(0, 0, 0));
    struct Case {
        UINT align;
        int left, top; // where the 2-cell box lands for the point (100, 30)
    } cases[] = {
        {TA_LEFT | TA_TOP, 100, 30},
        {TA_RIGHT | TA_TOP, 84, 30},
        {TA_CENTER | TA_TOP, 92, 30},
        {TA_LEFT | TA_BOTTOM, 100, 30 - tm.tmHeight},
        {TA_LEFT | TA_BASELINE, 100, 30 - tm.tmAscent},
    };
    for (const Case &c : cases) {
        RECT all{0, 0, 200, 60};
        FillRect(m.dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        SetTextAlign(m.dc, c.align);
        TextOut(m.dc, 100, 30, "  ", 2);
        EXPECT_EQ(GetPixel(m.dc, c.left, c.top), RGB(0, 0, 0)) << c.align;
        EXPECT_EQ(GetPixel(m.dc, c.left + 15, c.top + tm.tmHeight - 1), RGB(0, 0, 0)) << c.align;
        EXPECT_EQ(GetPixel(m.dc, c.left - 1, c.top), RGB(255, 255, 255)) << c.align;
        EXPECT_EQ(GetPixel(m.dc, c.left + 16, c.top), RGB(255, 255, 255)) << c.align;
    }
    SetTextAlign(m.dc, TA_UPDATECP);
    MoveTo(m.dc, 10, 5);
    TextOut(m.dc, 0, 0, "abc", 3);
    EXPECT_EQ(GetCurrentPosition(m.dc), DWORD(MAKELONG(10 + 24, 5)));
    SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, ExtTextOutOpaqueRectangleClippingAndSpacing)
{
    MemDC m(100, 30);
    HFONT f = font(16, 8, "qrx_oem");
    SelectObject(m.dc, f);
    SetBkMode(m.dc, TRANSPARENT);
    SetBkColor(m.dc, RGB(0, 128, 0));
    RECT r{10, 2, 30, 12};
    ASSERT_TRUE(ExtTextOut(m.dc, 10, 2, ETO_OPAQUE | ETO_CLIPPED, &r, "\xDB\xDB\xDB\xDB", 4, nullptr));
    EXPECT_EQ(GetPixel(m.dc, 29, 2), RGB(0, 0, 0));        // the solid block, inside the rectangle
    EXPECT_EQ(GetPixel(m.dc, 31, 5), RGB(255, 255, 255));  // clipped away
    EXPECT_EQ(GetPixel(m.dc, 12, 13), RGB(255, 255, 255)); // below the rectangle
    // Opaque with no text fills the rectangle only.
    RECT g{50, 20, 60, 25};
    ExtTextOut(m.dc, 0, 0, ETO_OPAQUE, &g, nullptr, 0, nullptr);
    EXPECT_EQ(GetPixel(m.dc, 59, 24), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(m.dc, 60, 24), RGB(255, 255, 255));
    // lpDx moves each character by its own advance.
    const int dx[2] = {20, 8};
    SetBkMode(m.dc, OPAQUE);
    ExtTextOut(m.dc, 40, 0, 0, nullptr, "\xDB\xDB", 2, dx);
    EXPECT_EQ(GetPixel(m.dc, 41, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 52, 5), RGB(0, 128, 0)); // the gap, in the background colour
    EXPECT_EQ(GetPixel(m.dc, 61, 5), RGB(0, 0, 0));
    SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, MetricsOfProportionalFontsAndTheWin16Extent)
{
    MemDC m(10, 10);
    HFONT f = CreateFont(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Arial");
    SelectObject(m.dc, f);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(m.dc, &tm));
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH); // variable pitch
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
    int w[2];
    GetCharWidth(m.dc, 'i', 'W', nullptr); // no buffer: no crash
    ASSERT_TRUE(GetCharWidth(m.dc, 'W', 'W', &w[0]));
    ASSERT_TRUE(GetCharWidth(m.dc, 'i', 'i', &w[1]));
    EXPECT_GT(w[0], w[1]);
    DWORD ext = GetTextExtent(m.dc, "Wi", 2);
    EXPECT_EQ(LOWORD(ext), w[0] + w[1]);
    EXPECT_EQ(HIWORD(ext), tm.tmHeight);
    SetTextCharacterExtra(m.dc, 2);
    EXPECT_EQ(LOWORD(GetTextExtent(m.dc, "Wi", 2)), w[0] + w[1] + 4);
    char face[LF_FACESIZE];
    EXPECT_EQ(GetTextFace(m.dc, sizeof face, face), 5);
    EXPECT_STREQ(face, "Arial");
    EXPECT_EQ(GetTextFace(m.dc, 3, face), 2);
    EXPECT_STREQ(face, "Ar");
    SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

// DEFAULT_CHARSET takes the face's own set; an explicit set wins.
TEST(GdiText, CharacterSetsByFace)
{
    struct Case {
        const char *face;
        BYTE asked, got;
        bool truetype;
    } cases[] = {
        {"qrx_oem", DEFAULT_CHARSET, OEM_CHARSET, false},
        {"qrx_vga", DEFAULT_CHARSET, OEM_CHARSET, false},
        {"qrx_ansi", DEFAULT_CHARSET, ANSI_CHARSET, false},
        {"qrx_oem_linedraw", DEFAULT_CHARSET, SYMBOL_CHARSET, false},
        {"Plovan LineDraw", SYMBOL_CHARSET, SYMBOL_CHARSET, true},
        {"qrx_oem", ANSI_CHARSET, ANSI_CHARSET, false},
        {"Courier New", DEFAULT_CHARSET, ANSI_CHARSET, true},
        {"No Such Face", DEFAULT_CHARSET, ANSI_CHARSET, true},
    };
    HDC dc = CreateCompatibleDC(nullptr);
    for (const Case &c : cases) {
        HFONT f = font(16, 8, c.face, c.asked);
        SelectObject(dc, f);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        EXPECT_EQ(tm.tmCharSet, c.got) << c.face;
        EXPECT_EQ(bool(tm.tmPitchAndFamily & TMPF_TRUETYPE), c.truetype) << c.face;
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
    DeleteDC(dc);
}

// The same line drawn from a PC box code in an OEM face and from a DEC
// letter in the line-drawing face: the same character, the same pixels.
TEST(GdiText, OemBoxCodesAndDecLettersDrawTheSameLine)
{
    MemDC a(16, 16), b(16, 16);
    HFONT oem = font(16, 8, "qrx_oem"), dec = font(16, 8, "qrx_oem_linedraw");
    SelectObject(a.dc, oem);
    SelectObject(b.dc, dec);
    TextOut(a.dc, 0, 0, "\xC4\xDA", 2); // horizontal line, top-left corner in code page 437
    TextOut(b.dc, 0, 0, "ql", 2);
    int dark = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(GetPixel(a.dc, x, y), GetPixel(b.dc, x, y)) << x << "," << y;
            dark += GetPixel(a.dc, x, y) != RGB(255, 255, 255);
        }
    EXPECT_GT(dark, 8);
    SelectObject(a.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(b.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(oem);
    DeleteObject(dec);
}

TEST(GdiText, DrawTextLayout)
{
    MemDC m(200, 100);
    HFONT f = font(16, 8, "qrx_ansi");
    SelectObject(m.dc, f);
    // CALCRECT measures without drawing.
    RECT r{10, 10, 10, 10};
    EXPECT_EQ(DrawText(m.dc, "abc\r\nde", -1, &r, DT_CALCRECT), 32);
    EXPECT_EQ(r.right, 10 + 24);
    EXPECT_EQ(r.bottom, 10 + 32);
    EXPECT_EQ(GetPixel(m.dc, 11, 11), RGB(255, 255, 255));
    // Word breaks: "one two three" in 9 cells gives two lines.
    RECT wb{0, 0, 72, 100};
    EXPECT_EQ(DrawText(m.dc, "one two three", -1, &wb, DT_WORDBREAK | DT_CALCRECT), 32);
    // Prefixes: "&&" is one ampersand, "&x" underlines x.
    RECT p{0, 0, 200, 20};
    DrawText(m.dc, "a&&b", -1, &p, DT_CALCRECT);
    EXPECT_EQ(p.right, 24);
    RECT np{0, 0, 200, 20};
    DrawText(m.dc, "a&&b", -1, &np, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(np.right, 32);
    // Tabs expand to multiples of eight characters.
    RECT t{0, 0, 200, 20};
    DrawText(m.dc, "a\tb", -1, &t, DT_CALCRECT | DT_EXPANDTABS);
    EXPECT_EQ(t.right, 9 * 8);
    // Centred and right-aligned single lines, vertically centred.
    SetBkColor(m.dc, RGB(0, 0, 0));
    RECT box{0, 40, 100, 80};
    DrawText(m.dc, " ", 1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    EXPECT_EQ(GetPixel(m.dc, 46, 52), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 45, 52), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(m.dc, 46, 51), RGB(255, 255, 255));
    DrawText(m.dc, " ", 1, &box, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
    EXPECT_EQ(GetPixel(m.dc, 99, 79), RGB(0, 0, 0));
    // Text is clipped to the rectangle unless DT_NOCLIP.
    RECT clip{150, 0, 154, 16};
    DrawText(m.dc, "  ", 2, &clip, DT_SINGLELINE);
    EXPECT_EQ(GetPixel(m.dc, 153, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 156, 1), RGB(255, 255, 255));
    SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, PrefixedCharacterIsUnderlined)
{
    MemDC m(40, 20);
    HFONT f = font(16, 8, "qrx_ansi");
    SelectObject(m.dc, f);
    SetBkMode(m.dc, TRANSPARENT);
    RECT r{0, 0, 40, 20};
    DrawText(m.dc, " & ", 3, &r, DT_SINGLELINE); // the prefixed character is a blank
    int marked = 0;
    for (int x = 0; x < 24; ++x)
        for (int y = 0; y < 16; ++y)
            marked += GetPixel(m.dc, x, y) == RGB(0, 0, 0) ? (x >= 8 && x < 16 ? 1 : 100) : 0;
    EXPECT_GE(marked, 8); // a line under the second cell only
    EXPECT_LT(marked, 100);
    SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, UnderlineAndBoldFontsDrawDifferently)
{
    MemDC plain(16, 16), under(16, 16), bold(16, 16);
    HFONT fp = font(16, 8, "qrx_oem"), fu = font(16, 8, "qrx_oem", DEFAULT_CHARSET, FW_NORMAL, 1),
          fb = font(16, 8, "qrx_oem", DEFAULT_CHARSET, FW_BOLD);
    SelectObject(plain.dc, fp);
    SelectObject(under.dc, fu);
    SelectObject(bold.dc, fb);
    for (HDC dc : {plain.dc, under.dc, bold.dc})
        TextOut(dc, 0, 0, "l", 1);
    auto ink = [](HDC dc) {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                n += 255 - GetRValue(GetPixel(dc, x, y));
        return n;
    };
    EXPECT_GT(ink(under.dc), ink(plain.dc) + 255 * 6);
    EXPECT_GT(ink(bold.dc), ink(plain.dc));
    for (HDC dc : {plain.dc, under.dc, bold.dc})
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(fp);
    DeleteObject(fu);
    DeleteObject(fb);
}

namespace {
struct Seen {
    std::vector<std::string> faces;
    int types = 0;
    int stopAfter = 1000;
};
int on_font(const LOGFONT *lf, const TEXTMETRIC *tm, int type, LPARAM data)
{
    auto *s = reinterpret_cast<Seen *>(data);
    s->faces.push_back(lf->lfFaceName);
    s->types |= type;
    EXPECT_GT(tm->tmHeight, 0);
    return --s->stopAfter > 0;
}
} // namespace

TEST(GdiText, EnumerationGivesTheProgramsFaces)
{
    HDC dc = CreateCompatibleDC(nullptr);
    Seen all;
    EXPECT_EQ(EnumFontFamilies(dc, nullptr, on_font, LPARAM(&all)), 1);
    for (const char *face : {"qrx_oem", "qrx_vga", "qrx_ansi", "qrx_132", "Terminal", "MS Sans Serif", "Arial"})
        EXPECT_NE(std::find(all.faces.begin(), all.faces.end(), face), all.faces.end()) << face;
    EXPECT_EQ(all.types, RASTER_FONTTYPE | TRUETYPE_FONTTYPE);
    Seen styles;
    EnumFonts(dc, "Arial", on_font, LPARAM(&styles));
    EXPECT_EQ(styles.faces.size(), 4u); // regular, bold, italic, bold italic
    Seen none;
    EXPECT_EQ(EnumFonts(dc, "No Such Face", on_font, LPARAM(&none)), 0);
    EXPECT_TRUE(none.faces.empty());
    Seen stop;
    stop.stopAfter = 2;
    EXPECT_EQ(EnumFonts(dc, nullptr, on_font, LPARAM(&stop)), 0);
    EXPECT_EQ(stop.faces.size(), 2u);
    DeleteDC(dc);
}

TEST(GdiText, FontResourcesFromTrueTypeAndResourceFiles)
{
    TempDir dir;
    const char *ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::string fot = dir.file("font.fot");
    ASSERT_TRUE(CreateScalableFontResource(0, fot.c_str(), ttf, nullptr));
    EXPECT_FALSE(CreateScalableFontResource(0, fot.c_str(), ttf, nullptr)); // not overwritten
    EXPECT_GT(AddFontResource(fot.c_str()), 0);
    EXPECT_TRUE(RemoveFontResource(fot.c_str()));
    EXPECT_FALSE(RemoveFontResource(fot.c_str()));
    EXPECT_GT(AddFontResource(ttf), 0);
    EXPECT_TRUE(RemoveFontResource(ttf));
    // Anything else is refused and nothing is written.
    std::string junk = dir.file("junk.ttf");
    write_file(junk, "not a font");
    EXPECT_EQ(AddFontResource(junk.c_str()), 0);
    EXPECT_EQ(AddFontResource(dir.file("missing.ttf").c_str()), 0);
    EXPECT_FALSE(CreateScalableFontResource(0, dir.file("bad.fot").c_str(), junk.c_str(), nullptr));
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.fot")));
    // A relative font file is found in the path given.
    EXPECT_TRUE(CreateScalableFontResource(0, dir.file("rel.fot").c_str(), "DejaVuSans-Bold.ttf",
                                           "/usr/share/fonts/truetype/dejavu"));
    EXPECT_GT(AddFontResource(dir.file("rel.fot").c_str()), 0);
    EXPECT_TRUE(RemoveFontResource(dir.file("rel.fot").c_str()));
}

// Pictures for a person: every face and character set, and the line-drawing
// characters of the OEM set and of the DEC letters.
TEST(GdiText, SamplePictures)
{
    MemDC m(560, 420);
    const char *faces[] = {"qrx_oem", "qrx_vga", "qrx_ansi", "qrx_132", "qrx_oem_linedraw", "Terminal",
                           "Courier", "Courier New", "Fixedsys", "MS Sans Serif", "Helv", "Arial", "System",
                           "Times New Roman", "Tms Rmn", "Plovan LineDraw"};
    int y = 0;
    for (const char *face : faces) {
        HFONT f = face[0] == 'q' && std::strcmp(face, "qrx_132") == 0 ? font(13, 5, face) : font(16, 0, face);
        HGDIOBJ old = SelectObject(m.dc, f);
        std::string text = std::string(face) + ": Hello \xC4\xB3\xDA\xBF\xC9\xCD\xBB \xE4\xE9\xFC\xA3 lqkx";
        TextOut(m.dc, 2, y, text.c_str(), int(text.size()));
        SelectObject(m.dc, old);
        DeleteObject(f);
        y += 18;
    }
    HFONT oem = font(16, 8, "qrx_oem");
    SelectObject(m.dc, oem);
    SetTextColor(m.dc, RGB(255, 255, 255));
    SetBkColor(m.dc, RGB(0, 0, 170));
    for (int row = 0; row < 4; ++row) {
        char line[33];
        for (int i = 0; i < 32; ++i)
            line[i] = char(128 + row * 32 + i);
        TextOut(m.dc, 2, y + row * 16, line, 32);
    }
    SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(oem);
    m.save("gdi_text_faces.png");
}
