// Mouse input: hit-testing, WM_SETCURSOR, click activation, capture and
// double clicks, then a queued client or non-client mouse message.
#include "backend.h"
#include "userstate.h"

#include <cstdlib>

ClickMemory &last_click()
{
    static ClickMemory c;
    return c;
}

namespace {

bool is_button_down(UINT msg)
{
    return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
}

// A second press of the same button, in the same window, soon enough and
// near enough, is a double click (for classes that ask for them).
UINT double_click(HWND target, UINT msg, POINT screen)
{
    ClickMemory &c = last_click();
    DWORD now = GetTickCount();
    Window *w = win_get(target);
    bool wants = w && (w->cls->style & CS_DBLCLKS);
    bool near = std::abs(screen.x - c.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                std::abs(screen.y - c.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (wants && c.hwnd == target && c.button == msg && now - c.time <= GetDoubleClickTime() && near) {
        c = ClickMemory{};
        return msg + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
    }
    c.hwnd = target;
    c.button = msg;
    c.time = now;
    c.pt = screen;
    return msg;
}

void notify_parents_of_click(HWND hwnd, UINT msg, POINT screen)
{
    for (Window *w = win_get(hwnd); w && (w->style & WS_CHILD) && !(w->exstyle & WS_EX_NOPARENTNOTIFY);) {
        HWND parent = w->parent;
        POINT p = screen;
        ScreenToClient(parent, &p);
        win_send(parent, WM_PARENTNOTIFY, msg, MAKELPARAM(p.x, p.y));
        w = win_get(parent);
    }
}

} // namespace

void mouse_input(HWND top_hwnd, POINT screen, UINT msg, WPARAM keys)
{
    UserState &s = user();
    HWND target = nullptr;
    int hit = HTCLIENT;
    if (win_get(s.capture)) {
        target = s.capture;
    } else {
        Window *top = win_get(top_hwnd);
        if (!top || !(top->style & WS_VISIBLE))
            return;
        if (top->style & WS_DISABLED) {
            // A disabled window (the owner of a modal box) beeps and brings
            // its active pop-up forward.
            win_send(top_hwnd, WM_SETCURSOR, (WPARAM)top_hwnd, MAKELPARAM(HTERROR, msg));
            if (is_button_down(msg)) {
                HWND popup = GetLastActivePopup(top_hwnd);
                if (popup != top_hwnd)
                    SetActiveWindow(popup);
            }
            return;
        }
        target = win_child_at(top, screen);
        hit = int(short(win_send(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y))));
        while (hit == HTTRANSPARENT) {
            Window *w = win_get(target);
            if (!w || !w->parent)
                break;
            target = w->parent;
            hit = int(short(win_send(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y))));
        }
        if (!win_get(target))
            return;
        win_send(target, WM_SETCURSOR, (WPARAM)target, MAKELPARAM(hit, msg));
        if (!win_get(target))
            return;
        if (is_button_down(msg)) {
            Window *t = win_top_of(win_get(target));
            if (t && s.active != t->hwnd) {
                LRESULT r = win_send(target, WM_MOUSEACTIVATE, (WPARAM)t->hwnd, MAKELPARAM(hit, msg));
                if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT)
                    activate_window(t->hwnd, WA_CLICKACTIVE, false);
                if (r == MA_ACTIVATEANDEAT)
                    return;
            }
            if (!win_get(target))
                return;
            if (hit == HTCLIENT)
                notify_parents_of_click(target, msg, screen);
            if (!win_get(target))
                return;
        }
    }
    if (is_button_down(msg))
        msg = double_click(target, msg, screen);
    if (hit == HTCLIENT) {
        POINT p = screen;
        ScreenToClient(target, &p);
        queue_post_input(target, msg, keys, MAKELPARAM(p.x, p.y), nullptr, -1);
    } else {
        queue_post_input(target, msg - (WM_MOUSEMOVE - WM_NCMOUSEMOVE), WPARAM(hit),
                         MAKELPARAM(screen.x, screen.y), nullptr, -1);
    }
}

extern "C" BOOL LayerMouseInput(HWND hwnd, UINT msg, int x, int y, WPARAM keys)
{
    Window *w = win_get(hwnd);
    Window *top = w ? win_top_of(w) : nullptr;
    if (!top)
        return FALSE;
    POINT screen = {x, y};
    ClientToScreen(hwnd, &screen);
    mouse_input(top->hwnd, screen, msg, keys);
    return TRUE;
}
