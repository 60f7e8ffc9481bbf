// Menus on screen: the menu bar of a top-level window and pop-up menus, and
// the modal loop that drives them with the mouse and the keyboard.
#pragma once

#include "windows.h"

#include <string>
#include <vector>

struct Window;

// One open pop-up menu.
struct MenuLevel {
    HMENU menu = nullptr;
    HWND wnd = nullptr;
    int sel = -1;
    std::vector<RECT> items; // client coordinates of the pop-up window
};

struct MenuTrack {
    HWND owner = nullptr;     // gets the messages and the command
    HMENU bar = nullptr;      // NULL for TrackPopupMenu
    int bar_sel = -1;
    bool bar_open = false;    // the selected bar item shows its pop-up
    std::vector<MenuLevel> levels;
    bool done = false;
    bool chosen = false;
    UINT command = 0;
    UINT button_down = WM_LBUTTONDOWN; // TPM_RIGHTBUTTON: either button chooses
    bool idle_sent = false;
    bool system = false;      // the system menu: its command comes as WM_SYSCOMMAND
    RECT sys_box{};           // the control-menu box on the screen (a double click there closes)
    HMENU owned_menu = nullptr; // a menu made for this tracking only, destroyed after it
};

// The process's one tracking menu, so that pop-up windows can paint.
struct MenuUiState {
    MenuTrack *current = nullptr;
    bool alt_alone = false; // Alt went down and nothing else since
};
MenuUiState &menu_ui();

// The bar: item rectangles in window coordinates of the top-level window.
void menubar_item_rects(HWND top, std::vector<RECT> *out);
void menubar_paint(HDC dc, HWND top, const RECT &bar);
// WM_SYSCOMMAND SC_KEYMENU (letter, 0 for Alt or F10) and SC_MOUSEMENU.
void menubar_key_menu(HWND top, char letter);
void menubar_mouse_menu(HWND top, POINT screen);
// The system menu of a top-level window, opened by the mouse on its box or
// by Alt+Space (from_key: the first item selected).
void sysmenu_track(HWND top, bool from_key);
// Opens the owner's system menu as the tracking's only level (the arrows
// from a menu bar go there); false when the owner has none.
bool sysmenu_open_in(MenuTrack *t, bool select_first);
// The control-menu box in window coordinates; false when the window has none.
bool sysmenu_box(HWND hwnd, RECT *box);
// DefWindowProc's part in menus: true when the message was used up.
bool menubar_default_key(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// The loop; open pop-ups and their windows.
void menu_run(MenuTrack *t);
void menu_open_level(MenuTrack *t, HMENU menu, POINT screen_at, bool select_first, int index_in_parent);
void menu_close_levels(MenuTrack *t, size_t keep);
void menu_select_bar(MenuTrack *t, int index, bool open, bool select_first);
void menu_text_split(const char *text, std::string *label, std::string *accel);
