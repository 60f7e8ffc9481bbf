// ChooseColor: the 48 basic colours, the caller's 16 custom colours, and
// the part that mixes a colour by hue, saturation and luminosity or by
// red, green and blue (open from the start with CC_FULLOPEN, else opened by
// "Define Custom Colors").
#include "commdlg_color_internal.h"
#include "commdlg_internal.h"

#include "win/colordlg.h"
#include "win/dlgs.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Six rows of eight: light, full, mid, dark and deep shades of eight hues,
// then greys. The sixteen colours of the terminal's palette are among them.
const COLORREF kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 192, 128), RGB(255, 255, 128), RGB(128, 255, 128),
    RGB(128, 255, 255), RGB(128, 128, 255), RGB(192, 128, 255), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 128, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),
    RGB(0, 255, 255),   RGB(0, 0, 255),     RGB(128, 0, 255),   RGB(255, 0, 255),
    RGB(192, 0, 0),     RGB(192, 96, 0),    RGB(192, 192, 0),   RGB(0, 192, 0),
    RGB(0, 192, 192),   RGB(0, 0, 192),     RGB(96, 0, 192),    RGB(192, 0, 192),
    RGB(128, 0, 0),     RGB(128, 64, 0),    RGB(128, 128, 0),   RGB(0, 128, 0),
    RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(64, 0, 128),    RGB(128, 0, 128),
    RGB(64, 0, 0),      RGB(64, 32, 0),     RGB(64, 64, 0),     RGB(0, 64, 0),
    RGB(0, 64, 64),     RGB(0, 0, 64),      RGB(32, 0, 64),     RGB(64, 0, 64),
    RGB(0, 0, 0),       RGB(48, 48, 48),    RGB(96, 96, 96),    RGB(128, 128, 128),
    RGB(160, 160, 160), RGB(192, 192, 192), RGB(224, 224, 224), RGB(255, 255, 255),
};

// The controls of the mixing part, usable only while it is open.
const int kMixIds[] = {COLOR_RAINBOW,    COLOR_LUMSCROLL, COLOR_CURRENT,  COLOR_SOLID_LEFT, COLOR_HUEACCEL,
                       COLOR_SATACCEL,   COLOR_LUMACCEL,  COLOR_REDACCEL, COLOR_GREENACCEL, COLOR_BLUEACCEL,
                       COLOR_HUE,        COLOR_SAT,       COLOR_LUM,      COLOR_RED,        COLOR_GREEN,
                       COLOR_BLUE,       COLOR_ADD};

struct ColorDialog {
    CHOOSECOLOR *cc = nullptr;
    COLORREF basic[48];
    COLORREF custom[16];
    COLORREF current = 0;
    Hls hls{};
    int slot = 0;          // the custom box "Add to Custom Colors" fills
    bool updating = false; // the dialog itself is writing the edits
    bool open = false;     // the mixing part shows
};

ColorDialog *data_of(HWND dlg) { return static_cast<ColorDialog *>(cd_data(dlg)); }

// Shows the colour everywhere but in the edit the user is typing in. The
// hue and saturation of a grey or black are the user's, not the colour's.
void show_colour(HWND dlg, ColorDialog *d, int typing)
{
    d->updating = true;
    const int values[] = {d->hls.h, d->hls.s, d->hls.l, GetRValue(d->current), GetGValue(d->current),
                          GetBValue(d->current)};
    const int ids[] = {COLOR_HUE, COLOR_SAT, COLOR_LUM, COLOR_RED, COLOR_GREEN, COLOR_BLUE};
    for (int i = 0; i < 6; ++i)
        if (ids[i] != typing && GetDlgItem(dlg, ids[i]))
            SetDlgItemInt(dlg, ids[i], UINT(values[i]), FALSE);
    SendDlgItemMessage(dlg, COLOR_RAINBOW, CCM_SETPOS, WPARAM(d->hls.h), d->hls.s);
    SendDlgItemMessage(dlg, COLOR_LUMSCROLL, CCM_SETBASE, WPARAM(d->hls.h), d->hls.s);
    SendDlgItemMessage(dlg, COLOR_LUMSCROLL, CCM_SETPOS, 0, d->hls.l);
    SendDlgItemMessage(dlg, COLOR_CURRENT, CCM_SETCOLOR, 0, LPARAM(d->current));
    d->updating = false;
}

void set_rgb(HWND dlg, ColorDialog *d, COLORREF c, int typing)
{
    d->current = c & 0xFFFFFF;
    d->hls = color_to_hls(d->current);
    show_colour(dlg, d, typing);
}

void set_hls(HWND dlg, ColorDialog *d, Hls v, int typing)
{
    d->hls = v;
    d->current = color_from_hls(v);
    show_colour(dlg, d, typing);
}

void select_matching(HWND dlg, ColorDialog *d)
{
    int basic = -1, custom = -1;
    for (int i = 0; i < 48 && basic < 0; ++i)
        if (d->basic[i] == d->current)
            basic = i;
    for (int i = 0; i < 16 && basic < 0 && custom < 0; ++i)
        if (d->custom[i] == d->current)
            custom = i;
    SendDlgItemMessage(dlg, COLOR_BOX1, CBX_SETSEL, WPARAM(basic), 0);
    SendDlgItemMessage(dlg, COLOR_CUSTOM1, CBX_SETSEL, WPARAM(custom), 0);
    if (custom >= 0)
        d->slot = custom;
}

int dialog_width_to(HWND dlg, int id)
{
    HWND h = GetDlgItem(dlg, id);
    RECT ctl, win;
    GetWindowRect(h, &ctl);
    GetWindowRect(dlg, &win);
    RECT margin = {0, 0, 4, 0};
    MapDialogRect(dlg, &margin);
    RECT client;
    GetClientRect(dlg, &client);
    POINT origin = {0, 0};
    ClientToScreen(dlg, &origin);
    int frame_right = (win.right - win.left) - (origin.x - win.left) - client.right;
    return ctl.right - win.left + margin.right + frame_right;
}

void set_open(HWND dlg, ColorDialog *d, bool open)
{
    d->open = open;
    for (int id : kMixIds)
        if (HWND h = GetDlgItem(dlg, id))
            EnableWindow(h, open);
    // The layer's template narrows to the left part while closed; a
    // caller's template keeps the size it was given.
    if (!GetDlgItem(dlg, COLOR_BOX1) || !GetDlgItem(dlg, COLOR_RAINBOW))
        return;
    RECT win;
    GetWindowRect(dlg, &win);
    int width = open ? dialog_width_to(dlg, COLOR_LUMSCROLL) : dialog_width_to(dlg, COLOR_BOX1);
    SetWindowPos(dlg, nullptr, 0, 0, width, win.bottom - win.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void init(HWND dlg, ColorDialog *d)
{
    CHOOSECOLOR *cc = d->cc;
    color_register_classes();
    memcpy(d->basic, kBasic, sizeof d->basic);
    memcpy(d->custom, cc->lpCustColors, sizeof d->custom);
    SendDlgItemMessage(dlg, COLOR_BOX1, CBX_SETCOLORS, 0, (LPARAM)d->basic);
    SendDlgItemMessage(dlg, COLOR_CUSTOM1, CBX_SETCOLORS, 0, (LPARAM)d->custom);
    for (int id : {COLOR_HUE, COLOR_SAT, COLOR_LUM, COLOR_RED, COLOR_GREEN, COLOR_BLUE})
        SendDlgItemMessage(dlg, id, EM_LIMITTEXT, 3, 0);
    set_rgb(dlg, d, (cc->Flags & CC_RGBINIT) ? cc->rgbResult : RGB(0, 0, 0), 0);
    select_matching(dlg, d);
    if (HWND mix = GetDlgItem(dlg, COLOR_MIX))
        EnableWindow(mix, !(cc->Flags & (CC_FULLOPEN | CC_PREVENTFULLOPEN)));
    if (!(cc->Flags & CC_SHOWHELP))
        if (HWND h = GetDlgItem(dlg, pshHelp))
            ShowWindow(h, SW_HIDE);
    set_open(dlg, d, (cc->Flags & CC_FULLOPEN) && !(cc->Flags & CC_PREVENTFULLOPEN));
}

// A mixed colour is no longer the box it may have started from.
void leave_boxes(HWND dlg)
{
    SendDlgItemMessage(dlg, COLOR_BOX1, CBX_SETSEL, WPARAM(-1), 0);
    SendDlgItemMessage(dlg, COLOR_CUSTOM1, CBX_SETSEL, WPARAM(-1), 0);
}

// A value typed into one of the six edits; the others follow it.
void typed(HWND dlg, ColorDialog *d, int id)
{
    BOOL ok = FALSE;
    int v = int(GetDlgItemInt(dlg, id, &ok, FALSE));
    if (!ok)
        return;
    int top = (id == COLOR_HUE) ? kHlsMax - 1 : (id <= COLOR_LUM ? kHlsMax : 255);
    if (v > top)
        v = top;
    leave_boxes(dlg);
    Hls h = d->hls;
    COLORREF c = d->current;
    switch (id) {
    case COLOR_HUE: h.h = v; set_hls(dlg, d, h, id); break;
    case COLOR_SAT: h.s = v; set_hls(dlg, d, h, id); break;
    case COLOR_LUM: h.l = v; set_hls(dlg, d, h, id); break;
    case COLOR_RED: set_rgb(dlg, d, RGB(v, GetGValue(c), GetBValue(c)), id); break;
    case COLOR_GREEN: set_rgb(dlg, d, RGB(GetRValue(c), v, GetBValue(c)), id); break;
    case COLOR_BLUE: set_rgb(dlg, d, RGB(GetRValue(c), GetGValue(c), v), id); break;
    default: break;
    }
}

bool finish(HWND dlg, ColorDialog *d, int result)
{
    CHOOSECOLOR *cc = d->cc;
    if (result == IDOK) {
        cc->rgbResult = d->current;
        // A hook may refuse the colour: it answers COLOROKSTRING non-zero.
        if (cd_call_hook(dlg, cd_messages().colorok, 0, (LPARAM)cc))
            return false;
    }
    // The custom colours are the user's collection: kept on cancel too.
    memcpy(cc->lpCustColors, d->custom, sizeof d->custom);
    EndDialog(dlg, result);
    return true;
}

BOOL on_command(HWND dlg, ColorDialog *d, WPARAM wp, LPARAM lp)
{
    int id = LOWORD(wp), code = HIWORD(lp);
    switch (id) {
    case IDOK:
    case IDCANCEL:
        finish(dlg, d, id);
        return TRUE;
    case pshHelp:
        SendMessage(d->cc->hwndOwner, cd_messages().help, (WPARAM)dlg, (LPARAM)d->cc);
        return TRUE;
    case COLOR_MIX:
        set_open(dlg, d, true);
        EnableWindow(GetDlgItem(dlg, COLOR_MIX), FALSE);
        SetFocus(GetDlgItem(dlg, COLOR_HUE));
        return TRUE;
    case COLOR_BOX1:
    case COLOR_CUSTOM1: {
        if (code != CCN_SELECT)
            return FALSE;
        int sel = int(SendDlgItemMessage(dlg, id, CBX_GETSEL, 0, 0));
        if (sel < 0)
            return TRUE;
        SendDlgItemMessage(dlg, id == COLOR_BOX1 ? COLOR_CUSTOM1 : COLOR_BOX1, CBX_SETSEL, WPARAM(-1), 0);
        if (id == COLOR_CUSTOM1)
            d->slot = sel;
        set_rgb(dlg, d, id == COLOR_BOX1 ? d->basic[sel] : d->custom[sel], 0);
        return TRUE;
    }
    case COLOR_RAINBOW:
    case COLOR_LUMSCROLL: {
        if (code != CCN_SELECT)
            return FALSE;
        Hls h = d->hls;
        if (id == COLOR_RAINBOW) {
            h.h = int(SendDlgItemMessage(dlg, id, CCM_GETX, 0, 0));
            h.s = int(SendDlgItemMessage(dlg, id, CCM_GETY, 0, 0));
        } else {
            h.l = int(SendDlgItemMessage(dlg, id, CCM_GETY, 0, 0));
        }
        leave_boxes(dlg);
        set_hls(dlg, d, h, 0);
        return TRUE;
    }
    case COLOR_HUE:
    case COLOR_SAT:
    case COLOR_LUM:
    case COLOR_RED:
    case COLOR_GREEN:
    case COLOR_BLUE:
        if (code == EN_CHANGE && !d->updating)
            typed(dlg, d, id);
        else if (code == EN_KILLFOCUS)
            show_colour(dlg, d, 0); // the edit shows the value it stands for
        return TRUE;
    case COLOR_ADD:
        d->custom[d->slot] = d->current;
        SendDlgItemMessage(dlg, COLOR_CUSTOM1, CBX_SETSEL, WPARAM(d->slot), 0);
        d->slot = (d->slot + 1) % 16;
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CALLBACK color_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    ColorDialog *d = data_of(dlg);
    if (!d)
        return FALSE;
    if (msg == cd_messages().setrgb) {
        // A hook sets the colour.
        set_rgb(dlg, d, COLORREF(lp), 0);
        select_matching(dlg, d);
        return TRUE;
    }
    switch (msg) {
    case WM_INITDIALOG:
        init(dlg, d);
        return TRUE;
    case WM_COMMAND:
        return on_command(dlg, d, wp, lp);
    default:
        return FALSE;
    }
}

} // namespace

BOOL ChooseColor(CHOOSECOLOR *cc)
{
    cd_set_error(0);
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLOR)) {
        cd_set_error(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (!cc->lpCustColors) {
        cd_set_error(CDERR_INITIALIZATION);
        return FALSE;
    }
    if (!cd_check_template_and_hook(cc->Flags & CC_ENABLETEMPLATEHANDLE, cc->Flags & CC_ENABLEHOOK,
                                    reinterpret_cast<const void *>(cc->lpfnHook)))
        return FALSE;
    color_register_classes(); // before the template's controls are made
    ColorDialog d;
    d.cc = cc;
    CommonDialogSpec spec;
    spec.owner = cc->hwndOwner;
    spec.caller_template = (cc->Flags & CC_ENABLETEMPLATE) != 0;
    // Windows declares this member a window handle; it names the module.
    spec.caller_module = (HINSTANCE)cc->hInstance;
    spec.caller_template_name = cc->lpTemplateName;
    spec.layer_template = "CHOOSECOLOR";
    spec.hook = (cc->Flags & CC_ENABLEHOOK) ? cc->lpfnHook : nullptr;
    spec.proc = color_proc;
    spec.data = &d;
    spec.hook_param = (LPARAM)cc;
    return cd_run_modal(spec) == IDOK;
}
