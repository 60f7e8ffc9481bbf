// The colour and ANSI colour dialogs driven as a user would, with the
// settings checked afterwards, and pictures of both.
#include <cstring>
#include <memory>
#include <string>

#include "colours.h"
#include "dlg_driver.h"
#include "directory/settings.h"
#include "english_support.h"
#include "testsupport.h"

namespace {

using namespace dlgtest;

// What the stand-in colour chooser answers, and what it was asked.
struct Chooser {
    COLORREF answer = 0;
    BOOL ok = TRUE;
    COLORREF asked = 0;
    COLORREF custom9 = 0;
    int calls = 0;
};
Chooser &chooser()
{
    static Chooser c;
    return c;
}
BOOL fake_choose(CHOOSECOLOR *cc)
{
    chooser().calls++;
    chooser().asked = cc->rgbResult;
    chooser().custom9 = cc->lpCustColors[9];
    if (chooser().ok)
        cc->rgbResult = chooser().answer;
    return chooser().ok;
}
int fake_colour_set(HWND, HINSTANCE, char *name, int size)
{
    snprintf(name, size, "%s", "Forest");
    return 1;
}

struct Session {
    TempDir dir;
    std::unique_ptr<SettingsBlock> block = std::make_unique<SettingsBlock>();
    std::unique_ptr<TtyInfo> tty = std::make_unique<TtyInfo>();
    ColourDialogs d{};
    Session()
    {
        std::memset(block.get(), 0, sizeof *block);
        std::memset(tty.get(), 0, sizeof *tty);
        snprintf(block->settingsFile, sizeof block->settingsFile, "%s", dir.file("plovan.ini").c_str());
        snprintf(block->colourFile, sizeof block->colourFile, "%s", dir.file("color.ini").c_str());
        std::strcpy(block->currentEntry, "LocalNet");
        block->bg = RGB(0, 0, 128);
        block->fg = RGB(255, 255, 255);
        block->revColor = RGB(0, 0, 0);
        block->revColorBg = RGB(0, 192, 192);
        block->boldColor = RGB(255, 255, 0);
        block->underscoreColor = RGB(0, 255, 0);
        block->blinkColor = RGB(255, 0, 255);
        block->ldFg = RGB(192, 192, 192);
        block->ldBg = RGB(0, 0, 128);
        for (int i = 0; i < SETTINGS_ANSI_MAP; i++)
            block->colourMap[i] = i;
        colours_set_display_defaults(tty.get(), block.get());
        d.language = english::library();
        d.tty = tty.get();
        d.block = block.get();
        d.chooseColour = fake_choose;
        chooser() = Chooser();
    }
    std::string entry_value(const char *section, const char *key, const std::string &file)
    {
        char out[SETTINGS_TEXT_MAX];
        settings_read_string(section, key, "(none)", out, sizeof out, file.c_str());
        return out;
    }
};

HWND item(int id) { return GetDlgItem(GetActiveWindow(), id); }
std::function<void()> click_item(int id)
{
    return [id] { click(item(id)); };
}
std::function<void()> save_png(const char *name)
{
    return [name] { EXPECT_TRUE(LayerSaveWindowPng(GetActiveWindow(), test_png_path(name).c_str())); };
}
std::function<void()> shown(const char *caption)
{
    return wait_until([caption] {
        char text[64] = "";
        HWND w = GetActiveWindow();
        return w && GetWindowText(w, text, sizeof text) && std::strcmp(text, caption) == 0;
    });
}

TEST(ColourDialog, LineDrawingColourAndOverrideAreSaved)
{
    Session s;
    ASSERT_TRUE(s.d.language);
    chooser().answer = RGB(10, 200, 30);
    run_steps({shown("Colours"), click_item(968), click_item(974), click_item(975),
               save_png("colours_dialog.png"), click_item(IDOK)});
    EXPECT_EQ(colours_colour_command(&s.d, nullptr), IDOK);
    EXPECT_EQ(chooser().calls, 1);
    EXPECT_EQ(chooser().asked, RGB(192, 192, 192)); // starts at the slot's colour
    EXPECT_EQ(s.tty->linedraw_fg, RGB(10, 200, 30));
    EXPECT_EQ(s.block->ldFg, RGB(10, 200, 30));
    EXPECT_EQ(s.entry_value("LocalNet", "ldFG", s.block->settingsFile), "10,200,30");
    EXPECT_EQ(s.entry_value("LocalNet", "BOLDOVERRIDE", s.block->settingsFile), "1");
    EXPECT_EQ(s.entry_value("LocalNet", "bg", s.block->settingsFile), "0,0,128");
}

TEST(ColourDialog, NormalTextChangesTheBackgroundAndCancelledChooserNothing)
{
    Session s;
    chooser().ok = FALSE;
    run_steps({shown("Colours"), click_item(974), [] { chooser().ok = TRUE; chooser().answer = RGB(1, 2, 3); },
               click_item(960), click_item(974), click_item(IDCANCEL)});
    colours_colour_command(&s.d, nullptr);
    EXPECT_EQ(chooser().calls, 2);
    EXPECT_EQ(s.tty->palette[PALETTE_BACKGROUND], RGB(0, 0, 128)); // the cancelled choice
    EXPECT_EQ(s.tty->palette[PALETTE_REVERSE_FG], RGB(1, 2, 3));
    EXPECT_EQ(s.entry_value("LocalNet", "rev_color", s.block->settingsFile), "1,2,3");
}

TEST(ColourDialog, AnsiButtonOpensTheAnsiDialog)
{
    Session s;
    run_steps({shown("Colours"), click_item(976), shown("ANSI Colours"), [] {
                   // Without ColorType there are no colour sets to choose.
                   EXPECT_FALSE(IsWindowEnabled(item(IDC_ANSI_SETS)));
               },
               click_item(IDOK)});
    EXPECT_EQ(colours_colour_command(&s.d, nullptr), IDOK);
}

TEST(AnsiDialog, SwatchColourGoesThroughTheMapIntoTheColourSet)
{
    Session s;
    write_file(s.block->colourFile, "[Labels]\nCL0=Night\n[Ocean]\nAnsiColor9=0,0,200\n");
    s.block->colorType = 1;
    std::strcpy(s.block->colorName, "Ocean");
    s.block->colourMap[9] = 12; // bright blue's chooser changes bright red
    colours_set_display_defaults(s.tty.get(), s.block.get());
    chooser().answer = RGB(250, 100, 0);
    std::string label, active, idle;
    run_steps({shown("ANSI Colours"), click_item(1009), click_item(974),
               [&] {
                   char t[32] = "";
                   GetDlgItemText(GetActiveWindow(), 981, t, sizeof t);
                   label = t;
                   SendMessage(item(1009), LB_GETTEXT, 0, (LPARAM)t);
                   active = t;
                   idle = std::to_string(SendMessage(item(1000), LB_GETCOUNT, 0, 0));
               },
               save_png("colours_ansi_dialog.png"), click_item(IDOK)});
    EXPECT_EQ(colours_colour_command(&s.d, nullptr), IDOK);
    EXPECT_EQ(label, "Night");
    EXPECT_EQ(active, "Active");
    EXPECT_EQ(idle, "0"); // the first swatch gave up "Active"
    EXPECT_EQ(chooser().custom9, RGB(0, 0, 200)); // custom colours are the ANSI ones
    EXPECT_EQ(s.tty->palette[20], RGB(250, 100, 0));
    EXPECT_EQ(s.entry_value("Ocean", "AnsiColor12", s.block->colourFile), "250,100,0");
    EXPECT_EQ(s.entry_value("Ocean", "AnsiColor9", s.block->colourFile), "0,0,200");
    // [TERM] keeps its own colours while a colour set is in use.
    EXPECT_EQ(s.entry_value("TERM", "AnsiColor12", s.block->settingsFile), "(none)");
}

TEST(AnsiDialog, ChosenColourSetIsLoadedAndTheDialogReopens)
{
    Session s;
    write_file(s.block->colourFile, "[Forest]\nAnsiColor2=0,90,0\n");
    s.block->colorType = 1;
    std::strcpy(s.block->colorName, "Ocean");
    s.d.chooseColourSet = fake_colour_set;
    run_steps({shown("ANSI Colours"), click_item(IDC_ANSI_SETS), wait_until([] { return item(IDC_ANSI_SETS); }),
               shown("ANSI Colours"), click_item(IDCANCEL)});
    EXPECT_EQ(colours_ansi_command(&s.d, nullptr), IDCANCEL);
    EXPECT_STREQ(s.block->colorName, "Forest");
    EXPECT_EQ(s.tty->palette[2], RGB(0, 90, 0));
    EXPECT_EQ(s.entry_value("LocalNet", "ColorName", s.block->settingsFile), "Forest");
}

} // namespace
