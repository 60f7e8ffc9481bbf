// The menu bar of a top-level window: where its items are, how it looks, and
// how Alt, F10, Alt and a letter, and a click on it open it.
#include "menu_ui.h"
#include "userstate.h"

#include <cctype>
#include <cstring>

namespace {

constexpr int BAR_PAD_CHARS = 1; // blank room each side of a title, in average characters

int average_char_width(HDC dc)
{
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    return tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
}

int title_width(HDC dc, const char *title, int len)
{
    RECT calc = {0, 0, 0, 0};
    DrawText(dc, title, len, &calc, DT_SINGLELINE | DT_CALCRECT);
    return calc.right - calc.left;
}

char mnemonic(const char *text)
{
    for (const char *p = text; (p = strchr(p, '&')) != nullptr; p += 2)
        if (p[1] != '&')
            return p[1] ? char(toupper(BYTE(p[1]))) : 0;
    return 0;
}

int bar_item_for_letter(HMENU bar, char letter)
{
    letter = char(toupper(BYTE(letter)));
    int n = GetMenuItemCount(bar);
    for (int i = 0; i < n; ++i) {
        char t[128] = "";
        GetMenuString(bar, UINT(i), t, sizeof t, MF_BYPOSITION);
        if (mnemonic(t) == letter)
            return i;
    }
    return -1;
}

HWND top_of(HWND hwnd)
{
    Window *w = win_top_of(win_get(hwnd));
    return w ? w->hwnd : nullptr;
}

} // namespace

MenuUiState &menu_ui()
{
    static MenuUiState state;
    return state;
}

void menubar_item_rects(HWND top, std::vector<RECT> *out)
{
    out->clear();
    Window *w = win_get(top);
    if (!w || !w->menu)
        return;
    NcLayout l;
    nc_layout(w, &l);
    if (IsRectEmpty(&l.menu))
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    int pad = average_char_width(dc) * BAR_PAD_CHARS;
    int n = GetMenuItemCount(w->menu);
    int x = l.menu.left + pad / 2;
    for (int i = 0; i < n; ++i) {
        char title[128] = "";
        int len = GetMenuString(w->menu, UINT(i), title, sizeof title, MF_BYPOSITION);
        int cx = title_width(dc, title, len) + 2 * pad;
        RECT r = {x, l.menu.top, x + cx, l.menu.bottom - 1};
        out->push_back(r);
        x += cx;
    }
    DeleteDC(dc);
}

void menubar_paint(HDC dc, HWND top, const RECT &bar)
{
    Window *w = win_get(top);
    if (!w || !w->menu)
        return;
    FillRect(dc, &bar, syscolor_brush(COLOR_MENU));
    RECT line = {bar.left, bar.bottom - 1, bar.right, bar.bottom};
    FillRect(dc, &line, syscolor_brush(COLOR_WINDOWFRAME));
    std::vector<RECT> rects;
    menubar_item_rects(top, &rects);
    MenuTrack *t = menu_ui().current;
    int sel = (t && t->owner == top && t->bar == w->menu) ? t->bar_sel : -1;
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < rects.size(); ++i) {
        char title[128] = "";
        int len = GetMenuString(w->menu, UINT(i), title, sizeof title, MF_BYPOSITION);
        UINT state = GetMenuState(w->menu, UINT(i), MF_BYPOSITION);
        RECT r = rects[i];
        if (r.left >= bar.right)
            break;
        bool hot = int(i) == sel;
        if (hot)
            FillRect(dc, &r, syscolor_brush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT
                                         : (state & MF_GRAYED) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        DrawText(dc, title, len, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
}

void menubar_key_menu(HWND top, char letter)
{
    Window *w = win_get(top);
    if (!w || !w->menu || menu_ui().current)
        return;
    MenuTrack t;
    t.owner = top;
    t.bar = w->menu;
    SendMessage(top, WM_INITMENU, (WPARAM)t.bar, 0);
    if (letter) {
        int i = bar_item_for_letter(t.bar, letter);
        if (i < 0) {
            MessageBeep(0);
            return;
        }
        menu_ui().current = &t;
        menu_select_bar(&t, i, true, true);
        if (!t.done && !GetSubMenu(t.bar, i)) {
            // A command right on the bar.
            UINT state = GetMenuState(t.bar, UINT(i), MF_BYPOSITION);
            if (!(state & (MF_GRAYED | MF_DISABLED))) {
                t.chosen = true;
                t.command = GetMenuItemID(t.bar, i);
            }
            t.done = true;
        }
    } else {
        menu_ui().current = &t;
        menu_select_bar(&t, 0, false, false);
    }
    menu_run(&t);
}

void menubar_mouse_menu(HWND top, POINT screen)
{
    Window *w = win_get(top);
    if (!w || !w->menu || menu_ui().current)
        return;
    std::vector<RECT> rects;
    menubar_item_rects(top, &rects);
    POINT origin;
    win_screen_origin(w, &origin);
    POINT p = {screen.x - origin.x, screen.y - origin.y};
    int hit = -1;
    for (size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], p))
            hit = int(i);
    if (hit < 0)
        return;
    MenuTrack t;
    t.owner = top;
    t.bar = w->menu;
    SendMessage(top, WM_INITMENU, (WPARAM)t.bar, 0);
    menu_ui().current = &t;
    menu_select_bar(&t, hit, true, false);
    menu_run(&t);
}

bool menubar_default_key(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    MenuUiState &s = menu_ui();
    HWND top = top_of(hwnd);
    switch (msg) {
    case WM_SYSKEYDOWN:
        if (wp == VK_MENU) {
            if (!(lp & (1L << 30)))
                s.alt_alone = true;
            return true;
        }
        s.alt_alone = false;
        return wp == VK_F10;
    case WM_SYSKEYUP:
        if ((wp == VK_MENU && s.alt_alone) || wp == VK_F10) {
            s.alt_alone = false;
            if (top)
                SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
            return true;
        }
        return false;
    case WM_SYSCHAR:
        s.alt_alone = false;
        // Alt+Space opens the system menu, Alt and a letter the bar.
        if (top && (HIWORD(lp) & KF_ALTDOWN)) {
            SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(BYTE(wp)));
            return true;
        }
        return false;
    default: return false;
    }
}
