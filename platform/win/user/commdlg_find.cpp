// FindText and ReplaceText: modeless layer dialogs that report each button
// to their owner with the registered FINDMSGSTRING message, the caller's
// FINDREPLACE in lParam. The owner runs them through IsDialogMessage.
#include "commdlg_internal.h"

#include "win/dlgs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

struct FindDialog {
    FINDREPLACE *fr = nullptr;
    bool replace = false;
};

// The records of the open dialogs: freed with their window, or here when
// the window never came to be.
std::set<FindDialog *> &live()
{
    static std::set<FindDialog *> s;
    return s;
}

void release(FindDialog *d)
{
    if (live().erase(d))
        delete d;
}

const DWORD kCommandFlags = FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL | FR_DIALOGTERM;

std::string item_text(HWND dlg, int id)
{
    HWND h = GetDlgItem(dlg, id);
    int n = h ? GetWindowTextLength(h) : 0;
    std::string s(size_t(n) + 1, '\0');
    if (h)
        GetWindowText(h, s.data(), n + 1);
    s.resize(strlen(s.c_str()));
    return s;
}

// Copies an edit's text into the caller's buffer; the edit's limit keeps it
// within the buffer, and a caller's own template without that limit is cut
// here rather than overrunning.
void copy_out(HWND dlg, int id, LPSTR buf, UINT len)
{
    if (!buf || !len || !GetDlgItem(dlg, id))
        return;
    std::string s = item_text(dlg, id);
    size_t n = std::min(s.size(), size_t(len - 1));
    memcpy(buf, s.data(), n);
    buf[n] = 0;
}

void hide_or_disable(HWND dlg, DWORD flags, DWORD hide, DWORD disable, std::initializer_list<int> ids)
{
    for (int id : ids) {
        HWND h = GetDlgItem(dlg, id);
        if (!h)
            continue;
        if (flags & hide)
            ShowWindow(h, SW_HIDE);
        else if (flags & disable)
            EnableWindow(h, FALSE);
    }
}

// "Find Next" and the replace buttons mean nothing without a text to find.
void update_buttons(HWND dlg)
{
    BOOL any = GetWindowTextLength(GetDlgItem(dlg, edt1)) > 0;
    for (int id : {IDOK, psh1, psh2})
        if (HWND h = GetDlgItem(dlg, id))
            EnableWindow(h, any);
}

void init(HWND dlg, FindDialog *d)
{
    FINDREPLACE *fr = d->fr;
    DWORD f = fr->Flags;
    if (HWND e = GetDlgItem(dlg, edt1)) {
        SendMessage(e, EM_LIMITTEXT, fr->wFindWhatLen - 1, 0);
        SetWindowText(e, fr->lpstrFindWhat);
    }
    if (d->replace) {
        if (HWND e = GetDlgItem(dlg, edt2)) {
            SendMessage(e, EM_LIMITTEXT, fr->wReplaceWithLen - 1, 0);
            SetWindowText(e, fr->lpstrReplaceWith);
        }
    }
    CheckDlgButton(dlg, chx1, (f & FR_WHOLEWORD) ? 1 : 0);
    CheckDlgButton(dlg, chx2, (f & FR_MATCHCASE) ? 1 : 0);
    CheckRadioButton(dlg, rad1, rad2, (f & FR_DOWN) ? rad2 : rad1);
    hide_or_disable(dlg, f, FR_HIDEWHOLEWORD, FR_NOWHOLEWORD, {chx1});
    hide_or_disable(dlg, f, FR_HIDEMATCHCASE, FR_NOMATCHCASE, {chx2});
    hide_or_disable(dlg, f, FR_HIDEUPDOWN, FR_NOUPDOWN, {grp1, rad1, rad2});
    if (!(f & FR_SHOWHELP))
        if (HWND h = GetDlgItem(dlg, pshHelp))
            ShowWindow(h, SW_HIDE);
    update_buttons(dlg);
}

// Fills the caller's record for one button and tells the owner. The owner
// may destroy the dialog while it handles the message.
void notify(HWND dlg, FindDialog *d, DWORD command)
{
    FINDREPLACE *fr = d->fr;
    copy_out(dlg, edt1, fr->lpstrFindWhat, fr->wFindWhatLen);
    if (d->replace)
        copy_out(dlg, edt2, fr->lpstrReplaceWith, fr->wReplaceWithLen);
    DWORD f = fr->Flags & ~(kCommandFlags | FR_WHOLEWORD | FR_MATCHCASE | FR_DOWN);
    if (IsDlgButtonChecked(dlg, chx1))
        f |= FR_WHOLEWORD;
    if (IsDlgButtonChecked(dlg, chx2))
        f |= FR_MATCHCASE;
    // The replace dialog has no direction: it always searches down. A
    // direction the user cannot change stays as the caller gave it.
    if (d->replace)
        f |= FR_DOWN;
    else if ((fr->Flags & (FR_HIDEUPDOWN | FR_NOUPDOWN)) || !GetDlgItem(dlg, rad2))
        f |= fr->Flags & FR_DOWN;
    else if (IsDlgButtonChecked(dlg, rad2))
        f |= FR_DOWN;
    fr->Flags = f | command;
    SendMessage(fr->hwndOwner, cd_messages().findmsg, 0, (LPARAM)fr);
}

BOOL CALLBACK find_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto *d = static_cast<FindDialog *>((void *)lp);
        init(dlg, d);
        return TRUE;
    }
    case WM_COMMAND: {
        auto *d = static_cast<FindDialog *>(cd_data(dlg));
        if (!d)
            return FALSE;
        switch (LOWORD(wp)) {
        case IDOK:
            notify(dlg, d, FR_FINDNEXT);
            return TRUE;
        case psh1:
            notify(dlg, d, d->replace ? FR_REPLACE : 0);
            return TRUE;
        case psh2:
            notify(dlg, d, d->replace ? FR_REPLACEALL : 0);
            return TRUE;
        case IDCANCEL:
            notify(dlg, d, FR_DIALOGTERM);
            if (IsWindow(dlg))
                DestroyWindow(dlg);
            return TRUE;
        case pshHelp:
            SendMessage(d->fr->hwndOwner, cd_messages().help, (WPARAM)dlg, (LPARAM)d->fr);
            return TRUE;
        case edt1:
            if (HIWORD(lp) == EN_CHANGE)
                update_buttons(dlg);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_NCDESTROY:
        release(static_cast<FindDialog *>(cd_data(dlg)));
        return FALSE;
    default:
        return FALSE;
    }
}

HWND start(FINDREPLACE *fr, bool replace)
{
    cd_set_error(0);
    if (!fr || fr->lStructSize != sizeof(FINDREPLACE)) {
        cd_set_error(CDERR_STRUCTSIZE);
        return nullptr;
    }
    // The owner receives every report: without one the dialog is useless.
    if (!fr->lpstrFindWhat || !IsWindow(fr->hwndOwner) || (replace && !fr->lpstrReplaceWith)) {
        cd_set_error(CDERR_INITIALIZATION);
        return nullptr;
    }
    if (!fr->wFindWhatLen || (replace && !fr->wReplaceWithLen)) {
        cd_set_error(FRERR_BUFFERLENGTHZERO);
        return nullptr;
    }
    if (!cd_check_template_and_hook(fr->Flags & FR_ENABLETEMPLATEHANDLE, fr->Flags & FR_ENABLEHOOK,
                                    reinterpret_cast<const void *>(fr->lpfnHook)))
        return nullptr;
    auto *d = new FindDialog;
    live().insert(d);
    d->fr = fr;
    d->replace = replace;
    CommonDialogSpec spec;
    spec.owner = fr->hwndOwner;
    spec.caller_template = (fr->Flags & FR_ENABLETEMPLATE) != 0;
    spec.caller_module = fr->hInstance;
    spec.caller_template_name = fr->lpTemplateName;
    spec.layer_template = replace ? "REPLACETEXT" : "FINDTEXT";
    spec.hook = (fr->Flags & FR_ENABLEHOOK) ? fr->lpfnHook : nullptr;
    spec.proc = find_proc;
    spec.data = d;
    spec.hook_param = (LPARAM)fr;
    HWND dlg = cd_create_modeless(spec);
    if (!dlg) {
        release(d);
        return nullptr;
    }
    ShowWindow(dlg, SW_SHOW);
    return dlg;
}

} // namespace

HWND FindText(FINDREPLACE *lpfr) { return start(lpfr, false); }

HWND ReplaceText(FINDREPLACE *lpfr) { return start(lpfr, true); }
