// Dialogs from templates: the font and its units, the dialog window and its
// controls, WM_INITDIALOG, the modal loop and EndDialog.
#include "dlg_internal.h"
#include "userstate.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int POINTS_PER_INCH = 72;
// The letters whose average width is the dialog's horizontal unit, as Windows
// measures a proportional font.
const char UNIT_LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int UNIT_LETTER_COUNT = 52;

void measure_units(HFONT font, int *ux, int *uy)
{
    *ux = 8;
    *uy = 16;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm{};
    SIZE sz{};
    if (GetTextMetrics(dc, &tm))
        *uy = std::max(1, int(tm.tmHeight));
    if (GetTextExtentPoint(dc, UNIT_LETTERS, UNIT_LETTER_COUNT, &sz) && sz.cx > 0)
        *ux = std::max(1, int((sz.cx / (UNIT_LETTER_COUNT / 2) + 1) / 2));
    else if (tm.tmAveCharWidth > 0)
        *ux = tm.tmAveCharWidth;
    SelectObject(dc, old);
    DeleteDC(dc);
}

HFONT template_font(const LAYER_DIALOG &t)
{
    if (!t.pointSize)
        return nullptr;
    HDC screen = CreateCompatibleDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        DeleteDC(screen);
    if (dpi <= 0)
        dpi = 96;
    int height = -(int(t.pointSize) * dpi + POINTS_PER_INCH / 2) / POINTS_PER_INCH;
    // Windows 3.1 shows the template's face in bold.
    return CreateFont(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, DEFAULT_PITCH,
                      t.faceName);
}

void units_to_pixels(const Dialog &d, RECT *r)
{
    r->left = r->left * d.unit_x / 4;
    r->right = r->right * d.unit_x / 4;
    r->top = r->top * d.unit_y / 8;
    r->bottom = r->bottom * d.unit_y / 8;
}

// A control's text as CreateWindow takes it: a resource number becomes the
// "#n" form that LoadIcon and LoadBitmap understand.
std::string item_text(LPCSTR text)
{
    if (!text)
        return "";
    if (IS_INTRESOURCE(text))
        return "#" + std::to_string(unsigned(uintptr_t(text)));
    return text;
}

bool create_items(HWND dlg, const Dialog &d, const LAYER_DIALOG &t, HINSTANCE hinst)
{
    for (int i = 0; i < t.itemCount; ++i) {
        const LAYER_DIALOG_ITEM &it = t.items[i];
        if (!it.className || IS_INTRESOURCE(it.className))
            return false;
        RECT r = {it.x, it.y, it.x + it.cx, it.y + it.cy};
        units_to_pixels(d, &r);
        std::string text = item_text(it.text);
        void *data = it.creationDataSize ? (void *)it.creationData : nullptr;
        HWND ctl = CreateWindowEx(it.exStyle | WS_EX_NOPARENTNOTIFY, it.className, text.c_str(),
                                  (it.style | WS_CHILD) & ~WS_POPUP, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, dlg, (HMENU)(uintptr_t)it.id, hinst, data);
        if (!ctl)
            return false;
        if (d.font)
            SendMessage(ctl, WM_SETFONT, (WPARAM)d.font, FALSE);
    }
    return true;
}

// The first push button that says it is the default one.
WORD find_default_button(HWND dlg)
{
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (dlg_code(c, nullptr) & DLGC_DEFPUSHBUTTON)
            return WORD(GetDlgCtrlID(c));
    return 0;
}

void place_dialog(const LAYER_DIALOG &t, const Dialog &d, HWND owner, DWORD style, DWORD exstyle, bool menu,
                  RECT *out)
{
    RECT r = {t.x, t.y, t.x + t.cx, t.y + t.cy};
    units_to_pixels(d, &r);
    AdjustWindowRectEx(&r, style, menu, exstyle);
    // Relative to the owner's client area unless the template says screen.
    if (owner && !(t.style & DS_ABSALIGN) && !(style & WS_CHILD)) {
        POINT o = {0, 0};
        ClientToScreen(owner, &o);
        OffsetRect(&r, o.x, o.y);
    }
    if (!(style & WS_CHILD)) {
        // Whole on the screen where it fits.
        int scx = GetSystemMetrics(SM_CXSCREEN), scy = GetSystemMetrics(SM_CYSCREEN);
        int w = r.right - r.left, h = r.bottom - r.top;
        int x = std::clamp(int(r.left), 0, std::max(0, scx - w));
        int y = std::clamp(int(r.top), 0, std::max(0, scy - h));
        OffsetRect(&r, x - r.left, y - r.top);
    }
    *out = r;
}

HWND create_dialog(HINSTANCE hinst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param, bool modal)
{
    user_start();
    DWORD size = 0;
    const void *data = LayerFindResourceData(hinst, name, RT_DIALOG, &size);
    if (!data)
        return nullptr;
    auto t = std::make_unique<LAYER_DIALOG>();
    if (!LayerParseDialogTemplate(data, size, t.get()))
        return nullptr;
    if (owner && !IsWindow(owner))
        owner = nullptr;

    Dialog d;
    d.font = template_font(*t);
    d.own_font = d.font != nullptr;
    measure_units(d.font, &d.unit_x, &d.unit_y);

    DWORD style = t->style & ~WS_VISIBLE;
    DWORD exstyle = t->exStyle;
    if (t->style & DS_MODALFRAME)
        exstyle |= WS_EX_DLGMODALFRAME;
    if (t->style & DS_SYSMODAL)
        exstyle |= WS_EX_TOPMOST;
    if (modal)
        style = (style & ~WS_CHILD) | WS_POPUP;
    HMENU menu = nullptr;
    if (t->menuName && !(style & WS_CHILD))
        menu = LoadMenu(hinst, t->menuName);
    RECT r;
    place_dialog(*t, d, owner, style, exstyle, menu != nullptr, &r);
    LPCSTR cls = t->className ? t->className : "#32770";
    HWND dlg = CreateWindowEx(exstyle, cls, t->caption, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              owner, (style & WS_CHILD) ? nullptr : menu, hinst, nullptr);
    if (!dlg) {
        if (menu)
            DestroyMenu(menu);
        if (d.own_font)
            DeleteObject(d.font);
        return nullptr;
    }
    d.hwnd = dlg;
    dialog_registry().dialogs[dlg] = d;
    SetWindowLong(dlg, DWL_DLGPROC, (LONG_PTR)proc);
    if (d.font)
        SendMessage(dlg, WM_SETFONT, (WPARAM)d.font, FALSE);
    if (!create_items(dlg, d, *t, hinst)) {
        DestroyWindow(dlg);
        return nullptr;
    }
    if (Dialog *rec = dlg_get(dlg))
        rec->def_id = find_default_button(dlg);

    HWND first = dlg_first_focus(dlg);
    LRESULT want_focus = SendMessage(dlg, WM_INITDIALOG, (WPARAM)first, param);
    Dialog *rec = dlg_get(dlg);
    if (!rec)
        return nullptr; // the procedure destroyed it
    if (want_focus && first && IsWindow(first))
        rec->saved_focus = first;
    else if (HWND f = GetFocus(); f && IsChild(dlg, f))
        rec->saved_focus = f;
    if ((t->style & WS_VISIBLE) && !rec->ended)
        ShowWindow(dlg, SW_SHOWNORMAL);
    if ((rec = dlg_get(dlg)) && IsWindowVisible(dlg) && GetActiveWindow() == dlg) {
        HWND f = GetFocus();
        if ((!f || !IsChild(dlg, f)) && rec->saved_focus && IsWindow(rec->saved_focus))
            dlg_set_focus(dlg, rec->saved_focus);
    }
    return IsWindow(dlg) ? dlg : nullptr;
}

// The owner a modal dialog disables: the top-level window of the one given.
HWND modal_owner(HWND owner)
{
    while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD))
        owner = GetParent(owner);
    return owner;
}

int run_modal(HWND dlg, HWND owner, ModalRun *run)
{
    bool idle_sent = false;
    bool quit = false;
    int quit_code = 0;
    bool send_idle = !(GetWindowLong(dlg, GWL_STYLE) & DS_NOIDLEMSG);
    MSG m;
    while (!run->ended && IsWindow(dlg)) {
        if (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!idle_sent && send_idle && owner && IsWindow(owner)) {
                idle_sent = true;
                SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)dlg);
                continue;
            }
        }
        if (!GetMessage(&m, nullptr, 0, 0)) {
            quit = true;
            quit_code = int(m.wParam);
            break;
        }
        idle_sent = false;
        if (!IsWindow(dlg) || !IsDialogMessage(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    if (quit)
        PostQuitMessage(quit_code); // the loop that called us ends too, as Windows
    if (!run->ended && !quit)
        return -1; // destroyed without EndDialog
    return quit && !run->ended ? IDCANCEL : run->result;
}

} // namespace

HWND CreateDialogParam(HINSTANCE hinst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    return create_dialog(hinst, name, owner, proc, param, false);
}

HWND CreateDialog(HINSTANCE hinst, LPCSTR name, HWND owner, DLGPROC proc)
{
    return CreateDialogParam(hinst, name, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE hinst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    user_start();
    HWND top = modal_owner(owner && IsWindow(owner) ? owner : nullptr);
    // The owner goes out of use before the dialog appears, so a click that
    // arrives meanwhile cannot reach it.
    bool disabled = top && IsWindowEnabled(top);
    if (disabled)
        EnableWindow(top, FALSE);
    ModalRun run;
    HWND dlg = create_dialog(hinst, name, top, proc, param, true);
    Dialog *d = dlg ? dlg_get(dlg) : nullptr;
    if (!d) {
        if (disabled && IsWindow(top))
            EnableWindow(top, TRUE);
        return -1;
    }
    d->modal = &run;
    if (d->ended) {
        run.ended = true; // EndDialog inside WM_INITDIALOG
        run.result = d->result;
    } else {
        ShowWindow(dlg, SW_SHOWNORMAL);
        if ((d = dlg_get(dlg))) {
            HWND f = GetFocus();
            if ((!f || !IsChild(dlg, f)) && d->saved_focus && IsWindow(d->saved_focus))
                dlg_set_focus(dlg, d->saved_focus);
        }
    }
    int result = run.ended ? run.result : run_modal(dlg, top, &run);
    // The owner comes back before the dialog goes, so it becomes active.
    if (disabled && IsWindow(top))
        EnableWindow(top, TRUE);
    if ((d = dlg_get(dlg)))
        d->modal = nullptr;
    if (IsWindow(dlg)) {
        if (top && GetActiveWindow() == dlg)
            SetActiveWindow(top);
        DestroyWindow(dlg);
    }
    return result;
}

int DialogBox(HINSTANCE hinst, LPCSTR name, HWND owner, DLGPROC proc)
{
    return DialogBoxParam(hinst, name, owner, proc, 0);
}

BOOL EndDialog(HWND dlg, int result)
{
    Dialog *d = dlg_get(dlg);
    if (!d)
        return FALSE;
    d->ended = true;
    d->result = result;
    if (d->modal) {
        d->modal->ended = true;
        d->modal->result = result;
        PostMessage(dlg, WM_NULL, 0, 0); // wakes the loop
    } else {
        ShowWindow(dlg, SW_HIDE);
    }
    return TRUE;
}

BOOL MapDialogRect(HWND dlg, RECT *r)
{
    Dialog *d = dlg_get(dlg);
    if (!d || !r)
        return FALSE;
    units_to_pixels(*d, r);
    return TRUE;
}

DWORD GetDialogBaseUnits(void)
{
    int ux, uy;
    measure_units(nullptr, &ux, &uy);
    return DWORD(MAKELONG(ux, uy));
}
