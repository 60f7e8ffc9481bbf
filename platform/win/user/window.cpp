// Creating and destroying windows, and the window tree.
#include "backend.h"
#include "remote.h"
#include "userstate.h"

#include <algorithm>
#include <utility>

WndClass *class_find(LPCSTR name, HINSTANCE instance);
void show_window_internal(HWND hwnd, int cmd);

// ---- tree helpers -------------------------------------------------------

std::vector<HWND> &win_siblings(Window *w)
{
    if (Window *p = win_get(w->parent))
        return p->children;
    return user().tops;
}

Window *win_top_of(Window *w)
{
    while (w && w->parent)
        w = win_get(w->parent);
    return w;
}

bool win_really_visible(Window *w)
{
    for (; w; w = win_get(w->parent)) {
        if (!(w->style & WS_VISIBLE))
            return false;
        if (!w->parent)
            return true;
    }
    return false;
}

void win_screen_origin(Window *w, POINT *pt)
{
    pt->x = w->rect.left;
    pt->y = w->rect.top;
    if (Window *p = win_get(w->parent)) {
        POINT pc;
        win_client_origin(p, &pc);
        pt->x += pc.x;
        pt->y += pc.y;
    }
}

void win_client_origin(Window *w, POINT *pt)
{
    win_screen_origin(w, pt);
    pt->x += w->client.left;
    pt->y += w->client.top;
}

void win_unlink(Window *w)
{
    auto &list = win_siblings(w);
    list.erase(std::remove(list.begin(), list.end(), w->hwnd), list.end());
}

// Topmost top-level windows stay above the others.
void win_link_z(Window *w, HWND after)
{
    win_unlink(w);
    auto &list = win_siblings(w);
    bool topmost = !w->parent && (w->exstyle & WS_EX_TOPMOST);
    auto first_allowed = list.begin();
    auto last_allowed = list.end();
    if (!w->parent) {
        auto boundary = std::find_if(list.begin(), list.end(), [](HWND h) {
            Window *o = win_get(h);
            return !o || !(o->exstyle & WS_EX_TOPMOST);
        });
        if (topmost)
            last_allowed = boundary;
        else
            first_allowed = boundary;
    }
    auto pos = first_allowed;
    if (after == HWND_BOTTOM) {
        pos = last_allowed;
    } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
        auto it = std::find(list.begin(), list.end(), after);
        if (it != list.end())
            pos = std::clamp(it + 1, first_allowed, last_allowed);
    }
    list.insert(pos, w->hwnd);
}

LRESULT win_send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    Window *w = win_get(hwnd);
    if (!w || !w->proc)
        return 0;
    // InSendMessage: whose message this is, for the length of the call.
    UserState &s = user();
    bool outer = s.inter_task, outerOther = s.from_other_process;
    s.inter_task = std::exchange(s.next_send_inter_task, false);
    s.from_other_process = std::exchange(s.next_from_other_process, false) || s.inter_task;
    LRESULT r = w->proc(hwnd, msg, wp, lp);
    s.inter_task = outer;
    s.from_other_process = outerOther;
    return r;
}

std::vector<HWND> user_local_top_windows() { return user().tops; }

// ---- creation -----------------------------------------------------------

namespace {

// Where Windows puts overlapped windows that ask for the default position:
// a cascade from the top-left corner.
void default_position(int *x, int *y, int *cx, int *cy, bool pos_default, bool size_default)
{
    static int cascade = 0;
    int scx = 0, scy = 0;
    backend_screen_size(&scx, &scy);
    if (pos_default) {
        int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        *x = step * (cascade % 8);
        *y = step * (cascade % 8);
        ++cascade;
    }
    if (size_default) {
        *cx = scx * 3 / 4;
        *cy = scy * 3 / 4;
    }
}

void notify_parents(Window *w, UINT event)
{
    if (!(w->style & WS_CHILD) || (w->exstyle & WS_EX_NOPARENTNOTIFY))
        return;
    LPARAM lp = MAKELPARAM(LOWORD(w->hwnd), WORD(w->id));
    HWND child = w->hwnd;
    for (HWND p = w->parent; p;) {
        win_send(p, WM_PARENTNOTIFY, event, lp);
        Window *pw = win_get(p);
        Window *cw = win_get(child);
        // Windows goes up while the windows are children that want notices.
        if (!pw || !cw || !(pw->style & WS_CHILD) || (pw->exstyle & WS_EX_NOPARENTNOTIFY))
            break;
        child = p;
        p = pw->parent;
    }
}

HMENU class_menu(WndClass *c, HINSTANCE instance)
{
    if (c->menu_id)
        return LoadMenu(instance, (LPCSTR)c->menu_id);
    if (!c->menu_name.empty())
        return LoadMenu(instance, c->menu_name.c_str());
    return nullptr;
}

void free_record(Window *w)
{
    if (!w->parent)
        backend_top_destroyed(w); // needs the backend record, so before it goes
    backend_window_destroyed(w);
    win_unlink(w);
    w->cls->windows--;
    user().table[(uintptr_t)w->hwnd & 0xFFFF] = nullptr;
    delete w;
}

} // namespace

HWND CreateWindow(LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                  HMENU menu, HINSTANCE inst, void *param)
{
    return CreateWindowEx(0, cls, title, style, x, y, cx, cy, parent, menu, inst, param);
}

HWND CreateWindowEx(DWORD exstyle, LPCSTR cls_name, LPCSTR title, DWORD style, int x, int y, int cx,
                    int cy, HWND parent, HMENU menu, HINSTANCE inst, void *param)
{
    user_start();
    WndClass *cls = class_find(cls_name, inst);
    if (!cls)
        return nullptr;
    bool child = (style & WS_CHILD) != 0;
    Window *pw = nullptr;
    HWND owner = nullptr;
    if (child) {
        pw = win_get(parent);
        if (!pw)
            return nullptr; // a child needs a parent of this process
    } else if (parent) {
        Window *o = win_top_of(win_get(parent));
        if (!o)
            return nullptr;
        owner = o->hwnd;
    }
    if (!child && !(style & WS_POPUP))
        style |= WS_CAPTION | WS_CLIPSIBLINGS; // overlapped windows always have a caption

    bool pos_default = x == CW_USEDEFAULT;
    bool size_default = cx == CW_USEDEFAULT;
    if (!child && !(style & WS_POPUP)) {
        default_position(&x, &y, &cx, &cy, pos_default, size_default);
    } else {
        if (pos_default)
            x = y = 0;
        if (size_default)
            cx = cy = 0;
    }
    if (cx < 0)
        cx = 0;
    if (cy < 0)
        cy = 0;

    HWND hwnd = win_new_handle();
    if (!hwnd)
        return nullptr;
    auto *w = new Window;
    w->hwnd = hwnd;
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style & ~WS_VISIBLE;
    w->exstyle = exstyle;
    w->instance = inst;
    w->parent = child ? parent : nullptr;
    w->owner = owner;
    if (child)
        w->id = (UINT_PTR)menu;
    w->extra.resize(cls->wnd_extra);
    cls->windows++;
    user().table[(uintptr_t)hwnd & 0xFFFF] = w;
    if (child)
        pw->children.push_back(hwnd); // children go below their older siblings, as Windows
    else
        win_link_z(w, HWND_TOP);
    if (!child)
        w->menu = menu ? menu : class_menu(cls, inst);

    if (!child) {
        if (!user().remote_started) {
            user().remote_started = true;
            remote_start();
        }
        backend_top_created(w);
    }

    // WM_GETMINMAXINFO may change the size the window gets.
    if (!child) {
        MINMAXINFO mmi{};
        int scx = 0, scy = 0;
        backend_screen_size(&scx, &scy);
        mmi.ptMaxSize = {scx, scy};
        mmi.ptMaxPosition = {0, 0};
        mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = {scx + 2 * GetSystemMetrics(SM_CXFRAME), scy + 2 * GetSystemMetrics(SM_CYFRAME)};
        win_send(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
        if (style & (WS_THICKFRAME | WS_CAPTION)) {
            cx = std::clamp(cx, int(mmi.ptMinTrackSize.x), std::max(int(mmi.ptMinTrackSize.x), int(mmi.ptMaxTrackSize.x)));
            cy = std::clamp(cy, int(mmi.ptMinTrackSize.y), std::max(int(mmi.ptMinTrackSize.y), int(mmi.ptMaxTrackSize.y)));
        }
    }
    if (!(w = win_get(hwnd)))
        return nullptr;
    SetRect(&w->rect, x, y, x + cx, y + cy);
    w->normal = w->rect;
    win_recalc_client(w);

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = inst;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = cx;
    cs.cy = cy;
    cs.x = x;
    cs.y = y;
    cs.style = LONG(style);
    cs.lpszName = title;
    cs.lpszClass = cls_name;
    cs.dwExStyle = exstyle;

    if (!win_send(hwnd, WM_NCCREATE, 0, (LPARAM)&cs)) {
        if (win_get(hwnd))
            DestroyWindow(hwnd);
        return nullptr;
    }
    if (!(w = win_get(hwnd)))
        return nullptr;
    NCCALCSIZE_PARAMS ncp{};
    ncp.rgrc[0] = w->rect;
    win_send(hwnd, WM_NCCALCSIZE, FALSE, (LPARAM)&ncp.rgrc[0]);
    if (!(w = win_get(hwnd)))
        return nullptr;
    // What WM_NCCALCSIZE left is the client area in the parent's coordinates.
    w->client = ncp.rgrc[0];
    OffsetRect(&w->client, -w->rect.left, -w->rect.top);
    if (w->client.right < w->client.left)
        w->client.right = w->client.left;
    if (w->client.bottom < w->client.top)
        w->client.bottom = w->client.top;

    if (win_send(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        if (win_get(hwnd))
            DestroyWindow(hwnd);
        return nullptr;
    }
    if (!(w = win_get(hwnd)))
        return nullptr;
    w->created = true;
    int ccx = w->client.right - w->client.left;
    int ccy = w->client.bottom - w->client.top;
    win_send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(ccx, ccy));
    if (!(w = win_get(hwnd)))
        return nullptr;
    POINT org = {w->rect.left + w->client.left, w->rect.top + w->client.top};
    win_send(hwnd, WM_MOVE, 0, MAKELPARAM(org.x, org.y));
    if (!(w = win_get(hwnd)))
        return nullptr;
    notify_parents(w, WM_CREATE);
    if (!win_get(hwnd))
        return nullptr;
    if (style & WS_VISIBLE) {
        int cmd = (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
        show_window_internal(hwnd, cmd);
    }
    return win_get(hwnd) ? hwnd : nullptr;
}

// ---- destruction --------------------------------------------------------

namespace {

void send_destroy(HWND hwnd)
{
    clipboard_window_destroying(hwnd);
    win_send(hwnd, WM_DESTROY, 0, 0);
    Window *w = win_get(hwnd);
    if (!w)
        return;
    std::vector<HWND> kids = w->children;
    for (HWND k : kids)
        if (Window *kw = win_get(k)) {
            kw->destroying = true;
            send_destroy(k);
        }
}

void send_ncdestroy_and_free(HWND hwnd)
{
    Window *w = win_get(hwnd);
    if (!w)
        return;
    std::vector<HWND> kids = w->children;
    for (HWND k : kids)
        send_ncdestroy_and_free(k);
    timers_remove_window(hwnd);
    queue_remove_window(hwnd);
    caret_window_destroyed(hwnd);
    sysmenu_window_destroyed(hwnd);
    win_send(hwnd, WM_NCDESTROY, 0, 0);
    if ((w = win_get(hwnd)))
        free_record(w);
}

} // namespace

BOOL DestroyWindow(HWND hwnd)
{
    Window *w = win_get(hwnd);
    if (!w)
        return FALSE;
    if (w->destroying)
        return TRUE; // already on its way (DestroyWindow from its WM_DESTROY)
    w->destroying = true;

    notify_parents(w, WM_DESTROY);
    if ((w = win_get(hwnd)) && (w->style & WS_VISIBLE))
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    if (!(w = win_get(hwnd)))
        return TRUE;
    if (!w->parent) {
        // Owned pop-ups go first.
        std::vector<HWND> owned;
        for (HWND t : user().tops)
            if (Window *o = win_get(t); o && o->owner == hwnd)
                owned.push_back(t);
        for (HWND t : owned)
            DestroyWindow(t);
        for (HWND t : user().tops)
            if (Window *o = win_get(t); o && o->owner == hwnd)
                o->owner = nullptr;
    }
    if (!(w = win_get(hwnd)))
        return TRUE;
    focus_window_destroyed(w);
    send_destroy(hwnd);
    send_ncdestroy_and_free(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    if (win_get(hwnd))
        return TRUE;
    return win_is_remote(hwnd) ? remote_is_window(hwnd) : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Window *w = win_get(hwnd);
    return w && win_really_visible(w);
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Window *w = win_get(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL IsIconic(HWND hwnd)
{
    Window *w = win_get(hwnd);
    return w && w->iconic;
}

BOOL IsZoomed(HWND hwnd)
{
    Window *w = win_get(hwnd);
    return w && w->zoomed;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    Window *w = win_get(hwnd);
    while (w && w->parent) {
        if (w->parent == parent)
            return TRUE;
        w = win_get(w->parent);
    }
    return FALSE;
}

HWND GetParent(HWND hwnd)
{
    Window *w = win_get(hwnd);
    RemoteWindow r;
    if (!w)
        return (win_is_remote(hwnd) && remote_window_info(hwnd, &r)) ? r.owner : nullptr;
    return w->parent ? w->parent : w->owner; // Windows gives the owner of a top-level window
}

HWND SetParent(HWND hwnd, HWND parent)
{
    Window *w = win_get(hwnd);
    Window *np = win_get(parent);
    if (!w || !w->parent || (parent && !np))
        return nullptr; // only child windows move between parents here
    if (!np)
        return nullptr;
    for (Window *a = np; a; a = win_get(a->parent))
        if (a == w)
            return nullptr; // no window becomes its own ancestor
    HWND old = w->parent;
    RECT before = w->rect;
    bool was = win_really_visible(w);
    if (Window *op = win_get(old); op && was)
        paint_invalidate(op, &before, true, true);
    win_unlink(w);
    w->parent = parent;
    np->children.insert(np->children.begin(), hwnd);
    backend_window_changed(w, w->rect, false);
    return old;
}

HWND GetWindow(HWND hwnd, UINT rel)
{
    Window *w = win_get(hwnd);
    if (!w)
        return nullptr;
    switch (rel) {
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        auto &list = win_siblings(w);
        if (list.empty())
            return nullptr;
        if (rel == GW_HWNDFIRST)
            return list.front();
        if (rel == GW_HWNDLAST)
            return list.back();
        auto it = std::find(list.begin(), list.end(), hwnd);
        if (it == list.end())
            return nullptr;
        if (rel == GW_HWNDNEXT)
            return (it + 1 == list.end()) ? nullptr : *(it + 1);
        return it == list.begin() ? nullptr : *(it - 1);
    }
    case GW_OWNER:
        return w->owner;
    case GW_CHILD:
        return w->children.empty() ? nullptr : w->children.front();
    default:
        return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    if (!hwnd || hwnd == GetDesktopWindow())
        return user().tops.empty() ? nullptr : user().tops.front();
    return GetWindow(hwnd, GW_CHILD);
}

HWND GetNextWindow(HWND hwnd, UINT flag)
{
    if (flag != GW_HWNDNEXT && flag != GW_HWNDPREV)
        return nullptr;
    return GetWindow(hwnd, flag);
}

namespace {

BOOL enum_children(HWND parent, WNDENUMPROC proc, LPARAM lp)
{
    Window *w = win_get(parent);
    if (!w)
        return TRUE;
    std::vector<HWND> kids = w->children; // the callback may destroy windows
    for (HWND k : kids) {
        if (!win_get(k))
            continue;
        if (!proc(k, lp))
            return FALSE;
        if (!enum_children(k, proc, lp))
            return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lp)
{
    if (!proc || !win_get(parent))
        return FALSE;
    return enum_children(parent, proc, lp);
}

// The desktop is not a window of this process; its handle is a fixed value
// that GetWindowRect and the walks above understand.
HWND GetDesktopWindow(void) { return (HWND)(uintptr_t)0xFFFE; }

HWND GetLastActivePopup(HWND owner)
{
    Window *w = win_get(owner);
    if (!w)
        return nullptr;
    Window *p = win_get(w->last_active_popup);
    if (p && p->owner == owner && (p->style & WS_VISIBLE))
        return p->hwnd;
    return owner;
}

HMENU GetMenu(HWND hwnd)
{
    Window *w = win_get(hwnd);
    return (w && !w->parent) ? w->menu : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    Window *w = win_get(hwnd);
    if (!w || w->parent)
        return FALSE;
    bool had = w->menu != nullptr;
    w->menu = menu;
    if (had != (menu != nullptr))
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        DrawMenuBar(hwnd);
    return TRUE;
}

void DrawMenuBar(HWND hwnd)
{
    if (Window *w = win_get(hwnd); w && !w->parent)
        paint_invalidate_frame(w);
}
