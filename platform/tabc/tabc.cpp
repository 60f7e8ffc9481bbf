// The tab control: pages from dialog templates whose controls live in the
// dialog that holds the control, shown while their page is current; the
// user changes pages with a click on a tab or the arrows, and the parent is
// asked first.
#include "tabc_internal.h"

#include <memory>

namespace {

constexpr int PAGE_MARGIN = 4; // pixels between the frame and a page's dialog-unit origin

void notify(HWND hwnd, WORD code, LRESULT *result)
{
    LRESULT r = SendMessage(GetParent(hwnd), WM_COMMAND, WPARAM(GetDlgCtrlID(hwnd)),
                            MAKELPARAM(LOWORD(hwnd), code));
    if (result)
        *result = r;
}

void show_page(TabControl *t, int index, bool show)
{
    if (index < 0 || index >= int(t->pages.size()))
        return;
    TabPage &p = t->pages[size_t(index)];
    for (size_t i = 0; i < p.controls.size(); ++i)
        if (IsWindow(p.controls[i]) && p.shown[i])
            ShowWindow(p.controls[i], show ? SW_SHOWNA : SW_HIDE);
}

// Makes the page current; user: asked for by the user, so the parent is
// asked first and told after.
bool select_page(HWND hwnd, TabControl *t, int index, bool user)
{
    if (index < 0 || index >= int(t->pages.size()) || index == t->current)
        return false;
    if (user) {
        LRESULT go = 0;
        notify(hwnd, TABCN_CHANGING, &go);
        if (!go || !IsWindow(hwnd))
            return false;
    }
    HWND focus = GetFocus();
    show_page(t, t->current, false);
    t->current = index;
    show_page(t, index, true);
    if (focus && !IsWindowVisible(focus))
        SetFocus(hwnd); // the focus was on a control of the page that went
    InvalidateRect(hwnd, nullptr, TRUE);
    if (user)
        notify(hwnd, TABCN_CHANGED, nullptr);
    return true;
}

// The controls of a page template, made as children of the dialog.
LRESULT add_page(HWND hwnd, TabControl *t, HINSTANCE module, LPCSTR name)
{
    DWORD size = 0;
    const void *data = name ? LayerFindResourceData(module, name, RT_DIALOG, &size) : nullptr;
    if (!data)
        return -1;
    auto tpl = std::make_unique<LAYER_DIALOG>();
    if (!LayerParseDialogTemplate(data, size, tpl.get()))
        return -1;
    HWND dlg = GetParent(hwnd);
    std::vector<RECT> tabs;
    RECT body;
    tab_layout(hwnd, t, &tabs, &body);
    POINT origin = {body.left + PAGE_MARGIN, body.top + PAGE_MARGIN};
    MapWindowPoints(hwnd, dlg, &origin, 1);
    DWORD units = GetDialogBaseUnits();
    // The pages' controls lie above the tab control, which would hide them
    // otherwise; so they come just before it in the tab order.
    HWND after = GetWindow(hwnd, GW_HWNDPREV); // NULL: HWND_TOP
    for (const TabPage &p : t->pages)
        if (!p.controls.empty())
            after = p.controls.back();
    TabPage page;
    page.title = tpl->caption ? tpl->caption : "";
    bool visible_now = t->pages.empty();
    for (int i = 0; i < tpl->itemCount; ++i) {
        const LAYER_DIALOG_ITEM &it = tpl->items[i];
        RECT r = {it.x, it.y, it.x + it.cx, it.y + it.cy};
        if (!MapDialogRect(dlg, &r)) {
            r = {it.x * LOWORD(units) / 4, it.y * HIWORD(units) / 8, (it.x + it.cx) * LOWORD(units) / 4,
                 (it.y + it.cy) * HIWORD(units) / 8};
        }
        OffsetRect(&r, origin.x, origin.y);
        LPCSTR text = it.text && !IS_INTRESOURCE(it.text) ? it.text : "";
        if (!it.className || IS_INTRESOURCE(it.className))
            continue;
        bool shown = it.style & WS_VISIBLE;
        DWORD style = (it.style | WS_CHILD) & ~(WS_POPUP | WS_VISIBLE);
        HWND c = CreateWindowEx(it.exStyle | WS_EX_NOPARENTNOTIFY, it.className, text, style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, dlg, (HMENU)(uintptr_t)it.id, module,
                                it.creationDataSize ? (void *)it.creationData : nullptr);
        if (!c) {
            for (HWND made : page.controls)
                DestroyWindow(made);
            return -1;
        }
        SetWindowPos(c, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = c;
        if (HFONT f = (HFONT)SendMessage(dlg, WM_GETFONT, 0, 0))
            SendMessage(c, WM_SETFONT, (WPARAM)f, FALSE);
        if (shown && visible_now)
            ShowWindow(c, SW_SHOWNA);
        page.controls.push_back(c);
        page.shown.push_back(shown);
    }
    t->pages.push_back(std::move(page));
    if (t->current < 0)
        t->current = 0;
    InvalidateRect(hwnd, nullptr, TRUE);
    return LRESULT(t->pages.size() - 1);
}

int tab_at(HWND hwnd, TabControl *t, POINT p)
{
    std::vector<RECT> tabs;
    RECT body;
    tab_layout(hwnd, t, &tabs, &body);
    for (size_t i = 0; i < tabs.size(); ++i)
        if (PtInRect(&tabs[i], p))
            return int(i);
    return -1;
}

LRESULT tab_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    TabControl *t = tab_of(hwnd);
    switch (msg) {
    case WM_NCCREATE:
        SetWindowLong(hwnd, TAB_RECORD, (LONG_PTR) new TabControl);
        return DefWindowProc(hwnd, msg, wp, lp);
    case WM_NCDESTROY:
        delete t;
        SetWindowLong(hwnd, TAB_RECORD, 0);
        return DefWindowProc(hwnd, msg, wp, lp);
    default: break;
    }
    if (!t)
        return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case TABC_ADDPAGE: return add_page(hwnd, t, (HINSTANCE)wp, (LPCSTR)lp);
    case TABC_GETCURSEL: return t->current;
    case TABC_SETCURSEL: {
        int index = int(wp);
        if (index < 0 || index >= int(t->pages.size()))
            return -1;
        int old = t->current;
        select_page(hwnd, t, index, false);
        return old;
    }
    case WM_SETFONT:
        t->font = (HFONT)wp;
        if (LOWORD(lp))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return (LRESULT)t->font;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        if (wp == VK_LEFT || wp == VK_RIGHT)
            select_page(hwnd, t, t->current + (wp == VK_LEFT ? -1 : 1), true);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        int i = tab_at(hwnd, t, POINT{short(LOWORD(lp)), short(HIWORD(lp))});
        if (i >= 0)
            select_page(hwnd, t, i, true);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc)
            tab_paint(hwnd, t, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

// Loading the library registers the class, as the kit's start-up does.
__attribute__((constructor)) void tabc_load()
{
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = tab_proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = TABC_CLASS;
    RegisterClass(&wc);
}

__attribute__((destructor)) void tabc_unload() { UnregisterClass(TABC_CLASS, nullptr); }

} // namespace

TabControl *tab_of(HWND hwnd) { return (TabControl *)GetWindowLong(hwnd, TAB_RECORD); }
