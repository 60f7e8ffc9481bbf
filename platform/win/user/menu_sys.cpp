// The system menu (the control menu of Windows 3.1): the default one for
// a window's styles, the copy a program changes through GetSystemMenu, its
// items greyed for the window's state, and its tracking from the box at the
// left of the caption or from Alt+Space. Its commands arrive as WM_SYSCOMMAND.
#include "backend.h"
#include "menu_ui.h"
#include "userstate.h"

#include <unordered_map>

namespace {

// The windows whose menu a program asked for; the others get a fresh
// default one each time it opens.
struct SysMenus {
    std::unordered_map<HWND, HMENU> copies;
};

SysMenus &sys()
{
    static SysMenus s;
    return s;
}

// Dialog frames (DS_MODALFRAME) get the short form, as Windows 3.1 gives them.
bool short_form(const Window *w) { return (w->exstyle & WS_EX_DLGMODALFRAME) != 0; }

HMENU build_default(const Window *w)
{
    HMENU m = CreatePopupMenu();
    if (!m)
        return nullptr;
    if (short_form(w)) {
        AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
        AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
        return m;
    }
    AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
    AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    return m;
}

// What the window's state allows, set just before the menu shows.
void update_states(HWND hwnd, HMENU m)
{
    Window *w = win_get(hwnd);
    if (!w)
        return;
    bool icon = IsIconic(hwnd), zoom = IsZoomed(hwnd);
    auto allow = [&](UINT id, bool on) { EnableMenuItem(m, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    allow(SC_RESTORE, icon || zoom);
    allow(SC_MOVE, !zoom);
    allow(SC_SIZE, (w->style & WS_THICKFRAME) && !icon && !zoom);
    allow(SC_MINIMIZE, (w->style & WS_MINIMIZEBOX) && !icon);
    allow(SC_MAXIMIZE, (w->style & WS_MAXIMIZEBOX) && !zoom);
    allow(SC_CLOSE, !(w->cls && (w->cls->style & CS_NOCLOSE)));
}

Window *sysmenu_window(HWND hwnd)
{
    Window *w = win_get(hwnd);
    return (w && !w->parent && (w->style & WS_SYSMENU)) ? w : nullptr;
}

} // namespace

bool sysmenu_box(HWND hwnd, RECT *box)
{
    Window *w = sysmenu_window(hwnd);
    if (!w)
        return false;
    NcLayout l;
    nc_layout(w, &l);
    if (IsRectEmpty(&l.caption))
        return false;
    int size = GetSystemMetrics(SM_CXSIZE);
    SetRect(box, l.caption.left, l.caption.top, l.caption.left + size, l.caption.bottom);
    return true;
}

void sysmenu_window_destroyed(HWND hwnd)
{
    auto it = sys().copies.find(hwnd);
    if (it == sys().copies.end())
        return;
    DestroyMenu(it->second);
    sys().copies.erase(it);
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    Window *w = sysmenu_window(hwnd);
    if (!w)
        return nullptr;
    auto it = sys().copies.find(hwnd);
    if (revert) {
        // Windows 3.1: the default menu comes back and NULL is returned.
        sysmenu_window_destroyed(hwnd);
        return nullptr;
    }
    if (it != sys().copies.end() && IsMenu(it->second))
        return it->second;
    HMENU m = build_default(w);
    if (m)
        sys().copies[hwnd] = m;
    return m;
}

namespace {

// The program's copy, else a default one made for this tracking.
HMENU menu_for(MenuTrack *t, const Window *w)
{
    auto it = sys().copies.find(t->owner);
    if (it != sys().copies.end() && IsMenu(it->second))
        return it->second;
    if (!t->owned_menu)
        t->owned_menu = build_default(w);
    return t->owned_menu;
}

} // namespace

bool sysmenu_open_in(MenuTrack *t, bool select_first)
{
    HWND top = t->owner;
    Window *w = sysmenu_window(top);
    HMENU m = w ? menu_for(t, w) : nullptr;
    if (!m)
        return false;
    update_states(top, m);
    t->system = true;
    POINT origin;
    win_screen_origin(w, &origin);
    // Below the box, or at the client area's corner where the desktop draws the caption.
    POINT at;
    RECT box;
    if (sysmenu_box(top, &box)) {
        t->sys_box = box;
        OffsetRect(&t->sys_box, origin.x, origin.y);
        at = POINT{t->sys_box.left, t->sys_box.bottom};
    } else {
        at = POINT{0, 0};
        ClientToScreen(top, &at);
    }
    menu_open_level(t, m, at, select_first, 0);
    paint_invalidate_frame(w); // the box shows the menu open
    return true;
}

void sysmenu_track(HWND top, bool from_key)
{
    Window *w = sysmenu_window(top);
    if (!w || menu_ui().current)
        return;
    MenuTrack t;
    t.owner = top;
    HMENU m = menu_for(&t, w);
    if (!m)
        return;
    menu_ui().current = &t;
    SendMessage(top, WM_INITMENU, (WPARAM)m, 0);
    if (IsWindow(top) && sysmenu_open_in(&t, from_key) && (!t.levels.empty() || t.done))
        menu_run(&t); // it destroys a menu made for it
    else
        menu_ui().current = nullptr;
    if (t.owned_menu) {
        DestroyMenu(t.owned_menu);
        t.owned_menu = nullptr;
    }
}
