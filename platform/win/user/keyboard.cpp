// Keyboard state and TranslateMessage.
//
// GetKeyState reports the keys as of the input message retrieved last, as
// Windows does; GetAsyncKeyState as of now. The low bit of a key's state
// flips on every press, which is what the Caps, Num and Scroll Lock toggles
// are; SetKeyboardState can switch those toggles, and the key translation
// then follows them (the numeric keypad gives digits while Num Lock is on).
#include "backend.h"
#include "userstate.h"

#include <cstring>

namespace {

struct ScanEntry {
    BYTE vk;
    BYTE scan;
    bool extended;
};

// US layout, scan code set 1.
const ScanEntry SCAN_TABLE[] = {
    {VK_ESCAPE, 0x01, false}, {'1', 0x02, false}, {'2', 0x03, false}, {'3', 0x04, false},
    {'4', 0x05, false}, {'5', 0x06, false}, {'6', 0x07, false}, {'7', 0x08, false},
    {'8', 0x09, false}, {'9', 0x0A, false}, {'0', 0x0B, false}, {VK_OEM_MINUS, 0x0C, false},
    {VK_OEM_PLUS, 0x0D, false}, {VK_BACK, 0x0E, false}, {VK_TAB, 0x0F, false}, {'Q', 0x10, false},
    {'W', 0x11, false}, {'E', 0x12, false}, {'R', 0x13, false}, {'T', 0x14, false},
    {'Y', 0x15, false}, {'U', 0x16, false}, {'I', 0x17, false}, {'O', 0x18, false},
    {'P', 0x19, false}, {VK_OEM_4, 0x1A, false}, {VK_OEM_6, 0x1B, false}, {VK_RETURN, 0x1C, false},
    {VK_CONTROL, 0x1D, false}, {'A', 0x1E, false}, {'S', 0x1F, false}, {'D', 0x20, false},
    {'F', 0x21, false}, {'G', 0x22, false}, {'H', 0x23, false}, {'J', 0x24, false},
    {'K', 0x25, false}, {'L', 0x26, false}, {VK_OEM_1, 0x27, false}, {VK_OEM_7, 0x28, false},
    {VK_OEM_3, 0x29, false}, {VK_SHIFT, 0x2A, false}, {VK_OEM_5, 0x2B, false}, {'Z', 0x2C, false},
    {'X', 0x2D, false}, {'C', 0x2E, false}, {'V', 0x2F, false}, {'B', 0x30, false},
    {'N', 0x31, false}, {'M', 0x32, false}, {VK_OEM_COMMA, 0x33, false}, {VK_OEM_PERIOD, 0x34, false},
    {VK_OEM_2, 0x35, false}, {VK_MULTIPLY, 0x37, false}, {VK_MENU, 0x38, false}, {VK_SPACE, 0x39, false},
    {VK_CAPITAL, 0x3A, false}, {VK_F1, 0x3B, false}, {VK_F2, 0x3C, false}, {VK_F3, 0x3D, false},
    {VK_F4, 0x3E, false}, {VK_F5, 0x3F, false}, {VK_F6, 0x40, false}, {VK_F7, 0x41, false},
    {VK_F8, 0x42, false}, {VK_F9, 0x43, false}, {VK_F10, 0x44, false}, {VK_NUMLOCK, 0x45, true},
    {VK_SCROLL, 0x46, false}, {VK_NUMPAD7, 0x47, false}, {VK_NUMPAD8, 0x48, false}, {VK_NUMPAD9, 0x49, false},
    {VK_SUBTRACT, 0x4A, false}, {VK_NUMPAD4, 0x4B, false}, {VK_NUMPAD5, 0x4C, false}, {VK_NUMPAD6, 0x4D, false},
    {VK_ADD, 0x4E, false}, {VK_NUMPAD1, 0x4F, false}, {VK_NUMPAD2, 0x50, false}, {VK_NUMPAD3, 0x51, false},
    {VK_NUMPAD0, 0x52, false}, {VK_DECIMAL, 0x53, false}, {VK_OEM_102, 0x56, false}, {VK_F11, 0x57, false},
    {VK_F12, 0x58, false}, {VK_F13, 0x64, false}, {VK_F14, 0x65, false}, {VK_F15, 0x66, false},
    {VK_F16, 0x67, false}, {VK_F17, 0x68, false}, {VK_F18, 0x69, false}, {VK_F19, 0x6A, false},
    {VK_F20, 0x6B, false}, {VK_F21, 0x6C, false}, {VK_F22, 0x6D, false}, {VK_F23, 0x6E, false},
    {VK_F24, 0x76, false}, {VK_PAUSE, 0x45, false}, {VK_CANCEL, 0x46, true}, {VK_SNAPSHOT, 0x37, true},
    {VK_DIVIDE, 0x35, true}, {VK_HOME, 0x47, true}, {VK_UP, 0x48, true}, {VK_PRIOR, 0x49, true},
    {VK_LEFT, 0x4B, true}, {VK_CLEAR, 0x4C, false}, {VK_RIGHT, 0x4D, true}, {VK_END, 0x4F, true},
    {VK_DOWN, 0x50, true}, {VK_NEXT, 0x51, true}, {VK_INSERT, 0x52, true}, {VK_DELETE, 0x53, true},
};

bool is_toggle(UINT vk) { return vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL; }

void apply(BYTE *keys, const MSG &m)
{
    UINT msg = m.message;
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYUP) {
        UINT vk = UINT(m.wParam) & 0xFF;
        bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
        bool repeat = (m.lParam & (1L << 30)) != 0;
        if (down) {
            if (!repeat && !(keys[vk] & 0x80))
                keys[vk] ^= 0x01;
            keys[vk] |= 0x80;
        } else {
            keys[vk] &= ~0x80;
        }
        return;
    }
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        WPARAM k = m.wParam;
        auto set = [keys](UINT vk, bool down) { keys[vk] = BYTE(down ? (keys[vk] | 0x80) : (keys[vk] & ~0x80)); };
        set(VK_LBUTTON, k & MK_LBUTTON);
        set(VK_RBUTTON, k & MK_RBUTTON);
        set(VK_MBUTTON, k & MK_MBUTTON);
    }
}

} // namespace

UINT vk_to_scan(UINT vk, bool *extended)
{
    for (const ScanEntry &e : SCAN_TABLE)
        if (e.vk == vk) {
            if (extended)
                *extended = e.extended;
            return e.scan;
        }
    if (extended)
        *extended = false;
    return 0;
}

UINT scan_to_vk(UINT scan)
{
    for (const ScanEntry &e : SCAN_TABLE)
        if (e.scan == scan && !e.extended)
            return e.vk;
    return 0;
}

void keys_note_message(const MSG &m, bool async_only)
{
    UserState &s = user();
    if (async_only) {
        apply(s.async_keys, m);
        return;
    }
    apply(s.keys, m);
    // The layer's lock toggles are the ones of the async state: keep them as one.
    for (UINT vk : {UINT(VK_CAPITAL), UINT(VK_NUMLOCK), UINT(VK_SCROLL)})
        s.keys[vk] = BYTE((s.keys[vk] & 0x80) | (s.async_keys[vk] & 0x01));
}

bool keys_toggled(UINT vk) { return (user().async_keys[vk & 0xFF] & 0x01) != 0; }

int GetKeyState(int vk)
{
    BYTE k = user().keys[vk & 0xFF];
    return short(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

int GetAsyncKeyState(int vk)
{
    BYTE k = user().async_keys[vk & 0xFF];
    return short((k & 0x80) ? 0x8000 : 0);
}

void GetKeyboardState(BYTE *state)
{
    if (state)
        memcpy(state, user().keys, 256);
}

void SetKeyboardState(BYTE *state)
{
    if (!state)
        return;
    UserState &s = user();
    memcpy(s.keys, state, 256);
    for (int vk = 0; vk < 256; ++vk)
        if (is_toggle(UINT(vk)))
            s.async_keys[vk] = BYTE((s.async_keys[vk] & 0x80) | (state[vk] & 0x01));
}

// The character a key gives on a US keyboard, for key messages that carry no
// typed text (posted by a program or a tool). Returns the number of bytes.
int keys_char_of_vk(UINT vk, bool shift, bool ctrl, bool caps, char *out)
{
    static const char SHIFTED_DIGITS[] = ")!@#$%^&*(";
    struct Oem {
        UINT vk;
        char plain, shifted, control;
    };
    static const Oem OEM[] = {
        {VK_OEM_1, ';', ':', 0},      {VK_OEM_PLUS, '=', '+', 0},   {VK_OEM_COMMA, ',', '<', 0},
        {VK_OEM_MINUS, '-', '_', 31}, {VK_OEM_PERIOD, '.', '>', 0}, {VK_OEM_2, '/', '?', 0},
        {VK_OEM_3, '`', '~', 0},      {VK_OEM_4, '[', '{', 27},     {VK_OEM_5, '\\', '|', 28},
        {VK_OEM_6, ']', '}', 29},     {VK_OEM_7, '\'', '"', 0},
    };
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl)
            out[0] = char(vk - 'A' + 1);
        else
            out[0] = char((shift != caps) ? vk : vk - 'A' + 'a');
        return 1;
    }
    if (vk >= '0' && vk <= '9') {
        if (ctrl) {
            if (vk == '2') {
                out[0] = 0; // Ctrl+@
                return 1;
            }
            if (vk == '6') {
                out[0] = 30; // Ctrl+^
                return 1;
            }
            return 0;
        }
        out[0] = shift ? SHIFTED_DIGITS[vk - '0'] : char(vk);
        return 1;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        out[0] = char('0' + (vk - VK_NUMPAD0));
        return 1;
    }
    for (const Oem &o : OEM)
        if (o.vk == vk) {
            if (ctrl) {
                if (!o.control)
                    return 0;
                out[0] = o.control;
                return 1;
            }
            out[0] = shift ? o.shifted : o.plain;
            return 1;
        }
    switch (vk) {
    case VK_SPACE: out[0] = ' '; return 1;
    case VK_BACK: out[0] = ctrl ? 127 : 8; return 1;
    case VK_TAB: if (ctrl) return 0; out[0] = 9; return 1;
    case VK_RETURN: out[0] = ctrl ? 10 : 13; return 1;
    case VK_ESCAPE: out[0] = 27; return 1;
    case VK_CANCEL: out[0] = 3; return 1;
    case VK_MULTIPLY: out[0] = '*'; return 1;
    case VK_ADD: out[0] = '+'; return 1;
    case VK_SUBTRACT: out[0] = '-'; return 1;
    case VK_DECIMAL: out[0] = '.'; return 1;
    case VK_DIVIDE: out[0] = '/'; return 1;
    default: return 0;
    }
}

BOOL TranslateMessage(const MSG *m)
{
    if (!m)
        return FALSE;
    UINT msg = m->message;
    if (msg == WM_KEYUP || msg == WM_SYSKEYUP)
        return TRUE;
    if (msg != WM_KEYDOWN && msg != WM_SYSKEYDOWN)
        return FALSE;
    UserState &s = user();
    char chars[4];
    int n = 0;
    const MSG &k = s.last_key.msg;
    if (s.last_key.nchars >= 0 && k.hwnd == m->hwnd && k.message == msg && k.wParam == m->wParam &&
        k.lParam == m->lParam && k.time == m->time) {
        n = s.last_key.nchars;
        memcpy(chars, s.last_key.chars, size_t(n));
    } else {
        bool shift = GetKeyState(VK_SHIFT) < 0;
        bool ctrl = GetKeyState(VK_CONTROL) < 0;
        bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
        n = keys_char_of_vk(UINT(m->wParam) & 0xFF, shift, ctrl && msg == WM_KEYDOWN, caps, chars);
    }
    // Alt+key gives WM_SYSCHAR; F10 alone (a WM_SYSKEYDOWN without Alt) gives nothing.
    bool alt = (m->lParam & (1L << 29)) != 0;
    UINT char_msg = (msg == WM_SYSKEYDOWN && alt) ? WM_SYSCHAR : WM_CHAR;
    if (msg == WM_SYSKEYDOWN && !alt)
        n = 0;
    // The characters come next, before input that arrived after the key.
    for (int i = n - 1; i >= 0; --i) {
        QueuedMessage q;
        q.msg = *m;
        q.msg.message = char_msg;
        q.msg.wParam = WPARAM(BYTE(chars[i]));
        s.queue.push_front(q);
    }
    return TRUE;
}

UINT MapVirtualKey(UINT code, UINT type)
{
    switch (type) {
    case 0: return vk_to_scan(code, nullptr);
    case 1: return scan_to_vk(code);
    case 2: {
        char c[4];
        return keys_char_of_vk(code, false, false, false, c) == 1 ? UINT(BYTE(c[0])) : 0;
    }
    default: return 0;
    }
}

void key_input(UINT msg, WPARAM vk, LPARAM lp, const char *chars, int nchars)
{
    UserState &s = user();
    HWND target = s.focus;
    if (!win_get(target)) {
        target = s.active;
        if (!win_get(target))
            return;
        if (msg == WM_KEYDOWN)
            msg = WM_SYSKEYDOWN;
        else if (msg == WM_KEYUP)
            msg = WM_SYSKEYUP;
    }
    Window *w = win_get(target);
    Window *top = win_top_of(w);
    if ((w->style & WS_DISABLED) || (top && (top->style & WS_DISABLED))) {
        // Still keep the key state right for the key that went up or down.
        MSG m{};
        m.message = msg;
        m.wParam = vk;
        m.lParam = lp;
        keys_note_message(m, true);
        return;
    }
    queue_post_input(target, msg, vk, lp, chars, nchars);
}

UINT GetDoubleClickTime(void) { return user().dblclk_time; }
void SetDoubleClickTime(UINT ms) { user().dblclk_time = ms ? ms : 500; }
BOOL SwapMouseButton(BOOL) { return FALSE; }
