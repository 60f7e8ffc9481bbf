// Window position, size, visibility and z-order.
#include "backend.h"
#include "userstate.h"

#include <algorithm>

// After hiding or destroying the active window: its owner, else the topmost
// other visible and enabled top-level window, else none.
void activate_another(HWND gone)
{
    Window *g = win_get(gone);
    if (g && g->owner) {
        Window *o = win_get(g->owner);
        if (o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) && !o->destroying) {
            activate_window(o->hwnd, WA_ACTIVE, false);
            return;
        }
    }
    for (HWND t : user().tops) {
        Window *o = win_get(t);
        if (t != gone && o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) && !o->destroying) {
            activate_window(t, WA_ACTIVE, false);
            return;
        }
    }
    activate_window(nullptr, WA_INACTIVE, false);
}

namespace {

void size_message(HWND hwnd)
{
    Window *w = win_get(hwnd);
    if (!w)
        return;
    WPARAM kind = w->iconic ? SIZE_MINIMIZED : w->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED;
    win_send(hwnd, WM_SIZE, kind,
             MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
}

} // namespace

void winpos_send_move_size(HWND hwnd, UINT flags)
{
    Window *w = win_get(hwnd);
    if (!w)
        return;
    if (!(flags & SWP_NOMOVE))
        win_send(hwnd, WM_MOVE, 0,
                 MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
    if (!(flags & SWP_NOSIZE))
        size_message(hwnd);
}

BOOL winpos_set(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags, bool from_system)
{
    Window *w = win_get(hwnd);
    if (!w)
        return FALSE;
    WINDOWPOS wp{};
    wp.hwnd = hwnd;
    wp.hwndInsertAfter = after;
    wp.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
    wp.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
    wp.cx = (flags & SWP_NOSIZE) ? w->rect.right - w->rect.left : std::max(0, cx);
    wp.cy = (flags & SWP_NOSIZE) ? w->rect.bottom - w->rect.top : std::max(0, cy);
    wp.flags = flags;
    if ((flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE))
        wp.flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE))
        wp.flags &= ~SWP_HIDEWINDOW;
    win_send(hwnd, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);
    if (!(w = win_get(hwnd)))
        return FALSE;

    RECT old_rect = w->rect;
    RECT old_client = w->client;
    bool was_visible = win_really_visible(w);
    RECT nr = {wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
    bool moved = nr.left != old_rect.left || nr.top != old_rect.top;
    bool sized = (nr.right - nr.left) != (old_rect.right - old_rect.left) ||
                 (nr.bottom - nr.top) != (old_rect.bottom - old_rect.top);
    w->rect = nr;
    if (sized || (wp.flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS ncp{};
        ncp.rgrc[0] = nr;
        ncp.rgrc[1] = old_rect;
        ncp.rgrc[2] = old_client;
        OffsetRect(&ncp.rgrc[2], old_rect.left, old_rect.top);
        ncp.lppos = &wp;
        win_send(hwnd, WM_NCCALCSIZE, TRUE, (LPARAM)&ncp);
        if (!(w = win_get(hwnd)))
            return FALSE;
        w->client = ncp.rgrc[0];
        OffsetRect(&w->client, -nr.left, -nr.top);
        w->client.right = std::max(w->client.right, w->client.left);
        w->client.bottom = std::max(w->client.bottom, w->client.top);
    }
    if (!(wp.flags & SWP_NOZORDER)) {
        if (!w->parent) {
            if (wp.hwndInsertAfter == HWND_TOPMOST)
                w->exstyle |= WS_EX_TOPMOST;
            else if (wp.hwndInsertAfter == HWND_NOTOPMOST)
                w->exstyle &= ~WS_EX_TOPMOST;
        }
        if (wp.hwndInsertAfter != hwnd) {
            std::vector<HWND> before = win_siblings(w);
            win_link_z(w, wp.hwndInsertAfter);
            // A child that comes up shows parts its siblings covered.
            if (w->parent && before != win_siblings(w) && win_really_visible(w)) {
                paint_invalidate(w, nullptr, true, true);
                paint_invalidate_frame(w);
            }
        }
        if (!w->parent && !from_system)
            backend_top_raise(w);
    }
    if (wp.flags & SWP_SHOWWINDOW)
        w->style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW)
        w->style &= ~WS_VISIBLE;

    if (!w->parent && !from_system)
        backend_top_sync(w);
    bool now_visible = win_really_visible(w);
    if (!(wp.flags & SWP_NOREDRAW) || was_visible != now_visible)
        backend_window_changed(w, old_rect, was_visible);
    else
        backend_window_sized(w); // SWP_NOREDRAW leaves out the painting, not the new size
    if (sized && (w->cls->style & (CS_HREDRAW | CS_VREDRAW)) && now_visible) {
        bool wide = (nr.right - nr.left) != (old_rect.right - old_rect.left);
        bool tall = (nr.bottom - nr.top) != (old_rect.bottom - old_rect.top);
        if ((wide && (w->cls->style & CS_HREDRAW)) || (tall && (w->cls->style & CS_VREDRAW)))
            paint_invalidate(w, nullptr, true, true);
    }
    if (wp.flags & SWP_FRAMECHANGED)
        paint_invalidate_frame(w);

    if ((wp.flags & SWP_HIDEWINDOW) && !w->parent && user().active == hwnd)
        activate_another(hwnd);
    else if (!(wp.flags & SWP_NOACTIVATE) && !w->parent && now_visible)
        activate_window(hwnd, WA_ACTIVE, false);

    if (!(w = win_get(hwnd)))
        return TRUE;
    wp.x = w->rect.left;
    wp.y = w->rect.top;
    wp.cx = w->rect.right - w->rect.left;
    wp.cy = w->rect.bottom - w->rect.top;
    if (!moved)
        wp.flags |= SWP_NOMOVE;
    if (!sized)
        wp.flags |= SWP_NOSIZE;
    win_send(hwnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    return winpos_set(hwnd, after, x, y, cx, cy, flags, false);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint)
{
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW);
    return SetWindowPos(hwnd, nullptr, x, y, cx, cy, flags);
}

BOOL BringWindowToTop(HWND hwnd)
{
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

// Windows' default: the frame just off the screen (or the parent's client area).
void maximized_rect(Window *w, RECT *rc)
{
    int cx = 0, cy = 0;
    if (Window *p = win_get(w->parent)) {
        cx = p->client.right - p->client.left;
        cy = p->client.bottom - p->client.top;
    } else {
        backend_screen_size(&cx, &cy);
    }
    RECT in;
    nc_frame_insets(w->style, w->exstyle, &in);
    int f = in.left;
    MINMAXINFO mmi{};
    mmi.ptMaxSize = {cx + 2 * f, cy + 2 * f};
    mmi.ptMaxPosition = {-f, -f};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = mmi.ptMaxSize;
    win_send(w->hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    SetRect(rc, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
            mmi.ptMaxPosition.y + mmi.ptMaxSize.y);
}

} // namespace

// What ShowWindow does, without the Windows return convention.
void show_window_internal(HWND hwnd, int cmd)
{
    Window *w = win_get(hwnd);
    if (!w)
        return;
    bool visible = (w->style & WS_VISIBLE) != 0;
    UINT flags = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
    bool activate = false;
    enum { KEEP, NORMAL, MINIMIZED, MAXIMIZED } state = KEEP;
    switch (cmd) {
    case SW_HIDE:
        if (!visible)
            return;
        win_send(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_HIDEWINDOW | SWP_NOACTIVATE);
        return;
    case SW_SHOWNORMAL:
    case SW_RESTORE: state = NORMAL; activate = true; break;
    case SW_SHOWNOACTIVATE: state = NORMAL; break;
    case SW_SHOWMINIMIZED: state = MINIMIZED; activate = true; break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: state = MINIMIZED; break;
    case SW_SHOWMAXIMIZED: state = MAXIMIZED; activate = true; break;
    case SW_SHOW: activate = true; break;
    case SW_SHOWNA: break;
    default: return;
    }
    if (!visible) {
        win_send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = win_get(hwnd)))
            return;
    }
    RECT target = w->rect;
    bool change = false;
    if (state == MINIMIZED && !w->iconic) {
        if (!w->zoomed)
            w->normal = w->rect;
        w->iconic = true;
        w->style |= WS_MINIMIZE;
        w->style &= ~WS_MAXIMIZE;
        change = true;
    } else if (state == MAXIMIZED && !w->zoomed) {
        if (!w->iconic)
            w->normal = w->rect;
        maximized_rect(w, &target);
        if (!(w = win_get(hwnd)))
            return;
        w->zoomed = true;
        w->iconic = false;
        w->style |= WS_MAXIMIZE;
        w->style &= ~WS_MINIMIZE;
        change = true;
    } else if (state == NORMAL && (w->iconic || w->zoomed)) {
        target = w->normal;
        w->iconic = w->zoomed = false;
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        change = true;
    }
    if (change)
        flags = SWP_NOZORDER | SWP_FRAMECHANGED;
    if (!activate || w->parent)
        flags |= SWP_NOACTIVATE;
    SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left,
                 target.bottom - target.top, flags | SWP_SHOWWINDOW);
    if (change && (w = win_get(hwnd)) && state != NORMAL) {
        // The size message tells the new state even when the rectangle stayed.
        size_message(hwnd);
    }
    if (cmd == SW_MINIMIZE && (w = win_get(hwnd)) && user().active == hwnd)
        activate_another(hwnd);
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    Window *w = win_get(hwnd);
    if (!w)
        return FALSE;
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    show_window_internal(hwnd, cmd);
    return was;
}

BOOL CloseWindow(HWND hwnd)
{
    if (!win_get(hwnd))
        return FALSE;
    ShowWindow(hwnd, SW_MINIMIZE);
    return TRUE;
}

BOOL OpenIcon(HWND hwnd)
{
    if (!win_get(hwnd))
        return FALSE;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    return TRUE;
}

// Icons are the desktop's business here.
UINT ArrangeIconicWindows(HWND hwnd) { return win_get(hwnd) ? 0 : 0; }

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT *wp)
{
    Window *w = win_get(hwnd);
    if (!w || !wp)
        return FALSE;
    wp->length = sizeof(*wp);
    wp->flags = 0;
    wp->showCmd = !(w->style & WS_VISIBLE) ? SW_HIDE : w->iconic ? SW_SHOWMINIMIZED
                  : w->zoomed                                   ? SW_SHOWMAXIMIZED
                                                                : SW_SHOWNORMAL;
    wp->ptMinPosition = {-1, -1};
    wp->ptMaxPosition = {-1, -1};
    wp->rcNormalPosition = (w->iconic || w->zoomed) ? w->normal : w->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT *wp)
{
    Window *w = win_get(hwnd);
    if (!w || !wp)
        return FALSE;
    const RECT &r = wp->rcNormalPosition;
    if (w->iconic || w->zoomed)
        w->normal = r;
    else
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, int(wp->showCmd));
    return TRUE;
}

// ---- rectangles and coordinates ----------------------------------------

BOOL GetWindowRect(HWND hwnd, RECT *rc)
{
    if (!rc)
        return FALSE;
    if (hwnd == GetDesktopWindow()) {
        int cx = 0, cy = 0;
        backend_screen_size(&cx, &cy);
        SetRect(rc, 0, 0, cx, cy);
        return TRUE;
    }
    Window *w = win_get(hwnd);
    if (!w)
        return FALSE;
    POINT o;
    win_screen_origin(w, &o);
    SetRect(rc, o.x, o.y, o.x + w->rect.right - w->rect.left, o.y + w->rect.bottom - w->rect.top);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT *rc)
{
    if (!rc)
        return FALSE;
    if (hwnd == GetDesktopWindow())
        return GetWindowRect(hwnd, rc);
    Window *w = win_get(hwnd);
    if (!w)
        return FALSE;
    SetRect(rc, 0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top);
    return TRUE;
}

namespace {

bool client_origin_of(HWND hwnd, POINT *o)
{
    if (!hwnd || hwnd == GetDesktopWindow()) {
        *o = {0, 0};
        return true;
    }
    Window *w = win_get(hwnd);
    if (!w)
        return false;
    win_client_origin(w, o);
    return true;
}

} // namespace

void ClientToScreen(HWND hwnd, POINT *pt)
{
    POINT o;
    if (pt && client_origin_of(hwnd, &o) && hwnd) {
        pt->x += o.x;
        pt->y += o.y;
    }
}

void ScreenToClient(HWND hwnd, POINT *pt)
{
    POINT o;
    if (pt && client_origin_of(hwnd, &o) && hwnd) {
        pt->x -= o.x;
        pt->y -= o.y;
    }
}

void MapWindowPoints(HWND from, HWND to, POINT *pts, UINT n)
{
    POINT a, b;
    if (!pts || !client_origin_of(from, &a) || !client_origin_of(to, &b))
        return;
    for (UINT i = 0; i < n; ++i) {
        pts[i].x += a.x - b.x;
        pts[i].y += a.y - b.y;
    }
}

namespace {

bool contains(const RECT &r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

// Disabled children leave the input to their parent, as in Windows.
HWND win_child_at(Window *w, POINT screen)
{
    POINT co;
    win_client_origin(w, &co);
    POINT local = {screen.x - co.x, screen.y - co.y};
    RECT cr = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    if (!contains(cr, local))
        return w->hwnd;
    for (HWND k : w->children) {
        Window *c = win_get(k);
        // WS_EX_TRANSPARENT (group boxes): the siblings below take the mouse.
        if (!c || !(c->style & WS_VISIBLE) || (c->exstyle & WS_EX_TRANSPARENT) || !contains(c->rect, local))
            continue;
        if (c->style & WS_DISABLED)
            return w->hwnd;
        return win_child_at(c, screen);
    }
    return w->hwnd;
}

HWND WindowFromPoint(POINT pt)
{
    for (HWND t : user().tops) {
        Window *w = win_get(t);
        if (!w || !(w->style & WS_VISIBLE) || w->iconic || !contains(w->rect, pt))
            continue;
        if (w->style & WS_DISABLED)
            return t;
        return win_child_at(w, pt);
    }
    return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt)
{
    Window *w = win_get(parent);
    if (!w)
        return nullptr;
    RECT cr = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    if (!contains(cr, pt))
        return nullptr;
    for (HWND k : w->children)
        if (Window *c = win_get(k); c && contains(c->rect, pt))
            return k;
    return parent;
}
