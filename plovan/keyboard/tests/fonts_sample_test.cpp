// The screen font's chooser, the layer's real one: the sample of the text
// colour must be readable, shown on the screen's own background.
#include <cstring>
#include <memory>
#include <string>

#include "colours.h"
#include "directory/settings.h"
#include "testsupport.h"

namespace {

struct SamplePixels {
    bool looked = false;
    int text = 0, background = 0, white = 0;
};
SamplePixels &seen()
{
    static SamplePixels s;
    return s;
}
COLORREF &text_colour()
{
    static COLORREF c;
    return c;
}
COLORREF &screen_colour()
{
    static COLORREF c;
    return c;
}
std::string &picture()
{
    static std::string name;
    return name;
}

// Runs inside the chooser's own loop: counts the sample's pixels, saves
// the picture and cancels.
void CALLBACK look_at_sample(HWND, UINT, UINT id, DWORD)
{
    KillTimer(nullptr, id);
    HWND dlg = GetActiveWindow();
    HWND box = GetDlgItem(dlg, stc5);
    if (!dlg || !box)
        return; // the watchdog ends the test
    UpdateWindow(dlg);
    RECT r;
    GetWindowRect(box, &r);
    POINT a = {r.left, r.top}, b = {r.right, r.bottom};
    ScreenToClient(dlg, &a);
    ScreenToClient(dlg, &b);
    SamplePixels &s = seen();
    HDC dc = GetDC(dlg);
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            s.text += c == text_colour();
            s.background += c == screen_colour();
            s.white += c == RGB(255, 255, 255);
        }
    ReleaseDC(dlg, dc);
    s.looked = true;
    EXPECT_TRUE(LayerSaveWindowPng(dlg, test_png_path(picture()).c_str()));
    PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
}

void CALLBACK watchdog(HWND, UINT, UINT, DWORD)
{
    ADD_FAILURE() << "the font chooser stayed open";
    PostMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
}

struct Case {
    const char *what;
    COLORREF fg, bg;
    const char *png;
};

TEST(FontChooserSample, TextColourShowsOnTheScreensBackground)
{
    const Case cases[] = {
        {"white on blue, an entry without colour keys", RGB(255, 255, 255), RGB(0, 0, 255), "fonts_chooser_sample.png"},
        {"silver on black", RGB(192, 192, 192), RGB(0, 0, 0), "fonts_chooser_sample_silver.png"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        auto block = std::make_unique<SettingsBlock>();
        auto tty = std::make_unique<TtyInfo>();
        std::memset(block.get(), 0, sizeof *block);
        std::memset(tty.get(), 0, sizeof *tty);
        snprintf(block->settingsFile, sizeof block->settingsFile, "%s", dir.file("plovan.ini").c_str());
        std::strcpy(block->currentEntry, "LocalNet");
        block->fg = c.fg;
        block->bg = c.bg;
        settings_default_font(&tty->screen_logfont);
        settings_default_font132(&tty->logfont_132);
        colours_set_display_defaults(tty.get(), block.get());
        ColourDialogs d{};
        d.tty = tty.get();
        d.block = block.get();
        text_colour() = c.fg;
        screen_colour() = c.bg;
        seen() = SamplePixels();
        picture() = c.png;

        SetTimer(nullptr, 0, 200, look_at_sample);
        UINT_PTR guard = SetTimer(nullptr, 0, 10000, watchdog);
        EXPECT_EQ(colours_choose_screen_font(&d, nullptr, nullptr), 0) << c.what; // cancelled
        KillTimer(nullptr, guard);

        ASSERT_TRUE(seen().looked) << c.what;
        EXPECT_GT(seen().background, 0) << c.what << ": the sample's background is the screen's";
        EXPECT_GT(seen().text, 0) << c.what << ": the sample's letters are in the text colour";
        if (c.fg != RGB(255, 255, 255)) {
            EXPECT_EQ(seen().white, 0) << c.what << ": nothing of the dialog's white in the sample";
        }
        EXPECT_EQ(tty->palette[PALETTE_FOREGROUND], c.fg) << c.what;
    }
}

} // namespace
