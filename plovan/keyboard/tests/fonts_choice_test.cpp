// Font texts, the line-drawing decisions and fitting a face into a window.
#include <cstring>
#include <memory>

#include "colours.h"
#include "directory/settings.h"
#include "emustate.h"
#include "testsupport.h"

namespace {

LOGFONT face(const char *name, int height, int width, int charset)
{
    LOGFONT lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfCharSet = (BYTE)charset;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::strcpy(lf.lfFaceName, name);
    return lf;
}

struct Records {
    std::unique_ptr<SettingsBlock> block = std::make_unique<SettingsBlock>();
    std::unique_ptr<TtyInfo> tty = std::make_unique<TtyInfo>();
    Records()
    {
        std::memset(block.get(), 0, sizeof *block);
        std::memset(tty.get(), 0, sizeof *tty);
    }
};

TEST(FontText, ReadsAllThirteenNumbersAndTheFace)
{
    Records r;
    ASSERT_EQ(colours_parse_font_text(r.tty.get(), r.block.get(), "16,0,0,0,400,0,0,0,0,0,0,0,49[Courier New]", 96), 1);
    EXPECT_EQ(r.tty->screen_logfont.lfHeight, 16);
    EXPECT_EQ(r.tty->screen_logfont.lfWeight, 400);
    EXPECT_STREQ(r.tty->screen_logfont.lfFaceName, "Courier New");
    // Without Font132 the 132-column font follows, sized by resolution.
    EXPECT_STREQ(r.tty->logfont_132.lfFaceName, "Courier New");
    EXPECT_EQ(r.tty->logfont_132.lfHeight, 15);
    colours_parse_font_text(r.tty.get(), r.block.get(), "16,0,0,0,400,0,0,0,0,0,0,0,49[Courier New]", 120);
    EXPECT_EQ(r.tty->logfont_132.lfHeight, 13);
}

TEST(FontText, BadTextGivesBothDefaults)
{
    for (const char *bad : std::initializer_list<const char *>{"16,0,0,0,400,0,0,0,0,0,0,0,49", "16,0,0[Courier]", "", nullptr}) {
        Records r;
        r.tty->screen_logfont = face("Courier", 30, 0, 0);
        r.tty->logfont_132 = face("Courier", 30, 0, 0);
        EXPECT_EQ(colours_parse_font_text(r.tty.get(), r.block.get(), bad, 96), 0) << (bad ? bad : "null");
        EXPECT_STREQ(r.tty->screen_logfont.lfFaceName, "qrx_oem");
        EXPECT_EQ(r.tty->screen_logfont.lfHeight, 12);
        EXPECT_STREQ(r.tty->logfont_132.lfFaceName, "qrx_132");
    }
}

TEST(FontText, GivenFont132IsKeptAndItsOwnTextLeavesItOnFailure)
{
    Records r;
    r.block->font132Given = 1;
    ASSERT_EQ(colours_parse_font132_text(r.tty.get(), "9,0,0,0,400,0,0,0,1,0,0,0,1[qrx_132]"), 1);
    colours_parse_font_text(r.tty.get(), r.block.get(), "16,0,0,0,400,0,0,0,0,0,0,0,49[Courier New]", 96);
    EXPECT_EQ(r.tty->logfont_132.lfHeight, 9);
    EXPECT_EQ(colours_parse_font132_text(r.tty.get(), "no font"), 0);
    EXPECT_EQ(r.tty->logfont_132.lfHeight, 9);
}

TEST(FontText, PresetByScreenWidth)
{
    EXPECT_STREQ(colours_preset_key_for_width(640), "SMALLFONT");
    EXPECT_STREQ(colours_preset_key_for_width(641), "MEDIUMFONT");
    EXPECT_STREQ(colours_preset_key_for_width(800), "MEDIUMFONT");
    EXPECT_STREQ(colours_preset_key_for_width(1024), "LARGEFONT");
    EXPECT_STREQ(colours_preset_key(2), "LARGEFONT");
    EXPECT_EQ(colours_preset_key(3), nullptr);
}

TEST(Linedraw, PlanByFaceAndCell)
{
    struct Case {
        const char *screenFace;
        int trueType, cellH, cellW, oemFont, font132Given;
        const char *wantFace;
        int wantCharset, wantType, wantPound, wantHeight, wantWidth;
    } cases[] = {
        // 16 x 9 raster OEM: the matching OEM line-drawing face.
        {"qrx_oem", 0, 16, 9, 0, 0, "qrx_oem_linedraw", OEM_CHARSET, 0, 0, 16, 9},
        {"qrx_oem", 0, 30, 15, 0, 0, "qrx_oem_linedraw", OEM_CHARSET, 0, 0, 16, 9},
        // TrueType keeps the own face and the symbol set whatever the cell.
        {"Courier New", 1, 16, 9, 0, 0, "Plovan LineDraw", SYMBOL_CHARSET, 0, 1, 16, 9},
        {"qrx_vga", 0, 13, 6, 0, 1, "Plovan LineDraw", SYMBOL_CHARSET, 1, 0, 14, 9},
        {"qrx_ansi", 0, 16, 8, 0, 1, "Plovan LineDraw", SYMBOL_CHARSET, 0, 1, 16, 9},
        // OEMFont replaces the type chosen by face.
        {"qrx_vga", 0, 12, 8, 2, 0, "Plovan LineDraw", SYMBOL_CHARSET, 2, 1, 16, 9},
    };
    for (const Case &c : cases) {
        int charset = std::strcmp(c.screenFace, "qrx_ansi") == 0 ? ANSI_CHARSET : OEM_CHARSET;
        LOGFONT screen = face(c.screenFace, 16, 9, charset);
        screen.lfUnderline = 1;
        LinedrawPlan plan;
        colours_plan_linedraw(&screen, c.trueType, c.cellH, c.cellW, c.font132Given, c.oemFont, &plan);
        SCOPED_TRACE(std::string(c.screenFace) + " " + std::to_string(c.cellH) + "x" + std::to_string(c.cellW));
        EXPECT_STREQ(plan.linedraw.lfFaceName, c.wantFace);
        EXPECT_EQ(plan.linedraw.lfCharSet, c.wantCharset);
        EXPECT_EQ(plan.linedraw.lfWeight, 400);
        EXPECT_EQ(plan.linedraw.lfUnderline, 0);
        EXPECT_EQ(plan.linedraw.lfHeight, c.wantHeight);
        EXPECT_EQ(plan.linedraw.lfWidth, c.wantWidth);
        EXPECT_EQ(plan.linedraw_type, c.wantType);
        EXPECT_EQ(plan.pound_ansi, c.wantPound);
        EXPECT_STREQ(plan.linedraw_alt.lfFaceName,
                     std::strcmp(c.wantFace, "Plovan LineDraw") == 0 ? "MS Linedraw" : c.wantFace);
        EXPECT_EQ(plan.double_width.lfWidth, 18);
        EXPECT_EQ(plan.double_width.lfHeight, 16);
        EXPECT_EQ(plan.double_size.lfHeight, 32);
        EXPECT_EQ(plan.double_size.lfUnderline, 0);
    }
}

TEST(Linedraw, BuildMakesEveryFontOnTheLayer)
{
    Records r;
    auto emu = std::make_unique<EmulatorState>();
    std::memset(emu.get(), 0, sizeof *emu);
    r.tty->screen_logfont = face("qrx_vga", -16, 0, OEM_CHARSET);
    r.block->oemFont = 0;
    int resets = 0;
    static int *counter;
    counter = &resets;
    ASSERT_EQ(colours_build_linedraw_fonts(nullptr, r.tty.get(), emu.get(), r.block.get(), 1,
                                           [](HWND) { ++*counter; }),
              1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(r.tty->screen_logfont.lfHeight, 16); // made positive
    EXPECT_EQ(r.tty->font_height_setting, 16);
    EXPECT_EQ(emu->linedraw_type, 1);
    for (HFONT f : {r.tty->font_linedraw, r.tty->font_linedraw_underline, r.tty->font_linedraw_alt,
                    r.tty->font_double_width, r.tty->font_double_size})
        EXPECT_NE(f, nullptr);
    // A second build replaces the fonts instead of piling them up.
    ASSERT_EQ(colours_build_linedraw_fonts(nullptr, r.tty.get(), emu.get(), r.block.get(), 0, nullptr), 1);
    colours_delete_linedraw_fonts(r.tty.get());
    EXPECT_EQ(r.tty->font_linedraw, nullptr);
    EXPECT_EQ(r.tty->font_double_size, nullptr);
}

// Cell size of a face at a height, measured the way the fit does.
void cell(const LOGFONT &lf, int *w, int *h)
{
    HDC dc = GetDC(nullptr);
    HFONT f = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)f);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteObject((HGDIOBJ)f);
    ReleaseDC(nullptr, dc);
    *w = tm.tmAveCharWidth;
    *h = tm.tmHeight;
}

TEST(FitFont, LargestHeightWhoseCellsFit)
{
    for (const char *name : {"qrx_oem", "Courier New"}) {
        SCOPED_TRACE(name);
        LOGFONT base = face(name, 12, 0, OEM_CHARSET);
        for (int width : {640, 800, 1024}) {
            int height = width * 3 / 4;
            LOGFONT got;
            ASSERT_EQ(colours_fit_font(&base, 80, 25, width, height, &got), 1) << width;
            EXPECT_STREQ(got.lfFaceName, name);
            int w = 0, h = 0;
            cell(got, &w, &h);
            EXPECT_LE(w * 80, width);
            EXPECT_LE(h * 25, height);
            // One size larger no longer fits.
            LOGFONT bigger = got;
            bigger.lfHeight++;
            cell(bigger, &w, &h);
            if (bigger.lfHeight <= 72)
                EXPECT_TRUE(w * 80 > width || h * 25 > height) << width << " at " << got.lfHeight;
        }
    }
}

TEST(FitFont, NothingFitsOrBadArguments)
{
    LOGFONT base = face("qrx_oem", 12, 0, OEM_CHARSET), got = base;
    EXPECT_EQ(colours_fit_font(&base, 80, 25, 100, 100, &got), 0);
    EXPECT_EQ(colours_fit_font(&base, 0, 25, 800, 600, &got), 0);
    EXPECT_EQ(colours_fit_font(nullptr, 80, 25, 800, 600, &got), 0);
    EXPECT_EQ(got.lfHeight, 12);
}

} // namespace
