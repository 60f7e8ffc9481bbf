// The colour dialog, the ANSI colour dialog and the colour chooser.
#include <cstdio>
#include <cstring>

#include "colours.h"
#include "directory/settings.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const char kLabelsSection[] = "Labels";

// Radio buttons of the colour dialog and the slot each selects.
struct Radio {
    int control, slot;
};
const Radio kRadios[] = {
    {960, PALETTE_REVERSE_FG}, {971, PALETTE_REVERSE_BG}, {961, 9},  {962, 10},
    {963, 11},                 {964, 12},                 {965, 13}, {966, 14},
    {967, 15},                 {968, PALETTE_LINEDRAW_FG}, {972, PALETTE_BACKGROUND},
    {978, PALETTE_LINEDRAW_BG},
};
const int kColourDialogClosedForAnsi = IDC_COLOUR_ANSI;
const int kAnsiDialogReopen = IDC_ANSI_SETS;

ColourDialogs *record(HWND dlg) { return (ColourDialogs *)GetWindowLong(dlg, DWL_USER); }

// A brush slot of the record refilled with a colour; the old brush goes.
HBRUSH refill(HBRUSH *slot, COLORREF colour)
{
    if (*slot)
        DeleteObject((HGDIOBJ)*slot);
    *slot = CreateSolidBrush(colour);
    return *slot;
}

void drop_brush(HBRUSH *slot)
{
    if (*slot)
        DeleteObject((HGDIOBJ)*slot);
    *slot = nullptr;
}

void save_entry(ColourDialogs *d)
{
    colours_store_entry_colours(d->block, d->tty);
    settings_save_entry(d->block);
}

// The pair the sample list is drawn in for the selected slot.
void sample_pair(const ColourDialogs *d, int selectedControl, COLORREF *fg, COLORREF *bg)
{
    const TtyInfo *t = d->tty;
    switch (selectedControl) {
    case 960:
    case 971:
        *fg = t->palette[PALETTE_REVERSE_FG];
        *bg = t->palette[PALETTE_REVERSE_BG];
        return;
    case 968:
    case 978:
        *fg = t->linedraw_fg;
        *bg = t->linedraw_bg;
        return;
    case IDC_COLOUR_NORMAL:
        *fg = t->palette[PALETTE_FOREGROUND];
        *bg = t->palette[PALETTE_BACKGROUND];
        return;
    default:
        *fg = t->palette[colours_radio_slot(selectedControl)];
        *bg = t->palette[PALETTE_BACKGROUND];
        return;
    }
}

int selected_control(HWND dlg)
{
    for (const Radio &r : kRadios)
        if (IsDlgButtonChecked(dlg, r.control))
            return r.control;
    return IDC_COLOUR_NORMAL;
}

void fill_sample(HWND list)
{
    char line[SAMPLE_LAST_CHAR - SAMPLE_FIRST_CHAR + 2];
    int n = 0;
    for (int c = SAMPLE_FIRST_CHAR; c <= SAMPLE_LAST_CHAR; c++)
        line[n++] = (char)c;
    line[n] = 0;
    for (int i = 0; i < SAMPLE_LINES; i++)
        SendMessage(list, LB_ADDSTRING, 0, (LPARAM)line);
}

void set_override(ColourDialogs *d, HWND dlg, int control)
{
    int on = IsDlgButtonChecked(dlg, control) ? 1 : 0;
    if (control == IDC_COLOUR_BOLD_OVERRIDE)
        d->block->boldOverride = on;
    else if (control == IDC_COLOUR_LINE_OVERRIDE)
        d->block->lineOverride = on;
    else
        d->block->colourOverride = on;
    save_entry(d);
}

COLORREF swatch_colour(const ColourDialogs *d, int ansi) { return d->tty->palette[colours_ansi_palette_index(ansi)]; }

bool white_text(int ansi) { return ansi == 0 || ansi == 1 || ansi == 8 || ansi == 9; }

void activate_swatch(ColourDialogs *d, HWND dlg, int ansi)
{
    HWND old = GetDlgItem(dlg, IDC_ANSI_SWATCH_FIRST + d->activeSwatch);
    if (old)
        SendMessage(old, LB_RESETCONTENT, 0, 0);
    d->activeSwatch = ansi;
    HWND now = GetDlgItem(dlg, IDC_ANSI_SWATCH_FIRST + ansi);
    if (now) {
        SendMessage(now, LB_RESETCONTENT, 0, 0);
        SendMessage(now, LB_ADDSTRING, 0, (LPARAM)ANSI_ACTIVE_TEXT);
    }
}

void load_labels(const ColourDialogs *d, HWND dlg)
{
    char key[8], text[SETTINGS_TEXT_MAX];
    for (int i = 0; i < IDC_ANSI_LABELS; i++) {
        snprintf(key, sizeof key, "CL%.1d", i);
        // A missing label keeps the template's text rather than going blank.
        if (!settings_key_present(kLabelsSection, key, d->block->colourFile))
            continue;
        settings_read_string(kLabelsSection, key, "", text, sizeof text, d->block->colourFile);
        SetDlgItemText(dlg, IDC_ANSI_LABEL_FIRST + i, text);
    }
}

void ansi_colour_set(ColourDialogs *d, HWND dlg)
{
    char name[SETTINGS_TEXT_MAX];
    if (!d->chooseColourSet || !d->chooseColourSet(dlg, d->language, name, sizeof name) || !name[0])
        return;
    snprintf(d->block->colorName, sizeof d->block->colorName, "%s", name);
    colours_read_ansi(d->tty, d->block->colorName, d->block->colourFile);
    save_entry(d);
    if (d->mainWindow) {
        InvalidateRect(d->mainWindow, nullptr, TRUE);
        UpdateWindow(d->mainWindow);
    }
    EndDialog(dlg, kAnsiDialogReopen);
}

BOOL colour_command(ColourDialogs *d, HWND dlg, int id, int code)
{
    if (colours_radio_slot(id) >= 0 && code == BN_CLICKED) {
        d->selected = colours_radio_slot(id);
        InvalidateRect(GetDlgItem(dlg, IDC_COLOUR_SAMPLE), nullptr, TRUE);
        return TRUE;
    }
    switch (id) {
    case IDC_COLOUR_CHOOSE:
        colours_choose_colour(d, dlg, d->selected, 0);
        InvalidateRect(GetDlgItem(dlg, IDC_COLOUR_SAMPLE), nullptr, TRUE);
        return TRUE;
    case IDC_COLOUR_BOLD_OVERRIDE:
    case IDC_COLOUR_LINE_OVERRIDE:
    case IDC_COLOUR_COLOUR_OVERRIDE:
        set_override(d, dlg, id);
        return TRUE;
    case IDC_COLOUR_ANSI:
        EndDialog(dlg, kColourDialogClosedForAnsi);
        return TRUE;
    case IDOK:
    case IDCANCEL:
        EndDialog(dlg, id);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL ansi_command(ColourDialogs *d, HWND dlg, int id, int code)
{
    if (id >= IDC_ANSI_SWATCH_FIRST && id < IDC_ANSI_SWATCH_FIRST + ANSI_COLOURS) {
        if (code == LBN_SETFOCUS || code == LBN_SELCHANGE || code == LBN_DBLCLK)
            activate_swatch(d, dlg, id - IDC_ANSI_SWATCH_FIRST);
        return TRUE;
    }
    switch (id) {
    case IDC_COLOUR_CHOOSE:
        colours_choose_colour(d, dlg, d->activeSwatch, 1);
        InvalidateRect(dlg, nullptr, TRUE);
        return TRUE;
    case IDC_ANSI_SETS:
        ansi_colour_set(d, dlg);
        return TRUE;
    case IDOK:
        if (d->block->colorType && d->block->colorName[0])
            colours_write_ansi(d->block, d->tty, d->block->colorName, d->block->colourFile);
        EndDialog(dlg, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int colours_radio_slot(int control)
{
    for (const Radio &r : kRadios)
        if (r.control == control)
            return r.slot;
    return -1;
}

int colours_choose_colour(ColourDialogs *d, HWND owner, int index, int mapped)
{
    int target = colours_target_index(d->block, index, mapped);
    COLORREF *slot = colours_slot(d->tty, target);
    if (!slot)
        return 0;
    for (int j = 0; j < ANSI_COLOURS; j++)
        d->custom[j] = d->tty->palette[colours_ansi_palette_index(j)];
    CHOOSECOLOR cc;
    std::memset(&cc, 0, sizeof cc);
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    cc.rgbResult = *slot;
    cc.lpCustColors = d->custom;
    cc.Flags = CC_RGBINIT;
    BOOL (*choose)(CHOOSECOLOR *) = d->chooseColour ? d->chooseColour : ChooseColor;
    if (!choose(&cc))
        return 0;
    *slot = cc.rgbResult;
    if (d->mainWindow)
        InvalidateRect(d->mainWindow, nullptr, TRUE);
    save_entry(d);
    return 1;
}

BOOL CALLBACK COLORDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ColourDialogs *d = record(dlg);
    switch (msg) {
    case WM_INITDIALOG:
        d = (ColourDialogs *)lParam;
        SetWindowLong(dlg, DWL_USER, (LONG_PTR)d);
        fill_sample(GetDlgItem(dlg, IDC_COLOUR_SAMPLE));
        CheckRadioButton(dlg, 960, 978, IDC_COLOUR_NORMAL);
        CheckDlgButton(dlg, IDC_COLOUR_BOLD_OVERRIDE, d->block->boldOverride ? 1 : 0);
        CheckDlgButton(dlg, IDC_COLOUR_LINE_OVERRIDE, d->block->lineOverride ? 1 : 0);
        CheckDlgButton(dlg, IDC_COLOUR_COLOUR_OVERRIDE, d->block->colourOverride ? 1 : 0);
        d->selected = PALETTE_BACKGROUND;
        return TRUE;
    case WM_CTLCOLOR:
        // Win16: lParam carries the control's window in its low word.
        if (d && GetDlgCtrlID(LayerWindowFromWord(LOWORD(lParam))) == IDC_COLOUR_SAMPLE) {
            COLORREF fg, bg;
            sample_pair(d, selected_control(dlg), &fg, &bg);
            SetTextColor((HDC)wParam, fg);
            SetBkColor((HDC)wParam, bg);
            return (BOOL)(UINT_PTR)refill(&d->sampleBrush, bg);
        }
        return FALSE;
    case WM_COMMAND:
        return d ? colour_command(d, dlg, (int)wParam, HIWORD(lParam)) : FALSE;
    case WM_DESTROY:
        if (d)
            drop_brush(&d->sampleBrush);
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL CALLBACK ANSIDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ColourDialogs *d = record(dlg);
    switch (msg) {
    case WM_INITDIALOG:
        d = (ColourDialogs *)lParam;
        SetWindowLong(dlg, DWL_USER, (LONG_PTR)d);
        if (d->block->colorType)
            load_labels(d, dlg);
        else
            EnableWindow(GetDlgItem(dlg, IDC_ANSI_SETS), FALSE);
        if (d->activeSwatch < 0 || d->activeSwatch >= ANSI_COLOURS)
            d->activeSwatch = 0;
        activate_swatch(d, dlg, d->activeSwatch);
        return TRUE;
    case WM_CTLCOLOR: {
        HWND ctl = LayerWindowFromWord(LOWORD(lParam));
        int id = ctl ? GetDlgCtrlID(ctl) : 0;
        if (!d || id < IDC_ANSI_SWATCH_FIRST || id >= IDC_ANSI_SWATCH_FIRST + ANSI_COLOURS)
            return FALSE;
        int ansi = id - IDC_ANSI_SWATCH_FIRST;
        COLORREF colour = swatch_colour(d, ansi);
        SetTextColor((HDC)wParam, white_text(ansi) ? kWhite : kBlack);
        SetBkColor((HDC)wParam, colour);
        // Each swatch keeps its own brush, so that repainting one does not
        // free the brush another is still filled with.
        return (BOOL)(UINT_PTR)refill(&d->swatchBrush[ansi], colour);
    }
    case WM_COMMAND:
        return d ? ansi_command(d, dlg, (int)wParam, HIWORD(lParam)) : FALSE;
    case WM_DESTROY:
        for (int i = 0; d && i < ANSI_COLOURS; i++)
            drop_brush(&d->swatchBrush[i]);
        return FALSE;
    default:
        return FALSE;
    }
}

int colours_ansi_command(ColourDialogs *d, HWND owner)
{
    int result;
    do
        result = DialogBoxParam(d->language, "ANSICOLOR", owner, (DLGPROC)ANSIDLGPROC, (LPARAM)d);
    while (result == kAnsiDialogReopen);
    return result;
}

int colours_colour_command(ColourDialogs *d, HWND owner)
{
    int result;
    if (d->block->colorType) {
        result = colours_ansi_command(d, owner);
    } else {
        result = DialogBoxParam(d->language, "Colors", owner, (DLGPROC)COLORDLGPROC, (LPARAM)d);
        if (result == kColourDialogClosedForAnsi)
            result = colours_ansi_command(d, owner);
    }
    save_entry(d);
    return result;
}
