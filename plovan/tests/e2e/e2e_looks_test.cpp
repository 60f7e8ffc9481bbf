// Fonts and colours chosen through the dialogs and found saved; the
// pictures of the main window and the dialogs for a person to look at.
#include "e2e_fixture.h"

#include "win/colordlg.h"
#include "win/dlgs.h"

#include <cstdio>

using e2e::Ini;
using e2e::Plovan;

namespace {

const int CMD_CONNECT = 305;
const int CMD_FONT = 12000;
const int CMD_COLOURS = 12002;
const int CMD_ANSI_COLOURS = 318;

enum ColourControl {
    SAMPLE_LIST = 973,
    CHOOSE = 974,
    OPEN_ANSI = 976,
    SWATCH_1 = 1001,
};

class Looks : public E2E {
protected:
    void SetUp() override
    {
        e2e::write_settings(ini());
        m = start(p);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(title_becomes(p, m, "LocalNet")) << p.text(m);
    }

    // The system colour chooser that the program opened: red, green, blue
    // typed in, OK.
    void choose_colour(int r, int g, int b, const std::string &png = "")
    {
        HWND chooser = p.wait_window("#32770", "Color");
        ASSERT_NE(chooser, nullptr) << "no colour chooser";
        ASSERT_TRUE(p.set_text(chooser, COLOR_RED, std::to_string(r)));
        ASSERT_TRUE(p.set_text(chooser, COLOR_GREEN, std::to_string(g)));
        ASSERT_TRUE(p.set_text(chooser, COLOR_BLUE, std::to_string(b)));
        ASSERT_TRUE(p.settle(chooser));
        if (!png.empty()) {
            EXPECT_TRUE(e2e::test_png_saved(p, chooser, png));
        }
        ASSERT_TRUE(p.click(chooser, IDOK));
        ASSERT_TRUE(p.wait_until_gone(chooser));
    }

    Plovan p;
    HWND m = nullptr;
};

// FONT's text form: 13 numbers and the face in brackets.
bool font_text(const std::string &text, int *height, std::string *face)
{
    int v[13];
    char rest[128] = {0};
    int n = sscanf(text.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d[%127[^],]", &v[0], &v[1], &v[2], &v[3], &v[4],
                   &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], rest);
    *height = v[0];
    *face = rest;
    return n == 14;
}

} // namespace

TEST_F(Looks, MainWindowBeforeAndDuringALocalSession)
{
    EXPECT_TRUE(p.settle(m));
    EXPECT_TRUE(e2e::test_png_saved(p, m, "e2e-main-window.png"));
    ASSERT_TRUE(p.command(CMD_CONNECT));
    ASSERT_TRUE(p.settle(m));
    EXPECT_TRUE(p.type("Plovan local session: typed text shows in the entry's colours."));
    EXPECT_TRUE(p.key(VK_RETURN));
    // Echoed control sequences colour the text as a host's would.
    EXPECT_TRUE(p.type("^[[1mbold^[[0m ^[[4munderlined^[[0m ^[[7mreverse^[[0m ^[[5mblinking^[[0m"));
    EXPECT_TRUE(p.key(VK_RETURN));
    // VT types keep the last colours through SGR 0; 39 and 49 give them back.
    EXPECT_TRUE(p.type("^[[31mred ^[[32mgreen ^[[33myellow ^[[34mblue ^[[35mmagenta ^[[36mcyan ^[[39m"
                       "^[[37;44m white on blue ^[[39;49m"));
    EXPECT_TRUE(p.key(VK_RETURN));
    EXPECT_TRUE(p.type("$ ls -l"));
    EXPECT_TRUE(p.settle(m));
    EXPECT_TRUE(e2e::test_png_saved(p, m, "e2e-localnet-session.png"));
    EXPECT_EQ(p.quit(), 0) << p.log();
}

TEST_F(Looks, ChosenFontIsSavedAsTheEntrysFont)
{
    std::string old = saved().get("LocalNet", "FONT");
    ASSERT_TRUE(p.command(CMD_FONT));
    HWND chooser = p.wait_window("#32770", "Font");
    ASSERT_NE(chooser, nullptr) << "no font chooser\n" << p.log();
    // A size whose window still fits the 800 x 600 offscreen screen (a
    // taller one is refused with a message, the font kept).
    ASSERT_TRUE(p.set_text(chooser, cmb3, "10"));
    ASSERT_TRUE(p.settle(chooser));
    EXPECT_TRUE(e2e::test_png_saved(p, chooser, "e2e-font-dialog.png"));
    ASSERT_TRUE(p.click(chooser, IDOK));
    ASSERT_TRUE(p.wait_until_gone(chooser));
    EXPECT_TRUE(e2e::wait_until([&] { return saved().get("LocalNet", "FONT") != old; })) << "FONT not written";
    int height = 0;
    std::string face;
    std::string font = saved().get("LocalNet", "FONT");
    EXPECT_TRUE(font_text(font, &height, &face)) << font;
    EXPECT_NE(height, 0) << font;
    EXPECT_FALSE(face.empty()) << font;
    EXPECT_TRUE(p.settle(m));
    EXPECT_EQ(p.window("#32770"), nullptr) << "a box: " << e2e::dialog_texts(p, p.window("#32770"));
    EXPECT_TRUE(e2e::test_png_saved(p, m, "e2e-font-changed.png"));
    EXPECT_EQ(p.quit(), 0) << p.log();
    EXPECT_EQ(saved().get("LocalNet", "FONT"), font) << "shut-down changed the chosen font";
}

TEST_F(Looks, ChosenColoursAreSavedInTheEntryAndInTerm)
{
    ASSERT_TRUE(p.command(CMD_COLOURS));
    HWND colours = p.wait_window("#32770", "Colours");
    ASSERT_NE(colours, nullptr) << "no colour dialog\n" << p.log();
    ASSERT_TRUE(p.settle(colours));
    EXPECT_TRUE(e2e::test_png_saved(p, colours, "e2e-colours-dialog.png"));
    // The background is the element selected when the dialog opens.
    ASSERT_TRUE(p.click(colours, CHOOSE));
    choose_colour(10, 20, 30, "e2e-colour-chooser.png");
    ASSERT_TRUE(p.click(colours, IDOK));
    ASSERT_TRUE(p.wait_until_gone(colours));
    EXPECT_TRUE(e2e::wait_until([&] { return saved().get("LocalNet", "bg") == "10,20,30"; }))
        << "bg: " << saved().get("LocalNet", "bg");

    ASSERT_TRUE(p.command(CMD_ANSI_COLOURS));
    HWND ansi = p.wait_window("#32770", "ANSI Colours");
    ASSERT_NE(ansi, nullptr) << "no ANSI colour dialog";
    ASSERT_TRUE(p.click(ansi, SWATCH_1));
    ASSERT_TRUE(p.settle(ansi));
    EXPECT_TRUE(e2e::test_png_saved(p, ansi, "e2e-ansi-colours-dialog.png"));
    ASSERT_TRUE(p.click(ansi, CHOOSE));
    choose_colour(200, 100, 50);
    ASSERT_TRUE(p.click(ansi, IDOK));
    ASSERT_TRUE(p.wait_until_gone(ansi));

    EXPECT_EQ(p.quit(), 0) << p.log();
    Ini after = saved();
    EXPECT_EQ(after.get("LocalNet", "bg"), "10,20,30");
    EXPECT_EQ(after.get("TERM", "AnsiColor1"), "200,100,50");
    EXPECT_EQ(after.get("TERM", "AnsiColor2"), "13,188,121") << "an unchanged colour keeps its value";
}

TEST_F(Looks, FontTooTallForTheScreenIsSaidAndKept)
{
    ASSERT_TRUE(p.command(CMD_FONT));
    HWND chooser = p.wait_window("#32770", "Font");
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(p.set_text(chooser, cmb3, "20"));
    ASSERT_TRUE(p.click(chooser, IDOK));
    ASSERT_TRUE(p.wait_until_gone(chooser));
    HWND box = p.wait_window("#32770", e2e::lang_string(3016));
    ASSERT_NE(box, nullptr) << "no word that the window is taller than the screen";
    EXPECT_EQ(e2e::dialog_texts(p, box), e2e::lang_string(3127));
    ASSERT_TRUE(p.click(box, IDOK));
    int height = 0;
    std::string face;
    EXPECT_TRUE(e2e::wait_until([&] { return font_text(saved().get("LocalNet", "FONT"), &height, &face); }))
        << "the font is kept and saved: " << saved().get("LocalNet", "FONT");
    EXPECT_EQ(p.quit(), 0) << p.log();
}

namespace {

// Cells of the text area that differ from the background: the text and,
// while it is on, the cursor. The menu, the status bar and the scroll bar
// are left out.
int marked_pixels(const e2e::Picture &pic, uint32_t background)
{
    const int TOP = 42, BOTTOM = 40, RIGHT = 24; // below the caption and the menu bar
    int n = 0;
    for (int y = TOP; y < pic.height - BOTTOM; ++y)
        for (int x = 0; x < pic.width - RIGHT; ++x)
            n += pic.at(x, y) != background;
    return n;
}

} // namespace

TEST_F(Looks, CursorBlinksAtTheEndOfTheTypedText)
{
    const uint32_t LOCALNET_BG = 0x181C26; // bg=24,28,38 of the first-run LocalNet
    ASSERT_TRUE(p.command(CMD_CONNECT));
    ASSERT_TRUE(p.settle(m));
    ASSERT_TRUE(p.type("abc"));
    ASSERT_TRUE(e2e::test_png_saved(p, m, "e2e-cursor.png")); // the text is painted
    // The caret blinks about twice a second: over a second and a half the
    // pictures show it on and off.
    std::string path = test_png_path("e2e-cursor.png");
    int least = -1, most = -1;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        e2e::Picture pic;
        ASSERT_TRUE(p.shot(m, path) && e2e::read_png(path, &pic));
        int n = marked_pixels(pic, LOCALNET_BG);
        least = least < 0 ? n : std::min(least, n);
        most = std::max(most, n);
        EXPECT_TRUE(p.settle(m));
    }
    EXPECT_GT(least, 0) << "the typed text is not on the screen";
    EXPECT_GT(most - least, 20) << "no blinking cursor: the text area stayed the same (" << least << " pixels)";
    EXPECT_EQ(p.quit(), 0) << p.log();
}
