// Scroll bars: the window's own bars (WS_HSCROLL, WS_VSCROLL) in the
// non-client area and SCROLLBAR controls. Both draw and track the mouse the
// same way: arrows and page areas repeat while held, the thumb is dragged
// with SB_THUMBTRACK and let go with SB_THUMBPOSITION, and every action ends
// with SB_ENDSCROLL.
#include "ctl.h"

#include <algorithm>
#include <strings.h>

namespace {

constexpr UINT REPEAT_TIMER = 0xFE5B; // the tracking loop's own timer
constexpr UINT FIRST_DELAY_MS = 400;
constexpr UINT REPEAT_MS = 50;

struct Geometry {
    RECT up{}, down{}, track{}, thumb{};
    bool has_thumb = false;
    int start = 0;  // where the track begins along the bar
    int span = 0;   // the thumb's room to move
};

int along(const RECT &r, bool vertical) { return vertical ? r.bottom - r.top : r.right - r.left; }
int across(const RECT &r, bool vertical) { return vertical ? r.right - r.left : r.bottom - r.top; }

Geometry geometry(const RECT &r, bool vertical, const ScrollBarInfo &info, bool enabled, int thumb_pos)
{
    Geometry g;
    int len = along(r, vertical), thick = across(r, vertical);
    int arrow = std::min(thick, len / 2);
    int track_len = len - 2 * arrow;
    int thumb = thick;
    if (vertical) {
        g.up = {r.left, r.top, r.right, r.top + arrow};
        g.down = {r.left, r.bottom - arrow, r.right, r.bottom};
        g.track = {r.left, r.top + arrow, r.right, r.bottom - arrow};
        g.start = r.top + arrow;
    } else {
        g.up = {r.left, r.top, r.left + arrow, r.bottom};
        g.down = {r.right - arrow, r.top, r.right, r.bottom};
        g.track = {r.left + arrow, r.top, r.right - arrow, r.bottom};
        g.start = r.left + arrow;
    }
    g.span = std::max(0, track_len - thumb);
    g.has_thumb = enabled && info.max > info.min && track_len >= thumb;
    if (g.has_thumb) {
        int pos = std::clamp(thumb_pos, info.min, info.max);
        int at = g.start + int((long long)(pos - info.min) * g.span / (info.max - info.min));
        g.thumb = vertical ? RECT{r.left, at, r.right, at + thumb} : RECT{at, r.top, at + thumb, r.bottom};
    }
    return g;
}

// One bar being tracked at a time: the mouse is one.
struct Tracking {
    HWND hwnd = nullptr;
    int bar = -1;
    int part = SB_PART_NONE;
    bool dragging = false;
    int drag_pos = 0;
};

Tracking &tracking()
{
    static Tracking t;
    return t;
}

void draw_box(HDC dc, const RECT &box, bool pressed)
{
    ctl_frame(dc, box, COLOR_WINDOWFRAME);
    RECT face = box;
    InflateRect(&face, -1, -1);
    if (!IsRectEmpty(&face))
        ctl_draw_face(dc, face, pressed);
}

} // namespace

void sb_draw_with(HDC dc, const RECT &r, bool vertical, const ScrollBarInfo &info, bool enabled, int pressed,
                  int thumb_pos, HBRUSH track_brush)
{
    if (IsRectEmpty(&r))
        return;
    Geometry g = geometry(r, vertical, info, enabled, thumb_pos);
    FillRect(dc, &r, track_brush ? track_brush : syscolor_brush(COLOR_SCROLLBAR));
    ctl_frame(dc, r, COLOR_WINDOWFRAME);
    draw_box(dc, g.up, pressed == SB_PART_LINE_UP);
    draw_box(dc, g.down, pressed == SB_PART_LINE_DOWN);
    bool arrows_on = enabled && info.max > info.min;
    ctl_draw_arrow(dc, pressed == SB_PART_LINE_UP ? RECT{g.up.left + 1, g.up.top + 1, g.up.right + 1, g.up.bottom + 1} : g.up,
                   vertical ? 0 : 2, arrows_on);
    ctl_draw_arrow(dc,
                   pressed == SB_PART_LINE_DOWN ? RECT{g.down.left + 1, g.down.top + 1, g.down.right + 1, g.down.bottom + 1}
                                                : g.down,
                   vertical ? 1 : 3, arrows_on);
    if (!g.has_thumb)
        return;
    if (pressed == SB_PART_PAGE_UP || pressed == SB_PART_PAGE_DOWN) {
        // The held page area shows inverted, as Windows 3.1 does.
        RECT page = g.track;
        InflateRect(&page, vertical ? -1 : 0, vertical ? 0 : -1);
        if (vertical)
            (pressed == SB_PART_PAGE_UP ? page.bottom : page.top) = pressed == SB_PART_PAGE_UP ? g.thumb.top : g.thumb.bottom;
        else
            (pressed == SB_PART_PAGE_UP ? page.right : page.left) = pressed == SB_PART_PAGE_UP ? g.thumb.left : g.thumb.right;
        if (!IsRectEmpty(&page))
            InvertRect(dc, &page);
    }
    draw_box(dc, g.thumb, false);
}

void sb_draw(HDC dc, const RECT &r, bool vertical, const ScrollBarInfo &info, bool enabled, int pressed)
{
    sb_draw_with(dc, r, vertical, info, enabled, pressed, info.pos, nullptr);
}

int sb_part_at(const RECT &r, bool vertical, const ScrollBarInfo &info, POINT p)
{
    if (!PtInRect(&r, p))
        return SB_PART_NONE;
    Geometry g = geometry(r, vertical, info, true, info.pos);
    if (PtInRect(&g.up, p))
        return SB_PART_LINE_UP;
    if (PtInRect(&g.down, p))
        return SB_PART_LINE_DOWN;
    if (!g.has_thumb)
        return SB_PART_NONE;
    if (PtInRect(&g.thumb, p))
        return SB_PART_THUMB;
    int c = vertical ? p.y : p.x;
    int t = vertical ? g.thumb.top : g.thumb.left;
    return c < t ? SB_PART_PAGE_UP : SB_PART_PAGE_DOWN;
}

// ---- window scroll bars ---------------------------------------------------------

bool sb_window_rect(HWND hwnd, int bar, RECT *out)
{
    Window *w = win_get(hwnd);
    if (!w || (bar != SB_HORZ && bar != SB_VERT))
        return false;
    NcLayout l;
    nc_layout(w, &l);
    RECT r = bar == SB_VERT ? l.vscroll : l.hscroll;
    if (IsRectEmpty(&r))
        return false;
    // Inside a frame the bar's outer lines are the frame's own.
    if (l.frame > 0 || nc_desktop_framed(w)) {
        if (bar == SB_VERT) {
            r.top -= 1;
            r.bottom += 1;
            if (l.frame > 0)
                r.right += 1;
        } else {
            r.left -= 1;
            r.right += 1;
            if (l.frame > 0)
                r.bottom += 1;
        }
    }
    *out = r;
    return true;
}

namespace {

int shown_pos(HWND hwnd, int bar, const ScrollBarInfo &info)
{
    const Tracking &t = tracking();
    return (t.hwnd == hwnd && t.bar == bar && t.dragging) ? t.drag_pos : info.pos;
}

int pressed_part(HWND hwnd, int bar)
{
    const Tracking &t = tracking();
    return (t.hwnd == hwnd && t.bar == bar && !t.dragging) ? t.part : SB_PART_NONE;
}

} // namespace

void sb_paint_window_bars(HWND hwnd, HDC dc)
{
    Window *w = win_get(hwnd);
    if (!w)
        return;
    bool enabled = !(w->style & WS_DISABLED);
    for (int bar : {SB_VERT, SB_HORZ}) {
        RECT r;
        if (sb_window_rect(hwnd, bar, &r))
            sb_draw_with(dc, r, bar == SB_VERT, w->bars[bar], enabled, pressed_part(hwnd, bar),
                         shown_pos(hwnd, bar, w->bars[bar]), nullptr);
    }
    NcLayout l;
    nc_layout(w, &l);
    if (!IsRectEmpty(&l.vscroll) && !IsRectEmpty(&l.hscroll)) {
        RECT corner = {l.vscroll.left, l.hscroll.top, l.vscroll.right, l.hscroll.bottom};
        ctl_fill(dc, corner, COLOR_BTNFACE);
    }
}

namespace {

struct ScrollCtl {
    ScrollBarInfo info{0, 0, 0}; // controls start with an empty range, as Windows
};

bool is_scroll_control(HWND hwnd)
{
    char cls[16];
    return GetClassName(hwnd, cls, sizeof cls) > 0 && strcasecmp(cls, "SCROLLBAR") == 0;
}

ScrollBarInfo *info_of(HWND hwnd, int bar)
{
    if (bar == SB_CTL) {
        if (!is_scroll_control(hwnd))
            return nullptr;
        ScrollCtl *c = ctl_record<ScrollCtl>(hwnd);
        return c ? &c->info : nullptr;
    }
    Window *w = win_get(hwnd);
    if (!w || (bar != SB_HORZ && bar != SB_VERT))
        return nullptr;
    return &w->bars[bar];
}

DWORD style_bit(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

void redraw_bar(HWND hwnd, int bar)
{
    if (bar == SB_CTL) {
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
        return;
    }
    Window *w = win_get(hwnd);
    if (!w || !win_really_visible(w) || !(w->style & style_bit(bar)))
        return;
    HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    sb_paint_window_bars(hwnd, dc);
    ReleaseDC(hwnd, dc);
}

// A bar that comes or goes changes the client area.
void set_bar_shown(HWND hwnd, int bar, bool show)
{
    Window *w = win_get(hwnd);
    if (!w)
        return;
    DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : style_bit(bar);
    DWORD style = show ? (w->style | bits) : (w->style & ~bits);
    if (style == w->style)
        return;
    w->style = style;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    ScrollBarInfo *info = info_of(hwnd, bar);
    if (!info)
        return 0;
    int old = info->pos;
    info->pos = std::clamp(pos, std::min(info->min, info->max), std::max(info->min, info->max));
    if (redraw && info->pos != old)
        redraw_bar(hwnd, bar);
    return old;
}

int GetScrollPos(HWND hwnd, int bar)
{
    ScrollBarInfo *info = info_of(hwnd, bar);
    return info ? info->pos : 0;
}

void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw)
{
    ScrollBarInfo *info = info_of(hwnd, bar);
    if (!info)
        return;
    if (min > max)
        std::swap(min, max);
    bool changed = info->min != min || info->max != max;
    info->min = min;
    info->max = max;
    info->pos = std::clamp(info->pos, min, max);
    if (bar != SB_CTL) {
        // Windows 3.1: an empty range takes a window's bar away, a range brings it back.
        Window *w = win_get(hwnd);
        bool has = w && (w->style & style_bit(bar));
        if (has != (min != max)) {
            set_bar_shown(hwnd, bar, min != max);
            return;
        }
    }
    if (redraw && changed)
        redraw_bar(hwnd, bar);
}

void GetScrollRange(HWND hwnd, int bar, int *min, int *max)
{
    ScrollBarInfo *info = info_of(hwnd, bar);
    if (min)
        *min = info ? info->min : 0;
    if (max)
        *max = info ? info->max : 0;
}

void ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (bar == SB_CTL) {
        if (is_scroll_control(hwnd))
            ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return;
    }
    if (bar == SB_HORZ || bar == SB_VERT || bar == SB_BOTH)
        set_bar_shown(hwnd, bar, show != 0);
}

// ---- tracking -------------------------------------------------------------------

namespace {

struct Target {
    HWND notify = nullptr;   // who gets WM_xSCROLL
    UINT msg = WM_VSCROLL;
    WORD ctl_word = 0;       // a control's handle word in lParam, 0 for a window's bar
    bool vertical = true;
    RECT screen_rect{};      // the bar on the screen
};

bool target_of(HWND hwnd, int bar, Target *t)
{
    RECT r;
    POINT o;
    if (bar == SB_CTL) {
        Window *w = win_get(hwnd);
        if (!w)
            return false;
        GetClientRect(hwnd, &r);
        win_client_origin(w, &o);
        t->notify = GetParent(hwnd);
        t->vertical = (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0;
        t->ctl_word = LOWORD((UINT_PTR)hwnd);
    } else {
        Window *w = win_get(hwnd);
        if (!w || !sb_window_rect(hwnd, bar, &r))
            return false;
        win_screen_origin(w, &o);
        t->notify = hwnd;
        t->vertical = bar == SB_VERT;
    }
    OffsetRect(&r, o.x, o.y);
    t->screen_rect = r;
    t->msg = t->vertical ? WM_VSCROLL : WM_HSCROLL;
    return true;
}

void send_code(const Target &t, int code, int pos)
{
    if (IsWindow(t.notify))
        SendMessage(t.notify, t.msg, WPARAM(code), MAKELPARAM(pos, t.ctl_word));
}

POINT message_point(const MSG &m)
{
    POINT p = {short(LOWORD(m.lParam)), short(HIWORD(m.lParam))};
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
        ClientToScreen(m.hwnd, &p);
    return p;
}

bool is_mouse(UINT msg)
{
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK);
}

bool is_left_up(UINT msg) { return msg == WM_LBUTTONUP || msg == WM_NCLBUTTONUP; }

int drag_position(const Target &t, const ScrollBarInfo &info, POINT p, int grab)
{
    RECT local = t.screen_rect;
    Geometry g = geometry(local, t.vertical, info, true, info.pos);
    if (g.span <= 0 || info.max <= info.min)
        return info.pos;
    int c = (t.vertical ? p.y : p.x) - grab - g.start;
    long long v = info.min + ((long long)c * (info.max - info.min) + g.span / 2) / g.span;
    return int(std::clamp<long long>(v, info.min, info.max));
}

} // namespace

void sb_track(HWND hwnd, int bar, POINT start)
{
    Target t;
    ScrollBarInfo *info = info_of(hwnd, bar);
    if (!info || !target_of(hwnd, bar, &t))
        return;
    int part = sb_part_at(t.screen_rect, t.vertical, *info, start);
    if (part == SB_PART_NONE)
        return;
    Tracking &tr = tracking();
    tr = Tracking{hwnd, bar, part, part == SB_PART_THUMB, info->pos};
    int grab = 0;
    if (part == SB_PART_THUMB) {
        Geometry g = geometry(t.screen_rect, t.vertical, *info, true, info->pos);
        grab = t.vertical ? start.y - g.thumb.top : start.x - g.thumb.left;
    }
    SetCapture(hwnd);
    redraw_bar(hwnd, bar);
    static const int CODES[] = {-1, SB_LINEUP, SB_PAGEUP, -1, SB_PAGEDOWN, SB_LINEDOWN};
    POINT last = start;
    if (part != SB_PART_THUMB) {
        send_code(t, CODES[part], info_of(hwnd, bar) ? info_of(hwnd, bar)->pos : 0);
        SetTimer(hwnd, REPEAT_TIMER, FIRST_DELAY_MS, nullptr);
    }
    int drag = tr.drag_pos;
    for (;;) {
        if (!IsWindow(hwnd) || GetCapture() != hwnd)
            break;
        MSG m;
        if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        if (m.message == WM_QUIT) {
            PostQuitMessage(int(m.wParam));
            break;
        }
        if (m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == REPEAT_TIMER) {
            SetTimer(hwnd, REPEAT_TIMER, REPEAT_MS, nullptr);
            info = info_of(hwnd, bar);
            // Held on the part it started on (a page area until the thumb reaches the pointer).
            if (info && sb_part_at(t.screen_rect, t.vertical, *info, last) == part)
                send_code(t, CODES[part], info->pos);
            continue;
        }
        if (!is_mouse(m.message)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
            continue;
        }
        last = message_point(m);
        info = info_of(hwnd, bar);
        if (!info)
            break;
        if (part == SB_PART_THUMB && m.message != WM_LBUTTONDOWN && m.message != WM_NCLBUTTONDOWN) {
            int p = drag_position(t, *info, last, grab);
            if (p != drag) {
                drag = p;
                tr.drag_pos = p;
                redraw_bar(hwnd, bar);
                send_code(t, SB_THUMBTRACK, p);
            }
        } else if (part != SB_PART_THUMB) {
            int now = sb_part_at(t.screen_rect, t.vertical, *info, last) == part ? part : SB_PART_NONE;
            if (now != tr.part) {
                tr.part = now;
                redraw_bar(hwnd, bar);
            }
        }
        if (is_left_up(m.message))
            break;
    }
    if (IsWindow(hwnd)) {
        KillTimer(hwnd, REPEAT_TIMER);
        if (GetCapture() == hwnd)
            ReleaseCapture();
    }
    tracking() = Tracking{};
    if (part == SB_PART_THUMB)
        send_code(t, SB_THUMBPOSITION, drag);
    send_code(t, SB_ENDSCROLL, 0);
    if (IsWindow(hwnd))
        redraw_bar(hwnd, bar);
}

// ---- the SCROLLBAR control ------------------------------------------------------

namespace {

LRESULT scroll_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    ScrollCtl *c = ctl_record<ScrollCtl>(h);
    if (!c && msg != WM_NCCREATE)
        return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE:
        SetWindowLong(h, CTL_RECORD, (LONG_PTR) new ScrollCtl);
        return DefWindowProc(h, msg, wp, lp);
    case WM_NCDESTROY:
        SetWindowLong(h, CTL_RECORD, 0);
        delete c;
        return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc) {
            RECT r;
            GetClientRect(h, &r);
            DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
            HBRUSH brush = ctl_color(h, dc, CTLCOLOR_SCROLLBAR);
            if (style & SBS_SIZEBOX) {
                ctl_fill(dc, r, COLOR_BTNFACE);
            } else {
                const Tracking &t = tracking();
                bool mine = t.hwnd == h;
                sb_draw_with(dc, r, style & SBS_VERT, c->info, IsWindowEnabled(h),
                             mine && !t.dragging ? t.part : SB_PART_NONE, mine && t.dragging ? t.drag_pos : c->info.pos,
                             brush);
            }
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetWindowLong(h, GWL_STYLE) & SBS_SIZEBOX)
            return 0;
        if (GetWindowLong(h, GWL_STYLE) & WS_TABSTOP)
            SetFocus(h);
        POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
        ClientToScreen(h, &p);
        sb_track(h, SB_CTL, p);
        return 0;
    }
    case WM_KEYDOWN: {
        int code = -1;
        switch (wp) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
        }
        if (code >= 0) {
            Target t;
            if (target_of(h, SB_CTL, &t))
                send_code(t, code, c->info.pos);
        }
        return 0;
    }
    case WM_KEYUP:
        if (wp == VK_UP || wp == VK_DOWN || wp == VK_LEFT || wp == VK_RIGHT || wp == VK_PRIOR || wp == VK_NEXT ||
            wp == VK_HOME || wp == VK_END) {
            Target t;
            if (target_of(h, SB_CTL, &t))
                send_code(t, SB_ENDSCROLL, 0);
        }
        return 0;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

void ctl_register_scrollbar()
{
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = scroll_proc;
    wc.cbWndExtra = CTL_EXTRA;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "SCROLLBAR";
    RegisterClass(&wc);
}
