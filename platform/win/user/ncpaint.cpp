// The default drawing and hit-testing of the non-client area, in the plain
// Windows 3.1 look. Menu bars and scroll bars are drawn by their own code.
#include "backend.h"
#include "ctl.h"
#include "menu_ui.h"
#include "userstate.h"

#include <algorithm>

void nc_layout(const Window *w, NcLayout *out)
{
    *out = NcLayout{};
    int cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
    SetRect(&out->window, 0, 0, cx, cy);
    out->client = w->client;
    if (nc_desktop_framed(w)) {
        SetRect(&out->inner, w->frame.left, w->frame.top, cx - w->frame.right, cy - w->frame.bottom);
    } else {
        RECT in;
        nc_frame_insets(w->style, w->exstyle, &in); // the caption only adds to in.top
        out->frame = in.left;
        in.top = in.left;
        out->thick = (w->style & WS_THICKFRAME) != 0;
        SetRect(&out->inner, in.left, in.top, cx - in.right, cy - in.bottom);
        if ((w->style & WS_CAPTION) == WS_CAPTION) {
            int h = GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
            SetRect(&out->caption, out->inner.left, out->inner.top, out->inner.right, out->inner.top + h);
            out->inner.top += h;
        }
    }
    RECT &inner = out->inner;
    if (w->menu && !w->parent) {
        SetRect(&out->menu, inner.left, inner.top, inner.right, std::min(int(inner.bottom), inner.top + GetSystemMetrics(SM_CYMENU)));
    }
    if (w->style & WS_VSCROLL)
        SetRect(&out->vscroll, w->client.right, w->client.top, inner.right, w->client.bottom);
    if (w->style & WS_HSCROLL)
        SetRect(&out->hscroll, w->client.left, w->client.bottom, w->client.right, inner.bottom);
}

LRESULT nc_hittest_default(HWND hwnd, POINT screen)
{
    Window *w = win_get(hwnd);
    if (!w)
        return HTNOWHERE;
    POINT o;
    win_screen_origin(w, &o);
    POINT p = {screen.x - o.x, screen.y - o.y};
    NcLayout l;
    nc_layout(w, &l);
    if (!PtInRect(&l.window, p))
        return HTNOWHERE;
    if (PtInRect(&l.client, p))
        return HTCLIENT;
    if (PtInRect(&l.vscroll, p))
        return HTVSCROLL;
    if (PtInRect(&l.hscroll, p))
        return HTHSCROLL;
    if (PtInRect(&l.menu, p))
        return HTMENU;
    if (PtInRect(&l.caption, p)) {
        int box = GetSystemMetrics(SM_CXSIZE);
        if ((w->style & WS_SYSMENU) && p.x < l.caption.left + box)
            return HTSYSMENU;
        int right = l.caption.right;
        if ((w->style & WS_MAXIMIZEBOX) && p.x >= right - box)
            return HTMAXBUTTON;
        if (w->style & WS_MAXIMIZEBOX)
            right -= box;
        if ((w->style & WS_MINIMIZEBOX) && p.x >= right - box)
            return HTMINBUTTON;
        return HTCAPTION;
    }
    if (!PtInRect(&l.inner, p) && l.frame > 0) {
        if (!l.thick)
            return HTBORDER;
        int corner = GetSystemMetrics(SM_CYCAPTION);
        bool left = p.x < l.inner.left, right = p.x >= l.inner.right;
        bool top = p.y < l.inner.top, bottom = p.y >= l.inner.bottom;
        bool near_left = p.x < corner, near_right = p.x >= l.window.right - corner;
        bool near_top = p.y < corner, near_bottom = p.y >= l.window.bottom - corner;
        if ((top && near_left) || (left && near_top))
            return HTTOPLEFT;
        if ((top && near_right) || (right && near_top))
            return HTTOPRIGHT;
        if ((bottom && near_left) || (left && near_bottom))
            return HTBOTTOMLEFT;
        if ((bottom && near_right) || (right && near_bottom))
            return HTBOTTOMRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
        return left ? HTLEFT : HTRIGHT;
    }
    if (!IsRectEmpty(&l.vscroll) && !IsRectEmpty(&l.hscroll) && p.x >= l.client.right && p.y >= l.client.bottom)
        return (w->style & WS_THICKFRAME) ? HTGROWBOX : HTNOWHERE;
    return HTNOWHERE;
}

namespace {

void fill(HDC dc, const RECT &r, int color) { FillRect(dc, &r, syscolor_brush(color)); }

void frame(HDC dc, const RECT &r, int color) { FrameRect(dc, &r, syscolor_brush(color)); }

void paint_caption(HDC dc, Window *w, const RECT &cap, bool active)
{
    fill(dc, cap, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    int box = GetSystemMetrics(SM_CXSIZE);
    RECT text = cap;
    if (w->style & WS_SYSMENU) {
        RECT sys = {cap.left, cap.top, cap.left + box, cap.bottom};
        fill(dc, sys, COLOR_BTNFACE);
        // The 3.1 control-menu box: a white bar, framed, with its shadow.
        int mid = (sys.top + sys.bottom) / 2;
        RECT bar = {sys.left + 3, mid - 2, sys.right - 4, mid + 2};
        RECT shadow = bar;
        OffsetRect(&shadow, 1, 1);
        fill(dc, shadow, COLOR_BTNSHADOW);
        fill(dc, bar, COLOR_BTNHIGHLIGHT);
        frame(dc, bar, COLOR_WINDOWFRAME);
        // While its menu is open the box shows inverted, as Windows 3.1 does.
        MenuTrack *t = menu_ui().current;
        if (t && t->system && t->owner == w->hwnd) {
            RECT inner = {sys.left, sys.top, sys.right - 1, sys.bottom};
            InvertRect(dc, &inner);
        }
        RECT edge = {sys.right - 1, sys.top, sys.right, sys.bottom};
        fill(dc, edge, COLOR_WINDOWFRAME);
        text.left = sys.right;
    }
    for (DWORD b : {DWORD(WS_MAXIMIZEBOX), DWORD(WS_MINIMIZEBOX)}) {
        if (!(w->style & b))
            continue;
        RECT btn = {text.right - box, cap.top, text.right, cap.bottom};
        fill(dc, btn, COLOR_BTNFACE);
        RECT edge = {btn.left, btn.top, btn.left + 1, btn.bottom};
        fill(dc, edge, COLOR_WINDOWFRAME);
        // An arrow: up for maximize, down for minimize.
        int mx = (btn.left + btn.right) / 2, my = (btn.top + btn.bottom) / 2;
        for (int i = 0; i < 4; ++i) {
            int y = (b == WS_MAXIMIZEBOX) ? my - 2 + i : my + 1 - i;
            RECT row = {mx - i, y, mx + i + 1, y + 1};
            fill(dc, row, COLOR_BTNTEXT);
        }
        text.right = btn.left;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    DrawText(dc, w->text.c_str(), int(w->text.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void paint_menu_bar(HDC dc, Window *w, const RECT &bar) { menubar_paint(dc, w->hwnd, bar); }

} // namespace

void nc_paint_default(HWND hwnd)
{
    Window *w = win_get(hwnd);
    if (!w)
        return;
    NcLayout l;
    nc_layout(w, &l);
    Window *top = win_top_of(w);
    bool active = top && user().active == top->hwnd;
    HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    // The frame is filled whole; the client area keeps what it shows.
    ExcludeClipRect(dc, l.client.left, l.client.top, l.client.right, l.client.bottom);
    if (l.frame > 0) {
        RECT band = l.window;
        if (l.frame > 1) {
            int color = l.thick ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                                : (active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
            fill(dc, band, color);
            RECT inner = l.inner;
            if (!IsRectEmpty(&l.caption))
                inner.top = l.caption.top;
            InflateRect(&inner, 1, 1);
            frame(dc, inner, COLOR_WINDOWFRAME);
        }
        frame(dc, band, COLOR_WINDOWFRAME);
    }
    if (!IsRectEmpty(&l.caption)) {
        RECT cap = l.caption;
        cap.bottom -= 1;
        paint_caption(dc, w, cap, active);
        RECT line = {l.caption.left, l.caption.bottom - 1, l.caption.right, l.caption.bottom};
        fill(dc, line, COLOR_WINDOWFRAME);
    }
    if (!IsRectEmpty(&l.menu))
        paint_menu_bar(dc, w, l.menu);
    sb_paint_window_bars(hwnd, dc);
    ReleaseDC(hwnd, dc);
}
