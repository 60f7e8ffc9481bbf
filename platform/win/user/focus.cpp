// Focus, activation, capture and enabling.
#include "backend.h"
#include "userstate.h"

namespace {

bool in_subtree(HWND root, HWND h) { return h && (h == root || IsChild(root, h)); }

LPARAM activate_lparam(HWND other, HWND self)
{
    Window *w = win_get(self);
    return MAKELPARAM(LOWORD(other), (w && w->iconic) ? 1 : 0);
}

void tell_app_activation(BOOL active)
{
    std::vector<HWND> tops = user().tops;
    for (HWND t : tops)
        win_send(t, WM_ACTIVATEAPP, active, 0);
}

} // namespace

// how: WA_ACTIVE or WA_CLICKACTIVE. from_system: the window system made the
// change already, so Qt is not asked again.
void activate_window(HWND hwnd, int how, bool from_system)
{
    UserState &s = user();
    Window *nw = win_top_of(win_get(hwnd));
    hwnd = nw ? nw->hwnd : nullptr;
    HWND old = s.active;
    if (old == hwnd) {
        if (nw && !from_system)
            backend_top_activate(nw);
        return;
    }
    s.active = hwnd;
    if (old && win_get(old)) {
        win_send(old, WM_NCACTIVATE, FALSE, 0);
        win_send(old, WM_ACTIVATE, WA_INACTIVE, activate_lparam(hwnd, old));
    }
    if (!old && hwnd)
        tell_app_activation(TRUE);
    else if (old && !hwnd)
        tell_app_activation(FALSE);
    if (!hwnd) {
        if (s.focus)
            SetFocus(nullptr);
        return;
    }
    if (s.active != hwnd || !(nw = win_get(hwnd)))
        return; // a handler activated something else meanwhile
    win_link_z(nw, HWND_TOP);
    if (!from_system) {
        backend_top_raise(nw);
        backend_top_activate(nw);
    }
    if (Window *o = win_get(nw->owner))
        o->last_active_popup = hwnd;
    win_send(hwnd, WM_NCACTIVATE, TRUE, 0);
    if (s.active == hwnd)
        win_send(hwnd, WM_ACTIVATE, WPARAM(how), activate_lparam(old, hwnd));
    if (s.active == hwnd && s.focus && !in_subtree(hwnd, s.focus))
        SetFocus(nullptr); // the focus stays inside the active window
}

HWND SetActiveWindow(HWND hwnd)
{
    Window *w = win_get(hwnd);
    HWND old = user().active;
    if (!w || w->parent)
        return nullptr;
    activate_window(hwnd, WA_ACTIVE, false);
    return old;
}

HWND GetActiveWindow(void) { return user().active; }

HWND SetFocus(HWND hwnd)
{
    UserState &s = user();
    HWND old = s.focus;
    if (hwnd) {
        Window *w = win_get(hwnd);
        if (!w)
            return nullptr;
        Window *top = win_top_of(w);
        if (top && s.active != top->hwnd) {
            activate_window(top->hwnd, WA_ACTIVE, false);
            if (!win_get(hwnd) || s.active != top->hwnd)
                return old;
        }
    }
    if (s.focus == hwnd)
        return old;
    HWND losing = s.focus;
    s.focus = hwnd;
    if (losing && win_get(losing))
        win_send(losing, WM_KILLFOCUS, (WPARAM)hwnd, 0);
    if (hwnd && s.focus == hwnd && win_get(hwnd))
        win_send(hwnd, WM_SETFOCUS, (WPARAM)losing, 0);
    return old;
}

HWND GetFocus(void) { return user().focus; }

HWND SetCapture(HWND hwnd)
{
    HWND old = user().capture;
    if (win_get(hwnd))
        user().capture = hwnd;
    return old;
}

void ReleaseCapture(void) { user().capture = nullptr; }

HWND GetCapture(void) { return user().capture; }

// Before WM_DESTROY: the focus goes to the parent (or nowhere), capture ends,
// and another window becomes active.
void focus_window_destroyed(Window *w)
{
    UserState &s = user();
    HWND hwnd = w->hwnd;
    HWND parent = w->parent;
    if (in_subtree(hwnd, s.capture))
        s.capture = nullptr;
    if (in_subtree(hwnd, s.focus)) {
        Window *p = win_get(parent);
        SetFocus((p && !p->destroying) ? parent : nullptr);
    }
    if (s.active == hwnd)
        activate_another(hwnd);
    if (s.active == hwnd)
        s.active = nullptr;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Window *w = win_get(hwnd);
    if (!w)
        return FALSE;
    BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && was_disabled) {
        w->style &= ~WS_DISABLED;
        win_send(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !was_disabled) {
        win_send(hwnd, WM_CANCELMODE, 0, 0);
        if (!(w = win_get(hwnd)))
            return FALSE;
        w->style |= WS_DISABLED;
        if (in_subtree(hwnd, user().focus))
            SetFocus(nullptr);
        if (in_subtree(hwnd, user().capture))
            user().capture = nullptr;
        win_send(hwnd, WM_ENABLE, FALSE, 0);
    }
    return was_disabled;
}

BOOL FlashWindow(HWND hwnd, BOOL invert)
{
    Window *w = win_get(hwnd);
    if (!w)
        return FALSE;
    BOOL was_active = user().active == hwnd;
    if (!w->parent)
        backend_top_flash(w, invert != 0);
    return was_active;
}
