// The caret: one per process, owned by a window, shown when its hide count
// is zero (it is created hidden, as Windows), blinking by inverting its
// rectangle in the window's image so that a saved picture shows it.
#include "backend.h"
#include "userstate.h"

namespace {

struct Caret {
    HWND owner = nullptr;
    bool grey = false;
    int width = 0;
    int height = 0;
    POINT pos{};
    int hidden = 1;      // ShowCaret/HideCaret count
    bool on = false;     // inverted in the image right now
    UINT blink_ms = 530;
};

Caret &caret()
{
    static Caret c;
    return c;
}

void invert(Caret &c)
{
    Window *w = win_get(c.owner);
    if (!w)
        return;
    RECT r = {c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height};
    backend_invert_client_rect(w, r);
}

void turn_off(Caret &c)
{
    if (c.on) {
        invert(c);
        c.on = false;
    }
}

void turn_on(Caret &c)
{
    if (!c.on && c.hidden == 0 && win_get(c.owner) && IsWindowVisible(c.owner)) {
        invert(c);
        c.on = true;
    }
}

void restart_blink(Caret &c) { backend_caret_timer((c.owner && c.hidden == 0) ? c.blink_ms : 0); }

} // namespace

bool caret_is_grey() { return caret().grey; }

void CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height)
{
    if (!win_get(hwnd))
        return;
    DestroyCaret();
    Caret &c = caret();
    c.owner = hwnd;
    c.grey = bitmap == (HBITMAP)1;
    if (bitmap && bitmap != (HBITMAP)1) {
        BITMAP bm{};
        if (GetObject(bitmap, sizeof bm, &bm)) {
            width = bm.bmWidth;
            height = bm.bmHeight;
        }
    }
    c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    c.hidden = 1;
    c.on = false;
    restart_blink(c);
}

void DestroyCaret(void)
{
    Caret &c = caret();
    if (!c.owner)
        return;
    turn_off(c);
    c.owner = nullptr;
    c.hidden = 1;
    restart_blink(c);
}

void ShowCaret(HWND hwnd)
{
    Caret &c = caret();
    if (!c.owner || (hwnd && hwnd != c.owner) || c.hidden == 0)
        return;
    if (--c.hidden == 0) {
        turn_on(c);
        restart_blink(c);
    }
}

void HideCaret(HWND hwnd)
{
    Caret &c = caret();
    if (!c.owner || (hwnd && hwnd != c.owner))
        return;
    turn_off(c);
    if (c.hidden++ == 0)
        restart_blink(c);
}

void SetCaretPos(int x, int y)
{
    Caret &c = caret();
    if (!c.owner)
        return;
    bool was_on = c.on;
    turn_off(c);
    c.pos = {x, y};
    if (was_on || c.hidden == 0) {
        turn_on(c);
        restart_blink(c); // a moved caret shows at once, then blinks
    }
}

void GetCaretPos(POINT *pt)
{
    if (pt)
        *pt = caret().pos;
}

void SetCaretBlinkTime(UINT ms)
{
    Caret &c = caret();
    c.blink_ms = ms ? ms : 530;
    restart_blink(c);
}

UINT GetCaretBlinkTime(void) { return caret().blink_ms; }

void caret_blink()
{
    Caret &c = caret();
    if (c.on)
        turn_off(c);
    else
        turn_on(c);
}

void caret_hide_for(HWND hwnd)
{
    if (caret().owner == hwnd)
        HideCaret(hwnd);
}

void caret_show_for(HWND hwnd)
{
    if (caret().owner == hwnd)
        ShowCaret(hwnd);
}

void caret_scrolled(HWND hwnd, int dx, int dy, const RECT *area)
{
    Caret &c = caret();
    if (c.owner != hwnd)
        return;
    if (!area || PtInRect(area, c.pos)) {
        c.pos.x += dx;
        c.pos.y += dy;
    }
}

void caret_window_destroyed(HWND hwnd)
{
    Caret &c = caret();
    if (c.owner == hwnd)
        DestroyCaret();
}
