// DefWindowProc's SC_MOVE and SC_SIZE: the window follows the mouse (from
// a press on the caption or a sizing border) or the arrow keys (from the
// system menu) until a click or Enter keeps it, or Escape puts it back.
// The window itself moves as it goes: there is no outline to draw over a
// desktop that is not ours.
#include "menu_ui.h"
#include "userstate.h"

#include <algorithm>

namespace {

constexpr int KEY_STEP = 8; // pixels an arrow moves, as Windows 3.1

// Which edges follow: a move takes them all.
enum Edge : unsigned { EDGE_LEFT = 1, EDGE_RIGHT = 2, EDGE_TOP = 4, EDGE_BOTTOM = 8 };
constexpr unsigned EDGE_ALL = EDGE_LEFT | EDGE_RIGHT | EDGE_TOP | EDGE_BOTTOM;

// SC_SIZE's low four bits, as Windows sends them (1 left ... 8 bottom right).
unsigned edges_of_size_code(unsigned code)
{
    static const unsigned EDGES[] = {0,
                                     EDGE_LEFT,
                                     EDGE_RIGHT,
                                     EDGE_TOP,
                                     EDGE_TOP | EDGE_LEFT,
                                     EDGE_TOP | EDGE_RIGHT,
                                     EDGE_BOTTOM,
                                     EDGE_BOTTOM | EDGE_LEFT,
                                     EDGE_BOTTOM | EDGE_RIGHT};
    return code < sizeof EDGES / sizeof EDGES[0] ? EDGES[code] : 0;
}

struct Tracker {
    HWND hwnd = nullptr;
    bool sizing = false;
    unsigned edges = 0;   // 0 while a keyboard size waits for its first arrow
    bool by_mouse = false;
    RECT start{};         // the window at the start, in its parent's coordinates
    RECT now{};
    POINT anchor{};       // where the mouse started, on the screen
    POINT min_size{};
};

RECT parent_rect(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    if (HWND parent = GetParent(hwnd); parent && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(nullptr, parent, (POINT *)&r, 2);
    return r;
}

void apply(Tracker &t, int dx, int dy)
{
    RECT r = t.start;
    if (t.edges & EDGE_LEFT)
        r.left = std::min<int>(r.left + dx, r.right - t.min_size.x);
    if (t.edges & EDGE_RIGHT)
        r.right = std::max<int>(r.right + dx, r.left + t.min_size.x);
    if (t.edges & EDGE_TOP)
        r.top = std::min<int>(r.top + dy, r.bottom - t.min_size.y);
    if (t.edges & EDGE_BOTTOM)
        r.bottom = std::max<int>(r.bottom + dy, r.top + t.min_size.y);
    if (!t.sizing) { // a move keeps the size whatever the limits
        r = t.start;
        OffsetRect(&r, dx, dy);
    }
    if (EqualRect(&r, &t.now))
        return;
    t.now = r;
    SetWindowPos(t.hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (t.sizing ? 0 : SWP_NOSIZE));
}

POINT screen_point(const MSG &m)
{
    POINT p = {short(LOWORD(m.lParam)), short(HIWORD(m.lParam))};
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
        ClientToScreen(m.hwnd, &p);
    return p;
}

// An arrow: a keyboard size picks its edge with the first one.
void arrow(Tracker &t, UINT vk, POINT *offset)
{
    if (t.sizing && !t.edges) {
        t.edges = vk == VK_LEFT ? EDGE_LEFT : vk == VK_RIGHT ? EDGE_RIGHT : vk == VK_UP ? EDGE_TOP : EDGE_BOTTOM;
        return;
    }
    offset->x += vk == VK_LEFT ? -KEY_STEP : vk == VK_RIGHT ? KEY_STEP : 0;
    offset->y += vk == VK_UP ? -KEY_STEP : vk == VK_DOWN ? KEY_STEP : 0;
}

void run(Tracker &t)
{
    SetCapture(t.hwnd);
    POINT offset = {0, 0};
    bool keep = true;
    for (;;) {
        if (!IsWindow(t.hwnd) || GetCapture() != t.hwnd)
            break;
        MSG m;
        if (!GetMessage(&m, nullptr, 0, 0)) {
            PostQuitMessage(int(m.wParam));
            break;
        }
        bool mouse = (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                     (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK);
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            UINT vk = UINT(m.wParam);
            if (vk == VK_RETURN)
                break;
            if (vk == VK_ESCAPE) {
                keep = false;
                break;
            }
            if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN) {
                arrow(t, vk, &offset);
                apply(t, offset.x, offset.y);
            }
            continue;
        }
        if (mouse) {
            POINT p = screen_point(m);
            if (t.by_mouse && (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE)) {
                offset = POINT{p.x - t.anchor.x, p.y - t.anchor.y};
                apply(t, offset.x, offset.y);
            }
            if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP || m.message == WM_LBUTTONDOWN ||
                m.message == WM_NCLBUTTONDOWN) {
                if (t.by_mouse && (m.message == WM_LBUTTONDOWN || m.message == WM_NCLBUTTONDOWN))
                    continue;
                break;
            }
            continue;
        }
        if (m.message != WM_KEYUP && m.message != WM_SYSKEYUP && m.message != WM_CHAR && m.message != WM_SYSCHAR) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    if (IsWindow(t.hwnd) && GetCapture() == t.hwnd)
        ReleaseCapture();
    if (!keep && IsWindow(t.hwnd)) {
        t.now = t.start;
        SetWindowPos(t.hwnd, nullptr, t.start.left, t.start.top, t.start.right - t.start.left,
                     t.start.bottom - t.start.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

} // namespace

void defwnd_move_size(HWND hwnd, WPARAM wp, LPARAM lp)
{
    Window *w = win_get(hwnd);
    if (!w || IsZoomed(hwnd) || IsIconic(hwnd) || menu_ui().current || GetCapture())
        return;
    Tracker t;
    t.hwnd = hwnd;
    t.sizing = (wp & 0xFFF0) == SC_SIZE;
    if (t.sizing && !(w->style & WS_THICKFRAME))
        return;
    unsigned code = unsigned(wp & 0x000F);
    t.by_mouse = code != 0;
    t.edges = t.sizing ? edges_of_size_code(code) : EDGE_ALL;
    if (t.sizing && t.by_mouse && !t.edges)
        return;
    t.start = t.now = parent_rect(hwnd);
    t.anchor = POINT{short(LOWORD(lp)), short(HIWORD(lp))};
    t.min_size = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    MINMAXINFO mmi{};
    mmi.ptMinTrackSize = t.min_size;
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    if (IsWindow(hwnd))
        t.min_size = POINT{std::max(1, int(mmi.ptMinTrackSize.x)), std::max(1, int(mmi.ptMinTrackSize.y))};
    run(t);
}
