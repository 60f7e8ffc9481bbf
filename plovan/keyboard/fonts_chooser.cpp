// The font chooser for the screen font, the presets and the 132-column font.
#include <cstring>

#include "colours.h"
#include "directory/settings.h"

namespace {

const DWORD kScreenFontFlags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_INITTOLOGFONTSTRUCT;

// The colour chosen with the font is the screen's text colour, light for a
// dark screen by default: its sample is shown on the screen's background,
// where on the dialog's white it could not be read.
struct SampleBackground {
    COLORREF colour;
    HBRUSH brush;
};

UINT CALLBACK sample_hook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_INITDIALOG) {
        SetWindowLong(dlg, DWL_USER, reinterpret_cast<CHOOSEFONT *>(lp)->lCustData);
        return TRUE;
    }
    if (msg != WM_CTLCOLOR || HIWORD(lp) != CTLCOLOR_STATIC)
        return FALSE;
    HWND box = GetDlgItem(dlg, stc5);
    auto *back = reinterpret_cast<SampleBackground *>(GetWindowLong(dlg, DWL_USER));
    if (!box || LOWORD(lp) != LOWORD((UINT_PTR)box) || !back || !back->brush)
        return FALSE;
    SetBkColor((HDC)wp, back->colour);
    return UINT((UINT_PTR)back->brush);
}

BOOL run_chooser(ColourDialogs *d, HWND owner, LOGFONT *font, DWORD extra, COLORREF *colour)
{
    CHOOSEFONT cf;
    std::memset(&cf, 0, sizeof cf);
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner;
    cf.lpLogFont = font;
    cf.Flags = kScreenFontFlags | extra;
    cf.rgbColors = colour ? *colour : 0;
    SampleBackground back{d->tty->palette[PALETTE_BACKGROUND], nullptr};
    if (colour && (extra & CF_EFFECTS)) {
        back.brush = CreateSolidBrush(back.colour);
        if (back.brush) {
            cf.Flags |= CF_ENABLEHOOK;
            cf.lpfnHook = sample_hook;
            cf.lCustData = reinterpret_cast<LPARAM>(&back);
        }
    }
    BOOL (*choose)(CHOOSEFONT *) = d->chooseFont ? d->chooseFont : ChooseFont;
    BOOL chosen = choose(&cf);
    if (back.brush)
        DeleteObject(back.brush);
    if (!chosen)
        return FALSE;
    if (colour)
        *colour = cf.rgbColors;
    return TRUE;
}

void repaint(ColourDialogs *d)
{
    if (!d->mainWindow)
        return;
    InvalidateRect(d->mainWindow, nullptr, TRUE);
    UpdateWindow(d->mainWindow);
}

// The screen font in use becomes the entry's FONT.
void write_font(ColourDialogs *d)
{
    d->block->screenFont = d->tty->screen_logfont;
    settings_save_font(d->block);
}

} // namespace

int colours_choose_screen_font(ColourDialogs *d, HWND owner, void (*resetScreen)(HWND))
{
    // Chosen into a copy so that a cancelled chooser leaves everything alone.
    LOGFONT font = d->tty->screen_logfont;
    font.lfUnderline = 0;
    COLORREF colour = d->tty->palette[PALETTE_FOREGROUND];
    if (!run_chooser(d, owner, &font, CF_EFFECTS, &colour))
        return 0;
    d->tty->screen_logfont = font;
    d->tty->palette[PALETTE_FOREGROUND] = colour;
    d->block->fg = colour;
    colours_build_linedraw_fonts(d->mainWindow, d->tty, d->tty->emulator_state, d->block, 1, resetScreen);
    d->block->screenFont = d->tty->screen_logfont;
    settings_save_entry(d->block);
    repaint(d);
    write_font(d);
    return 1;
}

int colours_choose_font_preset(ColourDialogs *d, HWND owner, int preset)
{
    LPCSTR key = colours_preset_key(preset);
    if (!key)
        return 0;
    // A copy: the fonts in use stay in step with their description.
    LOGFONT font = d->tty->screen_logfont;
    if (!run_chooser(d, owner, &font, 0, nullptr))
        return 0;
    char text[FONT_TEXT_MAX];
    if (!settings_format_font(&font, text, sizeof text))
        return 0;
    return settings_write(d->block, SETTINGS_TERM_SECTION, key, text, d->block->settingsFile) ? 1 : 0;
}

int colours_use_font_preset(ColourDialogs *d, int preset, void (*resetScreen)(HWND))
{
    LPCSTR key = colours_preset_key(preset);
    if (!key || !settings_key_present(SETTINGS_TERM_SECTION, key, d->block->settingsFile))
        return 0;
    char text[FONT_TEXT_MAX];
    settings_read_string(SETTINGS_TERM_SECTION, key, "", text, sizeof text, d->block->settingsFile);
    HDC dc = GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(nullptr, dc);
    // An unreadable preset gives the built-in fonts, and the caller tells.
    if (!colours_parse_font_text(d->tty, d->block, text, dpi))
        d->block->fontTextBad = 1;
    d->tty->font_height_setting = (SHORT)d->tty->screen_logfont.lfHeight;
    colours_build_linedraw_fonts(d->mainWindow, d->tty, d->tty->emulator_state, d->block, 1, resetScreen);
    repaint(d);
    write_font(d);
    return 1;
}

int colours_choose_font_132(ColourDialogs *d, HWND owner)
{
    LOGFONT font = d->tty->logfont_132;
    if (!run_chooser(d, owner, &font, 0, nullptr))
        return 0;
    char text[FONT_TEXT_MAX];
    if (!settings_format_font(&font, text, sizeof text))
        return 0;
    if (!settings_write(d->block, d->block->currentEntry, "FONT132", text, d->block->settingsFile))
        return 0;
    d->tty->logfont_132 = font;
    d->block->font132 = font;
    d->block->font132Given = 1;
    return 1;
}
