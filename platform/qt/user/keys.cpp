// Virtual-key codes, lParam and characters of a key, as Windows 3.1 gives them
// on a US keyboard:
//   lParam bits 0-15 repeat count (1), 16-23 PC scan code (set 1), 24 extended
//   key, 29 Alt held, 30 key was down before (auto-repeat, and every key up),
//   31 key up.
// The keypad gives VK_NUMPAD0-9 and VK_DECIMAL while Num Lock is on (Shift
// inverts it, as on a PC), else the navigation keys without the extended bit.
#include "keys.h"

#include "userstate.h"
#include "win/charset.h"

#include <QChar>
#include <QList>

namespace {

struct KeyMap {
    int qt;
    UINT vk;
};

// Keys whose VK does not depend on Shift or the keypad.
const KeyMap PLAIN_KEYS[] = {
    {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Tab, VK_TAB}, {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Insert, VK_INSERT}, {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_Cancel, VK_CANCEL}, {Qt::Key_Print, VK_SNAPSHOT}, {Qt::Key_SysReq, VK_SNAPSHOT},
    {Qt::Key_Clear, VK_CLEAR}, {Qt::Key_Home, VK_HOME}, {Qt::Key_End, VK_END},
    {Qt::Key_Left, VK_LEFT}, {Qt::Key_Up, VK_UP}, {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN}, {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_Shift, VK_SHIFT}, {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU}, {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL}, {Qt::Key_Space, VK_SPACE}, {Qt::Key_Help, VK_HELP},
    {Qt::Key_Select, VK_SELECT}, {Qt::Key_Execute, VK_EXECUTE}, {Qt::Key_Printer, VK_PRINT},
    // Punctuation, both levels of each key of a US keyboard.
    {Qt::Key_Semicolon, VK_OEM_1}, {Qt::Key_Colon, VK_OEM_1}, {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS}, {Qt::Key_Comma, VK_OEM_COMMA}, {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS}, {Qt::Key_Underscore, VK_OEM_MINUS}, {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD}, {Qt::Key_Slash, VK_OEM_2}, {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3}, {Qt::Key_AsciiTilde, VK_OEM_3}, {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4}, {Qt::Key_Backslash, VK_OEM_5}, {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6}, {Qt::Key_BraceRight, VK_OEM_6}, {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7}, {Qt::Key_Exclam, '1'}, {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'}, {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'}, {Qt::Key_ParenRight, '0'},
};

// The keypad: which key (0-9, 10 the decimal point) a Qt key with the keypad
// modifier is, whichever of its two meanings X gave it.
int keypad_position(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    switch (key) {
    case Qt::Key_Insert: return 0;
    case Qt::Key_End: return 1;
    case Qt::Key_Down: return 2;
    case Qt::Key_PageDown: return 3;
    case Qt::Key_Left: return 4;
    case Qt::Key_Clear: return 5;
    case Qt::Key_Right: return 6;
    case Qt::Key_Home: return 7;
    case Qt::Key_Up: return 8;
    case Qt::Key_PageUp: return 9;
    case Qt::Key_Period:
    case Qt::Key_Comma:
    case Qt::Key_Delete: return 10;
    default: return -1;
    }
}

const UINT KEYPAD_NAVIGATION[11] = {VK_INSERT, VK_END, VK_DOWN, VK_NEXT, VK_LEFT, VK_CLEAR,
                                    VK_RIGHT, VK_HOME, VK_UP, VK_PRIOR, VK_DELETE};

struct Resolved {
    UINT vk = 0;
    bool extended = false;
    bool keypad_digit = false; // a keypad key that gives a digit or '.'
    bool keypad_key = false;
};

Resolved resolve(const KeyInput &in, bool numlock)
{
    Resolved r;
    bool keypad = in.modifiers & Qt::KeypadModifier;
    bool shift = in.modifiers & Qt::ShiftModifier;
    if (keypad) {
        int pos = keypad_position(in.key);
        if (pos >= 0) {
            r.keypad_key = true;
            if (numlock != shift) {
                r.vk = pos == 10 ? VK_DECIMAL : VK_NUMPAD0 + UINT(pos);
                r.keypad_digit = true;
            } else {
                r.vk = KEYPAD_NAVIGATION[pos];
            }
            return r;
        }
        switch (in.key) {
        case Qt::Key_Asterisk: r.vk = VK_MULTIPLY; r.keypad_key = true; return r;
        case Qt::Key_Plus: r.vk = VK_ADD; r.keypad_key = true; return r;
        case Qt::Key_Minus: r.vk = VK_SUBTRACT; r.keypad_key = true; return r;
        case Qt::Key_Slash: r.vk = VK_DIVIDE; r.extended = true; r.keypad_key = true; return r;
        case Qt::Key_Enter: r.vk = VK_RETURN; r.extended = true; r.keypad_key = true; return r;
        default: break;
        }
    }
    if (in.key >= Qt::Key_A && in.key <= Qt::Key_Z) {
        r.vk = UINT('A' + (in.key - Qt::Key_A));
        return r;
    }
    if (in.key >= Qt::Key_0 && in.key <= Qt::Key_9) {
        r.vk = UINT('0' + (in.key - Qt::Key_0));
        return r;
    }
    if (in.key >= Qt::Key_F1 && in.key <= Qt::Key_F24) {
        r.vk = VK_F1 + UINT(in.key - Qt::Key_F1);
        return r;
    }
    for (const KeyMap &m : PLAIN_KEYS)
        if (m.qt == in.key) {
            r.vk = m.vk;
            break;
        }
    if (!r.vk) {
        // A key of another layout (an accented letter, a dead key): Windows
        // names it by where it sits, so the key code comes from the scan
        // code when X gave one; its text still types the character.
        if (in.native_scan >= 9 && in.native_scan <= 96)
            r.vk = scan_to_vk(in.native_scan - 8);
        if (!r.vk && !in.text.isEmpty())
            r.vk = VK_OEM_8;
        return r;
    }
    switch (r.vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_NUMLOCK: case VK_CANCEL:
    case VK_SNAPSHOT:
        r.extended = true;
        break;
    default: break;
    }
    if (in.key == Qt::Key_AltGr || in.key == Qt::Key_Enter)
        r.extended = true;
    // The right-hand Ctrl and Alt (X keycodes 105 and 108) are extended keys.
    if ((r.vk == VK_CONTROL && in.native_scan == 105) || (r.vk == VK_MENU && in.native_scan == 108))
        r.extended = true;
    return r;
}

// X keycodes are evdev codes + 8, and evdev codes up to 88 are the PC scan
// codes of the main block and keypad.
UINT scan_code(const KeyInput &in, const Resolved &r)
{
    if (in.native_scan >= 9 && in.native_scan <= 96 && !r.extended)
        return in.native_scan - 8;
    bool ext = false;
    UINT scan = vk_to_scan(r.vk, &ext);
    if (r.keypad_key && !r.keypad_digit) {
        // The navigation meaning of a keypad key has the keypad's scan code.
        static const BYTE KEYPAD_SCAN[11] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x53};
        int pos = keypad_position(in.key);
        if (pos >= 0)
            scan = KEYPAD_SCAN[pos];
    }
    return scan;
}

int control_char(UINT vk, int key)
{
    if (vk >= 'A' && vk <= 'Z')
        return int(vk - 'A' + 1);
    switch (vk) {
    case VK_OEM_4: return 27;
    case VK_OEM_5: return 28;
    case VK_OEM_6: return 29;
    case VK_OEM_MINUS: return 31;
    case VK_BACK: return 127;
    case VK_RETURN: return 10;
    case VK_SPACE: return ' ';
    case VK_CANCEL: return 3;
    default: break;
    }
    if (vk == '2' || key == Qt::Key_At)
        return 0;
    if (vk == '6' || key == Qt::Key_AsciiCircum)
        return 30;
    return -1;
}

int text_chars(const QString &text, char *out)
{
    int n = 0;
    for (uint cp : text.toUcs4()) {
        if (n == 4)
            break;
        int b = LayerUnicodeToChar(ANSI_CHARSET, cp);
        if (b >= 0)
            out[n++] = char(b);
    }
    return n;
}

bool types_text(UINT vk)
{
    return vk == VK_SPACE || (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') ||
           (vk >= VK_OEM_1 && vk <= VK_OEM_3) || (vk >= VK_OEM_4 && vk <= VK_OEM_8) || vk == VK_OEM_102;
}

void make_chars(const KeyInput &in, const Resolved &r, bool caps, KeyMessage *out)
{
    bool ctrl = in.modifiers & Qt::ControlModifier;
    bool alt = in.modifiers & Qt::AltModifier;
    bool shift = in.modifiers & Qt::ShiftModifier;
    switch (r.vk) {
    case VK_BACK: out->chars[0] = ctrl ? 127 : 8; out->nchars = 1; return;
    case VK_TAB: out->nchars = ctrl ? 0 : 1; out->chars[0] = 9; return;
    case VK_RETURN: out->chars[0] = ctrl ? 10 : 13; out->nchars = 1; return;
    case VK_ESCAPE: out->chars[0] = 27; out->nchars = 1; return;
    default: break;
    }
    if (r.keypad_key) {
        if (r.keypad_digit || r.vk == VK_MULTIPLY || r.vk == VK_ADD || r.vk == VK_SUBTRACT || r.vk == VK_DIVIDE)
            out->nchars = keys_char_of_vk(r.vk, false, false, false, out->chars);
        return;
    }
    if (r.vk == VK_CANCEL) {
        out->chars[0] = 3; // Ctrl+Break
        out->nchars = 1;
        return;
    }
    if (!types_text(r.vk))
        return; // Delete, the arrows, function keys...: no character, whatever X says
    if (ctrl && !alt) {
        int c = control_char(r.vk, in.key);
        if (c >= 0) {
            out->chars[0] = char(c);
            out->nchars = 1;
        }
        return;
    }
    out->nchars = text_chars(in.text, out->chars);
    if (out->nchars == 0 && alt && !ctrl && r.vk)
        out->nchars = keys_char_of_vk(r.vk, shift, false, caps, out->chars);
    if (out->nchars == 1 && BYTE(out->chars[0]) < 0x20 && !ctrl)
        out->nchars = 0; // other control text (X gives some for odd keys) is not typing
}

} // namespace

KeyMessage translate_key(const KeyInput &in, bool numlock, bool caps)
{
    KeyMessage out;
    if (!in.press && in.autorepeat)
        return out; // Windows repeats with key downs only
    Resolved r = resolve(in, numlock);
    if (!r.vk)
        return out;
    bool alt = (in.modifiers & Qt::AltModifier) || r.vk == VK_MENU;
    bool ctrl = in.modifiers & Qt::ControlModifier;
    // AltGr (Ctrl+Alt) types characters: no WM_SYS* then.
    bool sys = (alt && !ctrl) || (r.vk == VK_F10 && !ctrl);
    if (in.key == Qt::Key_AltGr)
        sys = false;
    out.vk = r.vk;
    out.msg = in.press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    DWORD lp = 1;
    lp |= (scan_code(in, r) & 0xFF) << 16;
    if (r.extended)
        lp |= 1u << 24;
    if (alt && in.key != Qt::Key_AltGr)
        lp |= 1u << 29;
    if (!in.press || in.autorepeat)
        lp |= 1u << 30;
    if (!in.press)
        lp |= 1u << 31;
    out.lparam = LPARAM(LONG(lp));
    if (in.press)
        make_chars(in, r, caps, &out);
    return out;
}
