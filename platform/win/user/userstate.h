// The USER core's records: classes, windows, the message queue, timers and
// input state of this process. One thread, so no locking.
//
// Code that calls out to a window procedure must look the window up again by
// handle afterwards: the procedure may have destroyed it.
#pragma once

#include "windows.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

// Extra bytes of a window or class. Words and longs live in the bytes as in
// Windows; a long also keeps its upper pointer bits beside them (valid while
// nothing overwrote any of its four bytes), so a pointer stored with
// SetWindowLong reads back whole.
struct ExtraBytes {
    std::vector<uint8_t> bytes;
    std::map<int, uint32_t> high; // offset of a long -> its upper 32 bits

    void resize(int n) { bytes.assign(n > 0 ? size_t(n) : 0, 0); }
    bool get_word(int offset, WORD *out) const;
    bool set_word(int offset, WORD value, WORD *old);
    bool get_long(int offset, LONG_PTR *out) const;
    bool set_long(int offset, LONG_PTR value, LONG_PTR *old);

private:
    void forget_overlapping(int offset, int size);
};

struct WndClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cls_extra = 0;
    int wnd_extra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menu_name;   // string menu name, or empty
    uintptr_t menu_id = 0;   // MAKEINTRESOURCE menu name
    bool global = false;     // CS_GLOBALCLASS or one of the layer's own
    ExtraBytes extra;
    int windows = 0;         // live windows of the class
};

struct WindowBackend; // the Qt side of a window (images, update regions)

// A window scroll bar's range and position (0..100 until set, as Windows).
struct ScrollBarInfo {
    int min = 0;
    int max = 100;
    int pos = 0;
};

struct Window {
    HWND hwnd = nullptr;
    WndClass *cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exstyle = 0;
    HINSTANCE instance = nullptr;
    UINT_PTR id = 0;          // child windows: control id
    HMENU menu = nullptr;     // top-level windows: menu bar
    HWND parent = nullptr;    // NULL for top-level windows
    HWND owner = nullptr;     // top-level windows only
    std::vector<HWND> children; // z-order, topmost first
    RECT rect{};              // window rectangle: parent's client coordinates, screen for top-levels
    RECT client{};            // client rectangle in window coordinates
    RECT normal{};            // rectangle to restore to from iconic or zoomed
    RECT frame{};             // top-levels: widths of the window system's own frame
    std::string text;
    ExtraBytes extra;
    bool iconic = false;
    bool zoomed = false;
    bool destroying = false;
    bool created = false;     // WM_CREATE went through
    HWND last_active_popup = nullptr;
    WindowBackend *backend = nullptr;
    ScrollBarInfo bars[2];    // SB_HORZ, SB_VERT
};

// One message in the queue, with the text of a typed key for TranslateMessage.
struct QueuedMessage {
    MSG msg{};
    char chars[4] = {};
    int nchars = -1;          // -1: no text known (a posted key message)
    bool from_other_process = false; // posted by another process through the endpoint
};

struct Timer {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT period = 0;
    TIMERPROC proc = nullptr;
    uint64_t due = 0;         // monotonic milliseconds
};

struct UserState {
    std::vector<Window *> table; // by low word of the handle
    unsigned next_index = 1;
    std::vector<HWND> tops;      // top-level windows, z-order, topmost first
    std::vector<WndClass *> classes;
    ATOM next_atom = 0xC000;

    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;

    std::deque<QueuedMessage> queue;
    bool quit = false;
    int quit_code = 0;
    DWORD message_time = 0;
    DWORD message_pos = 0;
    QueuedMessage last_key;      // the key message retrieved last
    std::map<UINT, std::string> registered_messages;
    bool inter_task = false;         // the message being handled was sent by another process
    bool next_send_inter_task = false; // the endpoint's next delivery is such a message
    // LayerMessageFromOtherProcess: the message being handled came from
    // another process, sent or posted; the next window procedure call (a
    // send from the endpoint, or the dispatch of such a posted message) is one.
    bool from_other_process = false;
    bool next_from_other_process = false;
    bool next_post_from_other_process = false; // the endpoint's next PostMessage
    MSG last_taken{};                // the queued message retrieved last, and whose it was
    bool last_taken_from_other = false;

    std::vector<Timer> timers;
    UINT next_timer_id = 1;

    BYTE keys[256] = {};         // as of the last retrieved input message
    BYTE async_keys[256] = {};   // as of now

    UINT dblclk_time = 500;
    bool started = false;
    bool remote_started = false;
};

UserState &user();

// Handles and records.
Window *win_get(HWND hwnd);      // NULL unless a live window of this process
HWND win_new_handle();
bool win_is_remote(HWND hwnd);   // a window handle of another process

// Tree helpers.
std::vector<HWND> &win_siblings(Window *w);
Window *win_top_of(Window *w);
bool win_really_visible(Window *w);   // this one and every ancestor shown
void win_screen_origin(Window *w, POINT *window_origin); // window rect's top-left on screen
void win_client_origin(Window *w, POINT *client_origin); // client area's top-left on screen
void win_unlink(Window *w);
HWND win_child_at(Window *w, POINT screen); // the deepest visible, enabled window under the point
void win_link_z(Window *w, HWND after); // HWND_TOP, HWND_BOTTOM or a sibling

// Calls the window's procedure (SendMessage for this process).
LRESULT win_send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// The layer's process-wide setup: Qt, the surface provider, the layer's classes.
void user_start();

// Non-client layout: the insets of the client area for a style.
void nc_insets(DWORD style, DWORD exstyle, bool menu, bool top_level, RECT *insets);
void win_recalc_client(Window *w);

// Messages.
void queue_post(const QueuedMessage &m);
void queue_post_input(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, const char *chars, int nchars);
void queue_remove_window(HWND hwnd);
uint64_t now_ms();

// Timers.
void timers_remove_window(HWND hwnd);
bool timers_next_due(uint64_t *due);
bool timers_take(HWND filter, UINT min, UINT max, bool remove, MSG *out);

// Focus and activation.
void focus_window_destroyed(Window *w);
void activate_window(HWND hwnd, int how, bool from_system);

// Keyboard.
void keys_note_message(const MSG &m, bool async_only);
int keys_char_of_vk(UINT vk, bool shift, bool ctrl, bool caps, char *out);

// Mouse input arriving from the window system, in screen coordinates.
void mouse_input(HWND top, POINT screen, UINT button_msg, WPARAM keys);

// Caret.
void caret_window_destroyed(HWND hwnd);
// Menus and the clipboard let go of what they hold for a window.
void sysmenu_window_destroyed(HWND hwnd);
void clipboard_window_destroying(HWND hwnd);

// Non-client layout of one window (desktop frame or ours).
bool nc_desktop_framed(const Window *w);
void nc_frame_insets(DWORD style, DWORD exstyle, RECT *in);
void nc_window_insets(const Window *w, RECT *in);

// Moves, sizes, shows or re-stacks a window. from_system: the window system
// did it already (the user dragged a frame), so the Qt window is not told.
BOOL winpos_set(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags, bool from_system);
void activate_another(HWND gone);
void winpos_send_move_size(HWND hwnd, UINT flags);
void show_window_internal(HWND hwnd, int cmd);

// A solid brush of a system colour, owned by the layer (kept until the colour changes).
HBRUSH syscolor_brush(int index);
// The class background as a brush: a brush handle, or COLOR_x + 1.
HBRUSH class_brush(HBRUSH background);
void nc_paint_default(HWND hwnd);
LRESULT nc_hittest_default(HWND hwnd, POINT screen);

// Where the parts of the non-client area are, in window coordinates (empty
// rectangles for parts the window does not have or the desktop draws).
struct NcLayout {
    RECT window;   // 0, 0, width, height
    RECT inner;    // inside the frame the layer draws
    RECT caption;
    RECT menu;
    RECT vscroll;
    RECT hscroll;
    RECT client;
    int frame = 0;
    bool thick = false;
};
void nc_layout(const Window *w, NcLayout *out);

// PC scan code (set 1) of a virtual key, and whether it is an extended key
// (the grey navigation block, right Ctrl/Alt, keypad Enter and /, Num Lock).
UINT vk_to_scan(UINT vk, bool *extended);
UINT scan_to_vk(UINT scan);

// Key input from the window system: to the focus window, or as WM_SYS* to the
// active window when nothing has the focus (as Windows).
void key_input(UINT msg, WPARAM vk, LPARAM lp, const char *chars, int nchars);
bool keys_toggled(UINT vk);

// Caret hooks of painting and scrolling, and the blink.
void caret_hide_for(HWND hwnd);
void caret_show_for(HWND hwnd);
void caret_scrolled(HWND hwnd, int dx, int dy, const RECT *area);
void caret_blink();

struct ClickMemory {
    HWND hwnd = nullptr;
    UINT button = 0;
    DWORD time = 0;
    POINT pt{};
};
ClickMemory &last_click();
bool caret_is_grey();
