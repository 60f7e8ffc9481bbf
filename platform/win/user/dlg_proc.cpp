// The dialog class "#32770" and DefDlgProc: the dialog procedure first, then
// the defaults: default button, focus kept across activation, WM_CLOSE as
// Cancel, WM_NEXTDLGCTL.
#include "dlg_internal.h"
#include "userstate.h"

namespace {

const char DIALOG_CLASS[] = "#32770";

// Messages whose answer is the dialog procedure's own return value rather
// than DWL_MSGRESULT (documented for DialogProc).
bool answers_directly(UINT msg)
{
    switch (msg) {
    case WM_CTLCOLOR:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG: return true;
    default: return false;
    }
}

bool push_button(UINT code) { return code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON); }

void set_button_style(HWND b, DWORD style)
{
    SendMessage(b, BM_SETSTYLE, WPARAM(style), TRUE);
}

void close_as_cancel(HWND dlg)
{
    HWND cancel = GetDlgItem(dlg, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return;
    }
    PostMessage(dlg, WM_COMMAND, IDCANCEL, MAKELPARAM(LOWORD(cancel), BN_CLICKED));
}

void set_default_id(HWND dlg, Dialog *d, WORD id)
{
    d->def_id = id;
    dlg_fix_default_look(dlg);
}

LRESULT dialog_defaults(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    Dialog *d = dlg_get(dlg);
    switch (msg) {
    case DM_GETDEFID:
        if (d && d->def_id)
            return MAKELONG(d->def_id, DC_HASDEFID);
        return 0;
    case DM_SETDEFID:
        if (d)
            set_default_id(dlg, d, WORD(wp));
        return TRUE;
    case WM_NEXTDLGCTL: {
        HWND target = LOWORD(lp) ? (HWND)wp : GetNextDlgTabItem(dlg, GetFocus(), wp != 0);
        if (target && IsChild(dlg, target))
            dlg_set_focus(dlg, target);
        return 0;
    }
    case WM_CLOSE:
        if (d)
            close_as_cancel(dlg);
        else
            DefWindowProc(dlg, msg, wp, lp);
        return 0;
    case WM_ACTIVATE:
        if (!d)
            break;
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (f && IsChild(dlg, f))
                d->saved_focus = f;
        } else {
            HWND target = (d->saved_focus && IsWindow(d->saved_focus) && IsChild(dlg, d->saved_focus))
                              ? d->saved_focus
                              : dlg_first_focus(dlg);
            if (target)
                dlg_set_focus(dlg, target);
            else
                SetFocus(dlg);
        }
        return 0;
    case WM_SETFOCUS:
        if (d) {
            HWND target = d->saved_focus && IsWindow(d->saved_focus) ? d->saved_focus : dlg_first_focus(dlg);
            if (target && IsChild(dlg, target))
                dlg_set_focus(dlg, target);
            return 0;
        }
        break;
    case WM_GETFONT: return d ? (LRESULT)d->font : 0;
    case WM_NCDESTROY:
        if (d) {
            if (d->own_font)
                DeleteObject(d->font);
            dialog_registry().dialogs.erase(dlg);
        }
        break;
    default: break;
    }
    return DefWindowProc(dlg, msg, wp, lp);
}

} // namespace

DialogRegistry &dialog_registry()
{
    static DialogRegistry registry;
    return registry;
}

Dialog *dlg_get(HWND hwnd)
{
    auto &all = dialog_registry().dialogs;
    auto it = all.find(hwnd);
    return it == all.end() ? nullptr : &it->second;
}

LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!IsWindow(dlg))
        return 0;
    DLGPROC proc = (DLGPROC)GetWindowLong(dlg, DWL_DLGPROC);
    if (proc) {
        SetWindowLong(dlg, DWL_MSGRESULT, 0);
        BOOL handled = proc(dlg, msg, wp, lp);
        if (!IsWindow(dlg))
            return handled;
        if (handled)
            return answers_directly(msg) ? LRESULT(handled) : GetWindowLong(dlg, DWL_MSGRESULT);
        if (msg == WM_INITDIALOG)
            return FALSE;
    }
    return dialog_defaults(dlg, msg, wp, lp);
}

void dlg_register_class()
{
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = DIALOG_CLASS;
    RegisterClass(&wc);
}

UINT dlg_code(HWND ctl, const MSG *msg)
{
    return UINT(SendMessage(ctl, WM_GETDLGCODE, msg ? msg->wParam : 0, (LPARAM)msg));
}

int dlg_default_id(HWND dlg)
{
    LRESULT r = SendMessage(dlg, DM_GETDEFID, 0, 0);
    return HIWORD(r) == DC_HASDEFID ? int(LOWORD(r)) : IDOK;
}

void dlg_fix_default_look(HWND dlg)
{
    HWND focus = GetFocus();
    HWND target = nullptr;
    if (focus && IsChild(dlg, focus) && push_button(dlg_code(focus, nullptr)))
        target = focus;
    else if (Dialog *d = dlg_get(dlg); d && d->def_id)
        target = GetDlgItem(dlg, d->def_id);
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        UINT code = dlg_code(c, nullptr);
        if (c != target && (code & DLGC_DEFPUSHBUTTON))
            set_button_style(c, BS_PUSHBUTTON);
    }
    if (target && (dlg_code(target, nullptr) & DLGC_UNDEFPUSHBUTTON))
        set_button_style(target, BS_DEFPUSHBUTTON);
}

void dlg_set_focus(HWND dlg, HWND ctl)
{
    if (!ctl || !IsWindow(ctl))
        return;
    if (dlg_code(ctl, nullptr) & DLGC_HASSETSEL)
        SendMessage(ctl, EM_SETSEL, 0, MAKELPARAM(0, -1));
    SetFocus(ctl);
    if (Dialog *d = dlg_get(dlg); d && GetFocus() == ctl)
        d->saved_focus = ctl; // kept even when disabling the dialog takes the focus away
    if (IsWindow(dlg))
        dlg_fix_default_look(dlg);
}

void dlg_send_command(HWND dlg, int id)
{
    HWND ctl = GetDlgItem(dlg, id);
    if (ctl && !IsWindowEnabled(ctl)) {
        MessageBeep(0);
        return;
    }
    SendMessage(dlg, WM_COMMAND, WPARAM(id), MAKELPARAM(LOWORD(ctl), BN_CLICKED));
}
