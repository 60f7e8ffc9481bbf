// The font choosers and presets, with a stand-in chooser, and the settings
// they leave.
#include <cstring>
#include <memory>
#include <string>

#include "colours.h"
#include "directory/settings.h"
#include "testsupport.h"

namespace {

struct FontChooser {
    BOOL ok = TRUE;
    DWORD flags = 0;
    LOGFONT asked{};
    COLORREF askedColour = 0;
    int calls = 0;
};
FontChooser &chooser()
{
    static FontChooser c;
    return c;
}
BOOL fake_choose(CHOOSEFONT *cf)
{
    FontChooser &c = chooser();
    c.calls++;
    c.flags = cf->Flags;
    c.asked = *cf->lpLogFont;
    c.askedColour = cf->rgbColors;
    if (!c.ok)
        return FALSE;
    cf->lpLogFont->lfHeight = 20;
    std::strcpy(cf->lpLogFont->lfFaceName, "Courier New");
    cf->rgbColors = RGB(0, 255, 0);
    return TRUE;
}

struct Session {
    TempDir dir;
    std::unique_ptr<SettingsBlock> block = std::make_unique<SettingsBlock>();
    std::unique_ptr<TtyInfo> tty = std::make_unique<TtyInfo>();
    ColourDialogs d{};
    int resets = 0;
    Session()
    {
        std::memset(block.get(), 0, sizeof *block);
        std::memset(tty.get(), 0, sizeof *tty);
        snprintf(block->settingsFile, sizeof block->settingsFile, "%s", dir.file("plovan.ini").c_str());
        std::strcpy(block->currentEntry, "LocalNet");
        block->fg = RGB(255, 255, 255);
        settings_default_font(&tty->screen_logfont);
        tty->screen_logfont.lfUnderline = 1;
        settings_default_font132(&tty->logfont_132);
        colours_set_display_defaults(tty.get(), block.get());
        d.tty = tty.get();
        d.block = block.get();
        d.chooseFont = fake_choose;
        chooser() = FontChooser();
    }
    std::string value(const char *section, const char *key)
    {
        char out[SETTINGS_TEXT_MAX];
        settings_read_string(section, key, "(none)", out, sizeof out, block->settingsFile);
        return out;
    }
};

TEST(FontChooser, ScreenFontBecomesFontAndForeground)
{
    Session s;
    ASSERT_EQ(colours_choose_screen_font(&s.d, nullptr, nullptr), 1);
    const DWORD want = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    EXPECT_EQ(chooser().flags & want, want);
    EXPECT_EQ(chooser().asked.lfUnderline, 0);
    EXPECT_EQ(chooser().askedColour, RGB(255, 255, 255));
    EXPECT_EQ(s.tty->screen_logfont.lfHeight, 20);
    EXPECT_EQ(s.tty->palette[PALETTE_FOREGROUND], RGB(0, 255, 0));
    EXPECT_NE(s.tty->font_linedraw, nullptr);
    EXPECT_EQ(s.value("LocalNet", "FONT").rfind("20,", 0), 0u) << s.value("LocalNet", "FONT");
    EXPECT_NE(s.value("LocalNet", "FONT").find("[Courier New]"), std::string::npos);
    EXPECT_EQ(s.value("LocalNet", "fg"), "0,255,0");
    colours_delete_linedraw_fonts(s.tty.get());
}

TEST(FontChooser, CancelledChoosersChangeNothing)
{
    Session s;
    chooser().ok = FALSE;
    LOGFONT before = s.tty->screen_logfont;
    EXPECT_EQ(colours_choose_screen_font(&s.d, nullptr, nullptr), 0);
    EXPECT_EQ(colours_choose_font_preset(&s.d, nullptr, 0), 0);
    EXPECT_EQ(colours_choose_font_132(&s.d, nullptr), 0);
    EXPECT_EQ(std::memcmp(&before, &s.tty->screen_logfont, sizeof before), 0);
    EXPECT_EQ(s.tty->palette[PALETTE_FOREGROUND], RGB(255, 255, 255));
    EXPECT_EQ(read_file(s.block->settingsFile), "");
}

TEST(FontChooser, PresetIsWrittenThenUsed)
{
    Session s;
    ASSERT_EQ(colours_choose_font_preset(&s.d, nullptr, 1), 1);
    // Choosing a preset does not touch the screen.
    EXPECT_STREQ(s.tty->screen_logfont.lfFaceName, "qrx_oem");
    EXPECT_NE(s.value("TERM", "MEDIUMFONT").find("[Courier New]"), std::string::npos);

    ASSERT_EQ(colours_use_font_preset(&s.d, 1, nullptr), 1);
    EXPECT_STREQ(s.tty->screen_logfont.lfFaceName, "Courier New");
    EXPECT_EQ(s.tty->font_height_setting, 20);
    EXPECT_EQ(s.value("LocalNet", "FONT"), s.value("TERM", "MEDIUMFONT"));
    EXPECT_EQ(s.block->fontTextBad, 0);
    colours_delete_linedraw_fonts(s.tty.get());
}

TEST(FontChooser, MissingOrBadPresets)
{
    Session s;
    EXPECT_EQ(colours_use_font_preset(&s.d, 0, nullptr), 0); // absent: nothing happens
    EXPECT_EQ(s.value("LocalNet", "FONT"), "(none)");
    EXPECT_EQ(colours_use_font_preset(&s.d, 7, nullptr), 0);
    write_file(s.block->settingsFile, "[TERM]\nLARGEFONT=16,0,0,0,400\n");
    s.tty->screen_logfont.lfHeight = 30;
    EXPECT_EQ(colours_use_font_preset(&s.d, 2, nullptr), 1);
    EXPECT_EQ(s.block->fontTextBad, 1); // the caller shows the message
    EXPECT_STREQ(s.tty->screen_logfont.lfFaceName, "qrx_oem");
    EXPECT_EQ(s.tty->screen_logfont.lfHeight, 12);
    colours_delete_linedraw_fonts(s.tty.get());
}

TEST(FontChooser, Font132IsWrittenToTheEntry)
{
    Session s;
    ASSERT_EQ(colours_choose_font_132(&s.d, nullptr), 1);
    EXPECT_STREQ(chooser().asked.lfFaceName, "qrx_132");
    EXPECT_NE(s.value("LocalNet", "FONT132").find("[Courier New]"), std::string::npos);
    EXPECT_EQ(s.block->font132Given, 1);
    s.block->settingsReadOnly = 1;
    std::strcpy(s.tty->logfont_132.lfFaceName, "qrx_132");
    EXPECT_EQ(colours_choose_font_132(&s.d, nullptr), 0);
    EXPECT_STREQ(s.tty->logfont_132.lfFaceName, "qrx_132"); // not saved, not taken
}

} // namespace
