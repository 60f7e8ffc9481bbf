// The palette of a terminal window and the ANSI colours kept in files.
#include <cstdio>
#include <cstring>

#include "colours.h"
#include "directory/settings.h"

namespace {

const COLORREF kDarkAnsi[8] = {
    RGB(0, 0, 0),     RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
    RGB(128, 0, 0),   RGB(128, 0, 128), RGB(128, 128, 0), RGB(192, 192, 192),
};
const COLORREF kBrightAnsi[8] = {
    RGB(128, 128, 128), RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
    RGB(255, 0, 0),     RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255),
};
const COLORREF kFixedColour = RGB(0, 0, 255);
const int kDarkCount = 8;
const int kBrightOffset = 8;
const int kToolBarHeight = 42;

void ansi_key(int j, char *key, int size) { snprintf(key, size, "AnsiColor%d", j); }

} // namespace

int colours_ansi_palette_index(int ansi) { return ansi < kDarkCount ? ansi : ansi + kBrightOffset; }

COLORREF colours_builtin(int index)
{
    if (index >= 0 && index < kDarkCount)
        return kDarkAnsi[index];
    if (index == PALETTE_FIXED)
        return kFixedColour;
    if (index >= PALETTE_BRIGHT_FIRST && index < PALETTE_BRIGHT_FIRST + kDarkCount)
        return kBrightAnsi[index - PALETTE_BRIGHT_FIRST];
    return 0;
}

COLORREF *colours_slot(TtyInfo *tty, int index)
{
    if (!tty || index < 0 || index >= PALETTE_SLOTS)
        return nullptr;
    if (index == PALETTE_LINEDRAW_BG)
        return &tty->linedraw_bg;
    if (index == PALETTE_LINEDRAW_FG)
        return &tty->linedraw_fg;
    return &tty->palette[index];
}

void colours_read_ansi(TtyInfo *tty, LPCSTR section, LPCSTR file)
{
    char key[16];
    char text[SETTINGS_TEXT_MAX];
    for (int j = 0; j < ANSI_COLOURS; j++) {
        ansi_key(j, key, sizeof key);
        if (!settings_key_present(section, key, file))
            continue;
        settings_read_string(section, key, "", text, sizeof text, file);
        tty->palette[colours_ansi_palette_index(j)] = settings_parse_colour(text);
    }
}

int colours_write_ansi(const SettingsBlock *block, const TtyInfo *tty, LPCSTR section, LPCSTR file)
{
    char key[16];
    int ok = 1;
    for (int j = 0; j < ANSI_COLOURS; j++) {
        ansi_key(j, key, sizeof key);
        if (!settings_write_colour(block, section, key, tty->palette[colours_ansi_palette_index(j)], file))
            ok = 0;
    }
    return ok;
}

int colours_save(const SettingsBlock *block, const TtyInfo *tty)
{
    if (!block->colorType)
        return colours_write_ansi(block, tty, SETTINGS_TERM_SECTION, block->settingsFile);
    if (!block->colorName[0])
        return 0;
    return colours_write_ansi(block, tty, block->colorName, block->colourFile);
}

void colours_set_display_defaults(TtyInfo *tty, const SettingsBlock *block)
{
    tty->default_attr = DISPLAY_DEFAULT_ATTR;
    for (int i = 0; i < 24; i++)
        tty->palette[i] = colours_builtin(i);
    tty->palette[PALETTE_REVERSE_FG] = block->revColor;
    tty->palette[PALETTE_REVERSE_BG] = block->revColorBg;
    tty->palette[PALETTE_BOLD] = block->boldColor;
    tty->palette[PALETTE_UNDERSCORE] = block->underscoreColor;
    tty->palette[PALETTE_BLINK] = block->blinkColor;
    tty->palette[PALETTE_BACKGROUND] = block->bg;
    tty->palette[PALETTE_FOREGROUND] = block->fg;
    tty->linedraw_bg = block->ldBg;
    tty->linedraw_fg = block->ldFg;
    tty->hscroll_bar = block->hScroll ? 1 : 0;
    // The height follows the bar's window: a switched-on bar that was not
    // made would leave an empty band above the text.
    tty->tool_bar_height =
        (SHORT)(block->toolBar && block->toolBarWindow ? kToolBarHeight + GetSystemMetrics(SM_CYBORDER) : 0);

    colours_read_ansi(tty, SETTINGS_TERM_SECTION, block->settingsFile);
    if (block->colorType && block->colorName[0])
        colours_read_ansi(tty, block->colorName, block->colourFile);

    tty->font_height_setting = (SHORT)tty->screen_logfont.lfHeight;
    tty->logfont_80 = tty->screen_logfont;
}

int colours_target_index(const SettingsBlock *block, int index, int mapped)
{
    if (!mapped)
        return index;
    if (block->colorType && index >= 0 && index < SETTINGS_ANSI_MAP) {
        int m = block->colourMap[index];
        if (m >= 0 && m < ANSI_COLOURS)
            index = m;
    }
    return colours_ansi_palette_index(index);
}

void colours_store_entry_colours(SettingsBlock *block, const TtyInfo *tty)
{
    block->revColor = tty->palette[PALETTE_REVERSE_FG];
    block->revColorBg = tty->palette[PALETTE_REVERSE_BG];
    block->boldColor = tty->palette[PALETTE_BOLD];
    block->underscoreColor = tty->palette[PALETTE_UNDERSCORE];
    block->blinkColor = tty->palette[PALETTE_BLINK];
    block->bg = tty->palette[PALETTE_BACKGROUND];
    block->fg = tty->palette[PALETTE_FOREGROUND];
    block->ldBg = tty->linedraw_bg;
    block->ldFg = tty->linedraw_fg;
}
