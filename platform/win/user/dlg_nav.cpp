// The keyboard interface of dialogs: IsDialogMessage with Tab, the arrows,
// Enter, Escape and the underlined letters; the tab and group walks.
#include "dlg_internal.h"
#include "userstate.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

std::vector<HWND> controls_of(HWND dlg)
{
    std::vector<HWND> out;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        out.push_back(c);
    return out;
}

DWORD style_of(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }

// By the control's own styles: a dialog that is not shown yet still has its
// tab order.
bool usable(HWND h)
{
    DWORD style = style_of(h);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The direct child of the dialog that holds h (a combo box's edit is inside
// its combo box).
HWND dialog_child_of(HWND dlg, HWND h)
{
    while (h && GetParent(h) != dlg)
        h = GetParent(h);
    return h;
}

int index_of(const std::vector<HWND> &v, HWND h)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == h)
            return int(i);
    return -1;
}

char mnemonic_of(HWND ctl)
{
    char text[256];
    GetWindowText(ctl, text, sizeof text);
    for (const char *p = text; (p = strchr(p, '&')) != nullptr; p += 2) {
        if (p[1] != '&')
            return p[1] ? char(toupper(BYTE(p[1]))) : 0;
    }
    return 0;
}

bool is_static_text(HWND ctl, UINT code)
{
    return (code & DLGC_STATIC) && !(style_of(ctl) & SS_NOPREFIX);
}

bool is_auto_radio(HWND ctl) { return (style_of(ctl) & BS_TYPEMASK) == BS_AUTORADIOBUTTON; }

// A click on a button as the user's mouse would give it, so the button's own
// logic (auto check boxes, radio groups) runs.
void click_button(HWND b)
{
    RECT r;
    GetClientRect(b, &r);
    LPARAM at = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
    SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, at);
    if (IsWindow(b))
        SendMessage(b, WM_LBUTTONUP, 0, at);
}

// The control an underlined letter names, starting after the focus so that
// pressing the letter again goes on to the next one with it.
bool do_mnemonic(HWND dlg, char letter)
{
    letter = char(toupper(BYTE(letter)));
    std::vector<HWND> all = controls_of(dlg);
    int start = index_of(all, dialog_child_of(dlg, GetFocus()));
    int n = int(all.size());
    for (int k = 1; k <= n; ++k) {
        HWND c = all[size_t((start + k + n) % n)];
        if (!(style_of(c) & WS_VISIBLE) || mnemonic_of(c) != letter)
            continue;
        UINT code = dlg_code(c, nullptr);
        if (is_static_text(c, code)) {
            // A label names the control after it.
            HWND next = GetNextDlgTabItem(dlg, c, FALSE);
            if (next && next != c)
                dlg_set_focus(dlg, next);
            return true;
        }
        if (!IsWindowEnabled(c))
            continue;
        if (code & DLGC_BUTTON || code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                dlg_send_command(dlg, GetDlgCtrlID(c));
            } else {
                dlg_set_focus(dlg, c);
                click_button(c);
            }
            return true;
        }
        dlg_set_focus(dlg, c);
        return true;
    }
    return false;
}

// An arrow key moved into a radio group: an auto radio button gets checked
// and tells the dialog, as if clicked; others only get the focus (their
// owner checks them on BN_CLICKED).
void arrow_to(HWND dlg, HWND next)
{
    UINT code = dlg_code(next, nullptr);
    dlg_set_focus(dlg, next);
    // A button that checked itself on getting the focus needs no click.
    if ((code & DLGC_RADIOBUTTON) && is_auto_radio(next) && IsWindow(next) &&
        !SendMessage(next, BM_GETCHECK, 0, 0))
        click_button(next);
}

bool dialog_key(HWND dlg, MSG *m, UINT code)
{
    switch (m->wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB)
            return false;
        SendMessage(dlg, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, 0);
        return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        if (code & DLGC_WANTARROWS)
            return false;
        bool back = m->wParam == VK_LEFT || m->wParam == VK_UP;
        HWND from = dialog_child_of(dlg, GetFocus());
        HWND next = GetNextDlgGroupItem(dlg, from, back);
        if (next && next != from)
            arrow_to(dlg, next);
        return true;
    }
    case VK_RETURN: {
        HWND f = GetFocus();
        if (f && IsChild(dlg, f) && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            dlg_send_command(dlg, GetDlgCtrlID(f));
        else
            dlg_send_command(dlg, dlg_default_id(dlg));
        return true;
    }
    case VK_ESCAPE: dlg_send_command(dlg, IDCANCEL); return true;
    default: return false;
    }
}

} // namespace

HWND dlg_first_focus(HWND dlg)
{
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    if (first)
        return first;
    for (HWND c : controls_of(dlg))
        if (usable(c))
            return c;
    return nullptr;
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous)
{
    if (!IsWindow(dlg))
        return nullptr;
    std::vector<HWND> all = controls_of(dlg);
    int n = int(all.size());
    if (!n)
        return nullptr;
    int at = ctl ? index_of(all, dialog_child_of(dlg, ctl)) : -1;
    int step = previous ? -1 : 1;
    int start = at >= 0 ? at : (previous ? 0 : n - 1);
    for (int k = 1; k <= n; ++k) {
        HWND c = all[size_t(((start + step * k) % n + n) % n)];
        if (usable(c) && (style_of(c) & WS_TABSTOP))
            return c;
    }
    return at >= 0 ? all[size_t(at)] : nullptr;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous)
{
    if (!IsWindow(dlg))
        return nullptr;
    std::vector<HWND> all = controls_of(dlg);
    int at = ctl ? index_of(all, dialog_child_of(dlg, ctl)) : -1;
    if (at < 0)
        return dlg_first_focus(dlg);
    // The group: from the nearest WS_GROUP at or before the control up to the
    // next WS_GROUP.
    int first = at;
    while (first > 0 && !(style_of(all[size_t(first)]) & WS_GROUP))
        --first;
    int last = at;
    while (last + 1 < int(all.size()) && !(style_of(all[size_t(last + 1)]) & WS_GROUP))
        ++last;
    int n = last - first + 1;
    int step = previous ? -1 : 1;
    for (int k = 1; k < n; ++k) {
        HWND c = all[size_t(first + ((at - first + step * k) % n + n) % n)];
        if (usable(c))
            return c;
    }
    return all[size_t(at)];
}

BOOL IsDialogMessage(HWND dlg, MSG *m)
{
    if (!m || !IsWindow(dlg) || !m->hwnd || (m->hwnd != dlg && !IsChild(dlg, m->hwnd)))
        return FALSE;
    HWND focus_before = GetFocus();
    switch (m->message) {
    case WM_KEYDOWN: {
        UINT code = dlg_code(m->hwnd, m);
        if (code & DLGC_WANTMESSAGE)
            break;
        if (dialog_key(dlg, m, code))
            return TRUE;
        break;
    }
    case WM_CHAR: {
        UINT code = dlg_code(m->hwnd, m);
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))
            break;
        if (do_mnemonic(dlg, char(m->wParam)))
            return TRUE;
        break;
    }
    case WM_SYSCHAR:
        if (do_mnemonic(dlg, char(m->wParam)))
            return TRUE;
        break;
    default: break;
    }
    TranslateMessage(m);
    DispatchMessage(m);
    // A click may have moved the focus onto or off a push button.
    if (IsWindow(dlg) && GetFocus() != focus_before && GetFocus() && IsChild(dlg, GetFocus())) {
        if (Dialog *d = dlg_get(dlg))
            d->saved_focus = GetFocus();
        dlg_fix_default_look(dlg);
    }
    return TRUE;
}
