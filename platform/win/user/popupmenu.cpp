// Pop-up menus: their windows (class "#32768"), how they look, and the modal
// loop that drives a menu bar or a TrackPopupMenu menu with the mouse and
// the keyboard, sending WM_INITMENUPOPUP, WM_MENUSELECT and WM_ENTERIDLE to
// the owner and posting the chosen command.
#include "backend.h"
#include "menu_ui.h"
#include "userstate.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

const char POPUP_CLASS[] = "#32768";
constexpr int BORDER = 1;
constexpr int SEPARATOR_H = 8;
constexpr int ITEM_EXTRA_H = 4;     // above and below the text of an item
constexpr int CHECK_CHARS = 2;      // room for the check mark, in average characters
constexpr int ARROW_CHARS = 2;      // room for a sub-menu's arrow
constexpr int ACCEL_GAP_CHARS = 3;  // between an item's text and its key
constexpr UINT MENUSELECT_CLOSED = 0xFFFF;

struct Metrics {
    int char_w = 8;
    int char_h = 16;
};

Metrics metrics()
{
    Metrics m;
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        TEXTMETRIC tm{};
        if (GetTextMetrics(dc, &tm)) {
            m.char_w = std::max(1, int(tm.tmAveCharWidth));
            m.char_h = std::max(1, int(tm.tmHeight));
        }
        DeleteDC(dc);
    }
    return m;
}

std::string item_text(HMENU menu, int i)
{
    char t[256] = "";
    GetMenuString(menu, UINT(i), t, sizeof t, MF_BYPOSITION);
    return t;
}

bool is_separator(HMENU menu, int i)
{
    UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    return (state & MF_SEPARATOR) && !(state & MF_POPUP);
}

bool is_disabled(HMENU menu, int i)
{
    return GetMenuState(menu, UINT(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED);
}

int text_width(HDC dc, const std::string &s)
{
    RECT r = {0, 0, 0, 0};
    DrawText(dc, s.c_str(), int(s.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    return r.right - r.left;
}

void layout_level(MenuLevel *lv, SIZE *size)
{
    Metrics m = metrics();
    HDC dc = CreateCompatibleDC(nullptr);
    int n = GetMenuItemCount(lv->menu);
    int label_w = 0, accel_w = 0;
    for (int i = 0; i < n && dc; ++i) {
        std::string label, accel;
        menu_text_split(item_text(lv->menu, i).c_str(), &label, &accel);
        label_w = std::max(label_w, text_width(dc, label));
        accel_w = std::max(accel_w, text_width(dc, accel));
    }
    if (dc)
        DeleteDC(dc);
    int width = CHECK_CHARS * m.char_w + label_w + (accel_w ? ACCEL_GAP_CHARS * m.char_w + accel_w : 0) +
                ARROW_CHARS * m.char_w;
    lv->items.clear();
    int y = BORDER;
    for (int i = 0; i < n; ++i) {
        int h = is_separator(lv->menu, i) ? SEPARATOR_H : m.char_h + ITEM_EXTRA_H;
        lv->items.push_back(RECT{BORDER, y, BORDER + width, y + h});
        y += h;
    }
    size->cx = width + 2 * BORDER;
    size->cy = y + BORDER;
}

MenuLevel *level_of(HWND wnd)
{
    MenuTrack *t = menu_ui().current;
    if (!t)
        return nullptr;
    for (MenuLevel &lv : t->levels)
        if (lv.wnd == wnd)
            return &lv;
    return nullptr;
}

void draw_check(HDC dc, const RECT &r, COLORREF c)
{
    int cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
    for (int k = 0; k < 2; ++k) { // two pixels thick
        for (int i = 0; i < 3; ++i)
            SetPixel(dc, cx - 3 + i, cy + i + k - 1, c);
        for (int i = 0; i < 6; ++i)
            SetPixel(dc, cx - 1 + i, cy + 1 - i + k, c);
    }
}

void draw_arrow(HDC dc, const RECT &r, COLORREF c)
{
    int cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
    for (int i = 0; i < 4; ++i)
        for (int y = -3 + i; y <= 3 - i; ++y)
            SetPixel(dc, cx - 2 + i, cy + y, c);
}

void paint_level(HWND wnd, HDC dc)
{
    MenuLevel *lv = level_of(wnd);
    RECT client;
    GetClientRect(wnd, &client);
    FillRect(dc, &client, syscolor_brush(COLOR_MENU));
    FrameRect(dc, &client, syscolor_brush(COLOR_WINDOWFRAME));
    if (!lv)
        return;
    Metrics m = metrics();
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < lv->items.size(); ++i) {
        RECT r = lv->items[i];
        int n = int(i);
        if (is_separator(lv->menu, n)) {
            RECT line = {r.left, (r.top + r.bottom) / 2, r.right, (r.top + r.bottom) / 2 + 1};
            FillRect(dc, &line, syscolor_brush(COLOR_WINDOWFRAME));
            continue;
        }
        UINT state = GetMenuState(lv->menu, UINT(n), MF_BYPOSITION);
        bool hot = n == lv->sel;
        if (hot)
            FillRect(dc, &r, syscolor_brush(COLOR_HIGHLIGHT));
        COLORREF c = GetSysColor(hot ? COLOR_HIGHLIGHTTEXT
                                     : (state & MF_GRAYED) ? COLOR_GRAYTEXT : COLOR_MENUTEXT);
        SetTextColor(dc, c);
        std::string label, accel;
        menu_text_split(item_text(lv->menu, n).c_str(), &label, &accel);
        RECT text = {r.left + CHECK_CHARS * m.char_w, r.top, r.right - ARROW_CHARS * m.char_w, r.bottom};
        DrawText(dc, label.c_str(), int(label.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (!accel.empty())
            DrawText(dc, accel.c_str(), int(accel.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        if (state & MF_CHECKED) {
            RECT box = {r.left, r.top, r.left + CHECK_CHARS * m.char_w, r.bottom};
            draw_check(dc, box, c);
        }
        if (state & MF_POPUP) {
            RECT box = {r.right - ARROW_CHARS * m.char_w, r.top, r.right, r.bottom};
            draw_arrow(dc, box, c);
        }
    }
}

LRESULT popup_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc)
            paint_level(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

void register_popup_class()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
    wc.lpfnWndProc = popup_proc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = POPUP_CLASS;
    RegisterClass(&wc);
}

void redraw_bar(MenuTrack *t)
{
    if (t->bar && IsWindow(t->owner))
        DrawMenuBar(t->owner);
}

void tell_select(MenuTrack *t, HMENU menu, int i)
{
    if (!IsWindow(t->owner))
        return;
    if (i < 0) {
        SendMessage(t->owner, WM_MENUSELECT, 0, MAKELPARAM(0, LOWORD((uintptr_t)menu)));
        return;
    }
    UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION) & 0xFF;
    HMENU sub = GetSubMenu(menu, i);
    WPARAM wp = sub ? (WPARAM)sub : WPARAM(GetMenuItemID(menu, i));
    UINT flags = (state & ~MF_POPUP) | (sub ? MF_POPUP : 0) | MF_HILITE | (t->system ? MF_SYSMENU : 0);
    SendMessage(t->owner, WM_MENUSELECT, wp, MAKELPARAM(flags, LOWORD((uintptr_t)menu)));
}

void select_item(MenuTrack *t, MenuLevel *lv, int i)
{
    if (lv->sel == i)
        return;
    lv->sel = i;
    if (lv->wnd)
        InvalidateRect(lv->wnd, nullptr, FALSE);
    tell_select(t, lv->menu, i);
}

// The next item that can be selected, round the end; -1 when none.
int step_item(HMENU menu, int from, int dir)
{
    int n = GetMenuItemCount(menu);
    for (int k = 1; k <= n; ++k) {
        int i = ((from + dir * k) % n + n) % n;
        if (from < 0 && dir > 0)
            i = k - 1;
        else if (from < 0)
            i = n - k;
        if (!is_separator(menu, i))
            return i;
    }
    return -1;
}

void choose(MenuTrack *t, HMENU menu, int i)
{
    if (i < 0 || is_separator(menu, i))
        return;
    if (is_disabled(menu, i)) {
        t->done = true; // a grayed item closes the menu and gives nothing
        return;
    }
    t->chosen = true;
    t->command = GetMenuItemID(menu, i);
    t->done = true;
}

POINT screen_of_item(const MenuLevel &lv, int i, bool right_side)
{
    RECT r = lv.items[size_t(i)];
    POINT p = {right_side ? r.right : r.left, r.top - BORDER};
    ClientToScreen(lv.wnd, &p);
    return p;
}

// Opens the sub-menu of the selected item of the last level, if it has one.
bool open_sub(MenuTrack *t, bool select_first)
{
    if (t->levels.empty())
        return false;
    MenuLevel &lv = t->levels.back();
    if (lv.sel < 0)
        return false;
    HMENU sub = GetSubMenu(lv.menu, lv.sel);
    if (!sub || is_disabled(lv.menu, lv.sel))
        return false;
    int index = lv.sel;
    POINT at = screen_of_item(lv, index, true);
    menu_open_level(t, sub, at, select_first, index);
    return true;
}

char mnemonic_of(const std::string &text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return char(toupper(BYTE(text[i + 1])));
    }
    return 0;
}

void menu_letter(MenuTrack *t, char c)
{
    c = char(toupper(BYTE(c)));
    if (t->levels.empty()) {
        if (!t->bar)
            return;
        int n = GetMenuItemCount(t->bar);
        for (int i = 0; i < n; ++i)
            if (mnemonic_of(item_text(t->bar, i)) == c) {
                menu_select_bar(t, i, true, true);
                if (!GetSubMenu(t->bar, i))
                    choose(t, t->bar, i);
                return;
            }
        MessageBeep(0);
        return;
    }
    MenuLevel &lv = t->levels.back();
    int n = GetMenuItemCount(lv.menu);
    for (int i = 0; i < n; ++i) {
        if (mnemonic_of(item_text(lv.menu, i)) != c)
            continue;
        select_item(t, &lv, i);
        if (!open_sub(t, true))
            choose(t, lv.menu, i);
        return;
    }
    MessageBeep(0);
}

// The first or last item of the bar: where the arrows go on to the system menu.
bool at_bar_end(const MenuTrack *t, int dir)
{
    if (!t->bar || t->bar_sel < 0)
        return false;
    int next = step_item(t->bar, t->bar_sel, dir);
    return dir < 0 ? next >= t->bar_sel : next <= t->bar_sel; // the step wraps round
}

// From the bar to the system menu and back, as Windows' arrows go round.
bool enter_system(MenuTrack *t)
{
    menu_close_levels(t, 0);
    int was = t->bar_sel;
    t->bar_sel = -1;
    t->bar_open = false;
    redraw_bar(t);
    if (sysmenu_open_in(t, true))
        return true;
    t->bar_sel = was;
    return false;
}

void leave_system(MenuTrack *t, int bar_item)
{
    menu_close_levels(t, 0);
    t->system = false;
    if (Window *w = win_get(t->owner))
        paint_invalidate_frame(w);
    if (t->owned_menu) {
        DestroyMenu(t->owned_menu);
        t->owned_menu = nullptr;
    }
    menu_select_bar(t, bar_item, true, true);
}

void menu_key(MenuTrack *t, UINT vk)
{
    if (t->bar && t->system && t->levels.size() == 1) {
        // The system menu reached from the bar.
        int n = GetMenuItemCount(t->bar);
        if (vk == VK_LEFT && n > 0) {
            leave_system(t, step_item(t->bar, 0, -1));
            return;
        }
        if (vk == VK_RIGHT && n > 0) {
            leave_system(t, step_item(t->bar, -1, 1));
            return;
        }
        if (vk == VK_ESCAPE) {
            t->done = true;
            return;
        }
    }
    bool in_levels = !t->levels.empty();
    switch (vk) {
    case VK_MENU:
    case VK_F10: t->done = true; return;
    case VK_ESCAPE:
        if (t->levels.size() > 1 || (in_levels && !t->bar)) {
            menu_close_levels(t, t->levels.size() - 1);
            if (t->levels.empty())
                t->done = true;
        } else if (in_levels) {
            menu_close_levels(t, 0);
            t->bar_open = false;
        } else {
            t->done = true;
        }
        return;
    case VK_LEFT:
        if (t->levels.size() > 1)
            menu_close_levels(t, t->levels.size() - 1);
        else if (at_bar_end(t, -1) && enter_system(t))
            return;
        else if (t->bar)
            menu_select_bar(t, step_item(t->bar, t->bar_sel, -1), t->bar_open, true);
        return;
    case VK_RIGHT:
        if (open_sub(t, true))
            return;
        if (at_bar_end(t, 1) && enter_system(t))
            return;
        if (t->bar)
            menu_select_bar(t, step_item(t->bar, t->bar_sel, 1), t->bar_open, true);
        return;
    case VK_UP:
    case VK_DOWN: {
        int dir = vk == VK_DOWN ? 1 : -1;
        if (in_levels) {
            MenuLevel &lv = t->levels.back();
            select_item(t, &lv, step_item(lv.menu, lv.sel, dir));
        } else if (t->bar) {
            menu_select_bar(t, t->bar_sel, true, true);
        }
        return;
    }
    case VK_RETURN:
        if (in_levels) {
            MenuLevel &lv = t->levels.back();
            if (!open_sub(t, true))
                choose(t, lv.menu, lv.sel);
        } else if (t->bar && t->bar_sel >= 0) {
            if (GetSubMenu(t->bar, t->bar_sel))
                menu_select_bar(t, t->bar_sel, true, true);
            else
                choose(t, t->bar, t->bar_sel);
        }
        return;
    default: return;
    }
}

// Where the mouse is: a level and item (level -1: the bar), or nothing.
bool hit(MenuTrack *t, POINT screen, int *level, int *item)
{
    for (int k = int(t->levels.size()) - 1; k >= 0; --k) {
        MenuLevel &lv = t->levels[size_t(k)];
        POINT p = screen;
        ScreenToClient(lv.wnd, &p);
        RECT client;
        GetClientRect(lv.wnd, &client);
        if (!PtInRect(&client, p))
            continue;
        *level = k;
        *item = -1;
        for (size_t i = 0; i < lv.items.size(); ++i)
            if (PtInRect(&lv.items[i], p))
                *item = int(i);
        return true;
    }
    if (t->bar) {
        std::vector<RECT> rects;
        menubar_item_rects(t->owner, &rects);
        Window *w = win_get(t->owner);
        if (!w)
            return false;
        POINT origin;
        win_screen_origin(w, &origin);
        POINT p = {screen.x - origin.x, screen.y - origin.y};
        for (size_t i = 0; i < rects.size(); ++i)
            if (PtInRect(&rects[i], p)) {
                *level = -1;
                *item = int(i);
                return true;
            }
    }
    return false;
}

bool is_button_down(const MenuTrack *t, UINT m)
{
    return m == WM_LBUTTONDOWN || m == WM_NCLBUTTONDOWN ||
           (t->button_down == WM_RBUTTONDOWN && (m == WM_RBUTTONDOWN || m == WM_NCRBUTTONDOWN));
}

bool is_button_up(const MenuTrack *t, UINT m)
{
    return m == WM_LBUTTONUP || m == WM_NCLBUTTONUP ||
           (t->button_down == WM_RBUTTONDOWN && (m == WM_RBUTTONUP || m == WM_NCRBUTTONUP));
}

void menu_mouse(MenuTrack *t, const MSG &m)
{
    POINT screen = {short(LOWORD(m.lParam)), short(HIWORD(m.lParam))};
    bool nc = m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK;
    if (!nc)
        ClientToScreen(m.hwnd, &screen);
    if (t->system && (m.message == WM_NCLBUTTONDBLCLK || m.message == WM_LBUTTONDBLCLK) &&
        PtInRect(&t->sys_box, screen)) {
        // Windows 3.1: a double click on the control-menu box closes the window.
        t->chosen = true;
        t->command = SC_CLOSE;
        t->done = true;
        return;
    }
    int level = 0, item = -1;
    bool over = hit(t, screen, &level, &item);
    bool down = is_button_down(t, m.message), up = is_button_up(t, m.message);
    bool move = m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE;
    if (!over) {
        if (down)
            t->done = true; // a press outside the menu closes it
        return;
    }
    if (level < 0) {
        if (item != t->bar_sel && (t->bar_open || down))
            menu_select_bar(t, item, true, false);
        else if (down && item == t->bar_sel && !t->bar_open)
            menu_select_bar(t, item, true, false);
        else if (up && !GetSubMenu(t->bar, item))
            choose(t, t->bar, item);
        return;
    }
    menu_close_levels(t, size_t(level) + 1);
    MenuLevel &lv = t->levels[size_t(level)];
    if (move || down) {
        select_item(t, &lv, item >= 0 && !is_separator(lv.menu, item) ? item : -1);
        if (down)
            open_sub(t, false);
    } else if (up && item >= 0) {
        select_item(t, &lv, item);
        if (!open_sub(t, false))
            choose(t, lv.menu, item);
    }
}

bool is_key(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }
bool is_mouse(UINT m)
{
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

void handle(MenuTrack *t, MSG &m)
{
    if (is_key(m.message)) {
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            TranslateMessage(&m);
            menu_key(t, UINT(m.wParam));
        } else if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
            if (m.wParam > ' ')
                menu_letter(t, char(m.wParam));
        }
        return;
    }
    if (is_mouse(m.message)) {
        menu_mouse(t, m);
        return;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
}

} // namespace

void menu_text_split(const char *text, std::string *label, std::string *accel)
{
    const char *tab = strchr(text, '\t');
    *label = tab ? std::string(text, size_t(tab - text)) : std::string(text);
    *accel = tab ? std::string(tab + 1) : std::string();
}

void menu_open_level(MenuTrack *t, HMENU menu, POINT at, bool select_first, int index_in_parent)
{
    register_popup_class();
    if (IsWindow(t->owner))
        SendMessage(t->owner, WM_INITMENUPOPUP, (WPARAM)menu,
                    MAKELPARAM(index_in_parent, t->system && t->levels.empty()));
    if (t->done || !IsMenu(menu) || GetMenuItemCount(menu) <= 0)
        return;
    MenuLevel lv;
    lv.menu = menu;
    SIZE size;
    layout_level(&lv, &size);
    int scx = GetSystemMetrics(SM_CXSCREEN), scy = GetSystemMetrics(SM_CYSCREEN);
    int x = std::clamp(int(at.x), 0, std::max(0, scx - int(size.cx)));
    int y = std::clamp(int(at.y), 0, std::max(0, scy - int(size.cy)));
    lv.wnd = CreateWindowEx(WS_EX_TOPMOST, POPUP_CLASS, "", WS_POPUP, x, y, size.cx, size.cy, t->owner, nullptr,
                            nullptr, nullptr);
    if (!lv.wnd)
        return;
    t->levels.push_back(lv);
    SetWindowPos(lv.wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (select_first)
        select_item(t, &t->levels.back(), step_item(menu, -1, 1));
}

void menu_close_levels(MenuTrack *t, size_t keep)
{
    while (t->levels.size() > keep) {
        HWND wnd = t->levels.back().wnd;
        t->levels.pop_back();
        if (IsWindow(wnd))
            DestroyWindow(wnd);
    }
}

void menu_select_bar(MenuTrack *t, int index, bool open, bool select_first)
{
    menu_close_levels(t, 0);
    t->bar_sel = index;
    t->bar_open = false;
    redraw_bar(t);
    if (index < 0)
        return;
    tell_select(t, t->bar, index);
    HMENU sub = GetSubMenu(t->bar, index);
    if (!open || !sub || is_disabled(t->bar, index))
        return;
    std::vector<RECT> rects;
    menubar_item_rects(t->owner, &rects);
    Window *w = win_get(t->owner);
    if (!w || size_t(index) >= rects.size())
        return;
    POINT origin;
    win_screen_origin(w, &origin);
    POINT at = {origin.x + rects[size_t(index)].left, origin.y + rects[size_t(index)].bottom + 1};
    t->bar_open = true;
    menu_open_level(t, sub, at, select_first, index);
}

void menu_run(MenuTrack *t)
{
    menu_ui().current = t;
    HWND owner = t->owner;
    HWND old_capture = SetCapture(owner);
    bool quit = false;
    int quit_code = 0;
    MSG m;
    while (!t->done && IsWindow(owner)) {
        if (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE) && !t->idle_sent) {
            t->idle_sent = true;
            HWND shown = t->levels.empty() ? owner : t->levels.back().wnd;
            SendMessage(owner, WM_ENTERIDLE, MSGF_MENU, (LPARAM)shown);
            continue;
        }
        if (!GetMessage(&m, nullptr, 0, 0)) {
            quit = true;
            quit_code = int(m.wParam);
            break;
        }
        t->idle_sent = false;
        handle(t, m);
    }
    menu_close_levels(t, 0);
    t->bar_sel = -1;
    if (t->owned_menu) {
        DestroyMenu(t->owned_menu);
        t->owned_menu = nullptr;
    }
    if (GetCapture() == owner)
        ReleaseCapture();
    if (old_capture && IsWindow(old_capture))
        SetCapture(old_capture);
    menu_ui().current = nullptr;
    redraw_bar(t);
    if (t->system)
        if (Window *w = win_get(owner))
            paint_invalidate_frame(w); // the system menu's box shows closed again
    if (IsWindow(owner)) {
        SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(MENUSELECT_CLOSED, 0));
        if (t->chosen)
            PostMessage(owner, t->system ? WM_SYSCOMMAND : WM_COMMAND, WPARAM(t->command), 0);
    }
    if (quit)
        PostQuitMessage(quit_code);
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT *rect)
{
    user_start();
    if (!IsMenu(menu) || !IsWindow(owner) || menu_ui().current)
        return FALSE;
    MenuTrack t;
    t.owner = owner;
    t.button_down = (flags & TPM_RIGHTBUTTON) ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    menu_ui().current = &t;
    SendMessage(owner, WM_INITMENU, (WPARAM)menu, 0);
    // Where the menu goes: its left edge, centre or right edge at x.
    MenuLevel probe;
    probe.menu = menu;
    SIZE size{};
    layout_level(&probe, &size);
    if (flags & TPM_CENTERALIGN)
        x -= size.cx / 2;
    else if (flags & TPM_RIGHTALIGN)
        x -= size.cx;
    menu_open_level(&t, menu, POINT{x, y}, false, 0);
    if (t.levels.empty()) {
        menu_ui().current = nullptr;
        return FALSE;
    }
    menu_run(&t);
    return TRUE;
}
