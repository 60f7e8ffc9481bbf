// The key handler of the terminal window: named keys from the key table,
// typed characters through the single-character path.
#include "keyboard/keys.h"

#include "qrxvideo.h"
#include "qrxvt100.h"
#include "shell.h"
#include "transfer/transfer.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kConnectCommand = 305;
constexpr int kKeyCodeStatus = 3338;
constexpr LPARAM kExtendedFlag = LPARAM(1) << 24;
constexpr BYTE kNul = 0, kBs = 8, kTab = 9, kLf = 10, kCr = 13, kEsc = 27, kDel = 127;
constexpr BYTE kCtrlCaret = 30, kCtrlUnderscore = 31;
constexpr int kScanKeypadSlash = 53, kScanKeypadStar = 55, kScanKeypadMinus = 74, kScanKeypadPlus = 78;
constexpr int kScanKeypadFirst = 71, kScanKeypadLast = 82, kScanKeypadPoint = 83;
constexpr int kUdkSetShift = 1, kUdkSetAlt = 2, kUdkSetAltShift = 3;
constexpr int kDefinitionText = KEY_DEFINITION_MAX * 2 + 4;
constexpr BYTE kQnxAltLetterFirst = 225, kQnxAltMoveFirst = 192;
constexpr int kLkScanF13 = 0x3D, kLkScanF17 = 0x41, kLkScanPrint = 0x37, kLkScanScroll = 0x46;
constexpr int kLkScanPause = 0x45, kLkScanCut = 0x4E, kLkKeyCode = 255, kCutKey = 146;
constexpr char kMetaKeySet[] = "WORDPERFECT";

struct Blocks {
    TtyInfo *tty;
    SettingsBlock *block;
    EmulatorState *emu;
};

struct Mods {
    int ctrl, shift, alt, caps;
};

Mods current_mods()
{
    Mods m;
    m.ctrl = GetKeyState(VK_CONTROL) < 0;
    m.shift = GetKeyState(VK_SHIFT) < 0;
    m.alt = GetKeyState(VK_MENU) < 0;
    m.caps = GetKeyState(VK_CAPITAL) & 1;
    return m;
}

int emulation_of(const Blocks &b) { return b.emu ? b.emu->emulation_type : b.tty->emulation; }

int is_function_key(int k) { return k >= VK_F1 && k <= VK_F24; }
int is_arrow(int k) { return k == VK_UP || k == VK_DOWN || k == VK_LEFT || k == VK_RIGHT; }

// The keypad's navigation keys stand for its digits in application mode.
int keypad_code(int key)
{
    switch (key) {
    case VK_CLEAR: return VK_NUMPAD5;
    case VK_PRIOR: return VK_NUMPAD9;
    case VK_NEXT: return VK_NUMPAD3;
    case VK_END: return VK_NUMPAD1;
    case VK_HOME: return VK_NUMPAD7;
    case VK_LEFT: return VK_NUMPAD4;
    case VK_UP: return VK_NUMPAD8;
    case VK_RIGHT: return VK_NUMPAD6;
    case VK_DOWN: return VK_NUMPAD2;
    case VK_INSERT: return VK_NUMPAD0;
    case VK_DELETE: return VK_DECIMAL;
    default: return key;
    }
}

KeyState key_state(const Blocks &b, const Mods &m, int kind)
{
    KeyState s;
    s.ctrl = m.ctrl, s.shift = m.shift, s.alt = m.alt;
    s.numeric = !b.block->keypadApplication;
    s.kind = kind;
    return s;
}

int keypad_kind(const Blocks &b)
{
    if (!b.block->keypadApplication)
        return KEY_KIND_PLAIN;
    return b.block->numLockFollowsKeypad ? KEY_KIND_VT : KEY_KIND_PC;
}

// Looks the key up and sends what it defines; 1 when it was in the table.
int send_lookup(HWND window, const Blocks &b, int code, const KeyState &s, int enterRule)
{
    char text[kDefinitionText];
    const int n = keys_lookup(code, &s, b.emu, b.block, text, (int)sizeof text - 4);
    if (n < 0)
        return 0;
    if (enterRule && std::strcmp(text, "^M") == 0) {
        if (b.block->newLine == 1)
            std::strcat(text, "^J");
        else if (b.block->newLine == 2)
            std::strcpy(text, "^J");
    }
    sendDefinition(window, text);
    return 1;
}

// The host's own strings for F1-F12 go out exactly as it gave them.
int send_host_key(HWND window, const Blocks &b, int key, const Mods &m)
{
    if (!b.emu || b.block->hostKeys || key < VK_F1 || key > VK_F12)
        return 0;
    const int set = m.alt && m.shift ? kUdkSetAltShift : m.alt ? kUdkSetAlt : m.shift ? kUdkSetShift : 0;
    const int length = b.emu->udk_len[set][key - VK_F1];
    if (length <= 0)
        return 0;
    sendRawToHost(window, b.emu->udk[set][key - VK_F1], length < EMU_UDK_TEXT ? length : EMU_UDK_TEXT);
    return 1;
}

void named_key(HWND window, const Blocks &b, int key, int extended, const Mods &m)
{
    if (send_host_key(window, b, key, m))
        return;
    if (m.alt) {
        // The Alt alternative itself, whatever the keypad's mode.
        KeyState s = key_state(b, m, KEY_KIND_PLAIN);
        s.numeric = 0;
        if (is_function_key(key))
            send_lookup(window, b, key, s, 0);
        return;
    }
    int code = key;
    int kind = KEY_KIND_PLAIN;
    if (b.block->keypadApplication && !extended) {
        code = keypad_code(key);
        kind = keypad_kind(b);
    } else if (b.block->keypadApplication) {
        kind = keypad_kind(b);
    }
    if (key == VK_BACK && b.block->backSpace) {
        sendDefinition(window, "^?");
        return;
    }
    if (key == VK_RETURN && extended)
        code = KEY_KEYPAD_ENTER;
    send_lookup(window, b, code, key_state(b, m, kind), 1);
}

// Keys with an empty definition stay silent rather than sending NUL.
void send_if_defined(HWND window, const Blocks &b, int code, const Mods &m)
{
    const KeyRecord *key = keys_find(code);
    if (key && key->definition[0])
        send_lookup(window, b, code, key_state(b, m, KEY_KIND_PLAIN), 0);
}

void clear_scroll_light()
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SCROLL] &= (BYTE)~1;
    SetKeyboardState(keys);
}

void toggle_output_abort(HWND window, const Blocks &b)
{
    b.tty->output_abort = !b.tty->output_abort;
    if (b.tty->output_abort)
        return;
    static const BYTE newline[] = {kCr, kLf};
    terminalOutput(window, newline, 2);
    sendRawToHost(window, newline, 2);
}

int is_named_key(const Blocks &b, int key, const Mods &m)
{
    if (key == VK_TAB)
        return !m.alt;
    if (key == VK_DECIMAL)
        return emulation_of(b) != EMU_VT100_CISB;
    if (is_function_key(key) || is_arrow(key))
        return 1;
    switch (key) {
    case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END: case VK_INSERT:
    case VK_DELETE: case VK_CLEAR: case VK_RETURN: case VK_BACK:
        return 1;
    default:
        return 0;
    }
}


// QNX: Alt with these keys sends 192 onwards, in this order.
const int kQnxAltKeys[] = {VK_HOME, VK_UP, VK_PRIOR, VK_SUBTRACT, VK_LEFT, VK_CLEAR, VK_RIGHT,
                           VK_ADD, VK_END, VK_DOWN, VK_NEXT, VK_INSERT, VK_DELETE};

int qnx_alt(HWND window, int key)
{
    if (key >= 'A' && key <= 'Z') {
        sendCharToHost(window, (BYTE)(kQnxAltLetterFirst + (key - 'A')));
        return 1;
    }
    for (int i = 0; i < (int)(sizeof kQnxAltKeys / sizeof kQnxAltKeys[0]); i++) {
        if (kQnxAltKeys[i] == key) {
            sendCharToHost(window, (BYTE)(kQnxAltMoveFirst + i));
            return 1;
        }
    }
    return 0;
}

// The extra keys of the LK450 keyboard as named keys; 0 for any other key.
int lk450_key(int key, int scan, const Mods &m)
{
    if (key == kLkKeyCode && scan >= kLkScanF13 && scan <= kLkScanF17)
        return VK_F13 + (scan - kLkScanF13);
    if (key == VK_SNAPSHOT && scan == kLkScanPrint)
        return VK_F18;
    if (key == VK_SCROLL && scan == kLkScanScroll)
        return VK_F19;
    if (key == VK_PAUSE && scan == kLkScanPause && !m.alt)
        return VK_F20;
    if (key == kLkKeyCode && scan == kLkScanCut)
        return kCutKey;
    return 0;
}

// The key set "WORDPERFECT" gives the Alt keys to the host.
int alt_meta(const SettingsBlock *block) { return strcasecmp(block->keyName, kMetaKeySet) == 0; }

// The character of a letter, digit or punctuation key; 0 for others.
char meta_character(int key, int shift)
{
    if (key >= 'A' && key <= 'Z')
        return shift ? (char)key : (char)(key - 'A' + 'a');
    if (key >= '0' && key <= '9')
        return (char)key;
    switch (key) {
    case VK_OEM_1: return ';';
    case VK_OEM_PLUS: return '=';
    case VK_OEM_COMMA: return ',';
    case VK_OEM_MINUS: return '-';
    case VK_OEM_PERIOD: return '.';
    case VK_OEM_2: return '/';
    case VK_OEM_3: return '`';
    case VK_OEM_4: return '[';
    case VK_OEM_5: return '\\';
    case VK_OEM_6: return ']';
    case VK_OEM_7: return '\'';
    default: return 0;
    }
}

void send_meta(HWND window, char c)
{
    char definition[5] = {'^', '[', 0, 0, 0};
    int n = 2;
    if (c == '^' || c == '\\' || c == '|')
        definition[n++] = '\\';
    definition[n] = c;
    sendDefinition(window, definition);
}

// PDS: the keypad is known by its scan codes, whatever Num Lock says.
int pds_key(int scan)
{
    switch (scan) {
    case 71: return VK_NUMPAD7;
    case 72: return VK_NUMPAD8;
    case 73: return VK_NUMPAD9;
    case 75: return VK_NUMPAD4;
    case 76: return VK_NUMPAD5;
    case 77: return VK_NUMPAD6;
    case 78: return VK_ADD;
    case 79: return VK_NUMPAD1;
    case 80: return VK_NUMPAD2;
    case 81: return VK_NUMPAD3;
    case 82: return VK_NUMPAD0;
    case 83: return VK_DECIMAL;
    default: return 0;
    }
}

int key_down(HWND window, const Blocks &b, int key, LPARAM keyData, const Mods &m)
{
    const int extended = (keyData & kExtendedFlag) != 0;
    if (key == VK_CANCEL && m.ctrl) {
        const char *answer = b.emu && b.emu->answerback[0] ? b.emu->answerback : b.block->answerback;
        sendToHost(window, reinterpret_cast<const BYTE *>(answer), (int)std::strlen(answer));
        return 1;
    }
    if (m.alt && emulation_of(b) == EMU_QNX && qnx_alt(window, key))
        return 1;
    const int scan = (int)((keyData >> 16) & 0xFF);
    if (b.block->lk450) {
        if (const int named = lk450_key(key, scan, m)) {
            send_lookup(window, b, named, key_state(b, m, KEY_KIND_PLAIN), 0);
            return 1;
        }
    }
    if (m.ctrl && (key == VK_DIVIDE || key == VK_MULTIPLY || key == VK_SUBTRACT || key == VK_ADD)) {
        send_lookup(window, b, key, key_state(b, m, KEY_KIND_PLAIN), 0);
        return 1;
    }
    if (key == VK_PAUSE && m.alt) {
        toggle_output_abort(window, b);
        return 1;
    }
    if (key == VK_SCROLL || key == VK_PAUSE || key == VK_SNAPSHOT) {
        const KeyRecord *record = keys_find(key);
        send_if_defined(window, b, key, m);
        // A Scroll Lock that sends something is the host's key, not a lock.
        if (key == VK_SCROLL && record && record->definition[0])
            clear_scroll_light();
        return 1;
    }
    if (key == VK_CONTROL) {
        if (!extended)
            return 0;
        send_if_defined(window, b, KEY_RIGHT_CTRL, m);
        return 1;
    }
    if (key == VK_RETURN && m.ctrl && !extended)
        return 1;
    if (key == '2' && m.ctrl) {
        sendCharToHost(window, kNul);
        return 1;
    }
    if (is_named_key(b, key, m) || (key == VK_ESCAPE && (m.caps || m.shift))) {
        named_key(window, b, key, extended, m);
        return 1;
    }
    if (key == VK_NUMLOCK) {
        const KeyRecord *numLock = keys_find(VK_NUMLOCK);
        if (numLock && numLock->definition[0])
            send_lookup(window, b, VK_NUMLOCK, key_state(b, m, KEY_KIND_PLAIN), 0);
        else
            b.block->keypadApplication = !b.block->keypadApplication;
        return 1;
    }
    if (m.alt && alt_meta(b.block)) {
        if (const char c = meta_character(key, m.shift)) {
            send_meta(window, c);
            return 1;
        }
    }
    return 0;
}

// The key code of a character the keypad typed, or 0.
int keypad_character_code(BYTE c)
{
    if (c >= '0' && c <= '9')
        return VK_NUMPAD0 + (c - '0');
    switch (c) {
    case '*': return VK_MULTIPLY;
    case '+': return VK_ADD;
    case '-': return VK_SUBTRACT;
    case '/': return VK_DIVIDE;
    case ',': case '.': return VK_DECIMAL;
    default: return 0;
    }
}

int from_keypad(const Blocks &b, int scan, int extended)
{
    if (scan == kScanKeypadSlash)
        return extended;
    if (scan == kScanKeypadStar || scan == kScanKeypadMinus || scan == kScanKeypadPlus)
        return 1;
    return !b.block->keypadApplication && scan >= kScanKeypadFirst && scan <= kScanKeypadLast;
}

int key_char(HWND window, const Blocks &b, BYTE c, LPARAM keyData, const Mods &m)
{
    const int extended = (keyData & kExtendedFlag) != 0;
    const int scan = (int)((keyData >> 16) & 0xFF);
    shell_view_live(window);
    if (c == ' ' && m.ctrl) {
        sendCharToHost(window, kNul);
        return 1;
    }
    if (c == kCtrlUnderscore) {
        sendCharToHost(window, c);
        return 1;
    }
    // A character without a scan code had no key-down (another program
    // typed it): Enter, Backspace and Tab are sent as their keys now.
    if (scan == 0 && !m.ctrl && (c == kCr || c == kBs || c == kTab)) {
        named_key(window, b, c == kCr ? VK_RETURN : c == kBs ? VK_BACK : VK_TAB, 0, m);
        return 1;
    }
    // Handled at key-down, or not sent at all.
    if (c == kCtrlCaret || (c == kLf && extended) || ((c == kCr || c == kBs || c == kTab) && !m.ctrl) ||
        (c == kDel && m.ctrl))
        return 1;
    if (c == kEsc) {
        if (m.caps || m.shift || extended)
            return 1;
        const KeyRecord *esc = keys_find(VK_ESCAPE);
        if (esc && esc->definition[0])
            send_lookup(window, b, VK_ESCAPE, key_state(b, m, KEY_KIND_PLAIN), 0);
        else
            sendCharToHost(window, c);
        return 1;
    }
    if (scan == kScanKeypadPoint && (c == '.' || c == ',')) {
        // Sent at key-down as keypad "."; type 2 leaves the key to Windows.
        return emulation_of(b) == EMU_VT100_CISB ? 0 : 1;
    }
    const int code = from_keypad(b, scan, extended) ? keypad_character_code(c) : 0;
    if (code) {
        send_lookup(window, b, code, key_state(b, m, keypad_kind(b)), 0);
        return 1;
    }
    sendCharToHost(window, c);
    return 1;
}

// Shift and the arrows extend the selection from the cursor (keyboard
// marking).
void cursor_select(HWND window, const Blocks &b, int key, const Mods &m)
{
    SettingsBlock *block = b.block;
    EmulatorState *emu = b.emu;
    if (m.shift && block->cursorSelectMode == 1) {
        HideCaret(window);
        block->cursorSelectAnchor = SCREEN_INDEX(emu->cursor_row, emu->cursor_col);
        block->cursorSelectMode = 2;
    }
    int row = emu->cursor_row, col = emu->cursor_col;
    row += key == VK_DOWN ? 1 : key == VK_UP ? -1 : 0;
    col += key == VK_RIGHT ? 1 : key == VK_LEFT ? -1 : 0;
    MOVECURSOR(emu, b.tty, row, col);
    if (m.shift && block->cursorSelectMode == 2) {
        HDC dc = GetDC(window);
        EDIT_DOSELECT(window, dc, b.tty, emu->cursor_col, emu->cursor_row, block->cursorSelectAnchor);
        ReleaseDC(window, dc);
    }
}

// Scan-code mode: every key at its key-down, as the PC table has it.
int scan_code_mode(HWND window, int key, LPARAM keyData, int keyDown, const Mods &m)
{
    if (!keyDown)
        return 1; // the key-down sent it
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL)
        return 1;
    int column = m.alt ? KEY_PC_ALT : m.ctrl ? KEY_PC_CTRL : m.shift ? KEY_PC_SHIFT : KEY_PC_PLAIN;
    // Caps Lock turns the letters' case around.
    if (m.caps && key >= 'A' && key <= 'Z' && column <= KEY_PC_SHIFT)
        column = column == KEY_PC_PLAIN ? KEY_PC_SHIFT : KEY_PC_PLAIN;
    BYTE bytes[3];
    const int n = keys_pc_bytes(keys_pc_code(key, (keyData & kExtendedFlag) != 0, column), bytes);
    if (n > 0)
        sendToHost(window, bytes, n);
    return 1;
}

void show_key_code(HWND window, int scan, int key)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d,0x%x,%c", scan, key, key);
    showStatusTextWithName(window, kKeyCodeStatus, text);
}

} // namespace

int keys_handle(HWND window, WPARAM key, LPARAM keyData, int keyDown)
{
    Blocks b{};
    b.tty = shell_tty(window);
    if (!b.tty || !b.tty->settings)
        return 0;
    b.block = static_cast<SettingsBlock *>(b.tty->settings);
    b.emu = b.tty->emulator_state;
    const int k = (int)key;
    const Mods m = current_mods();
    if (!b.tty->online) {
        if (b.block->connecting)
            return 0;
        if (keyDown && k == VK_RETURN) {
            PostMessage(window, WM_COMMAND, kConnectCommand, 0);
            return 1;
        }
        if (b.block->showKeyCodes)
            show_key_code(window, (int)((keyData >> 16) & 0xFF), k);
        return 0;
    }
    if (keyDown && b.block->cursorSelectMode && b.emu && is_arrow(k)) {
        cursor_select(window, b, k, m);
        return 1;
    }
    if (b.block->connecting || transfer_running(window))
        return 1;
    shell_restart_no_activity(window);
    if (b.emu && b.emu->keyboard_locked)
        return 1;
    if (b.block->scanCodes)
        return scan_code_mode(window, k, keyData, keyDown, m);
    const int scan = (int)((keyData >> 16) & 0xFF);
    if (b.block->pds && !(keyData & kExtendedFlag) && pds_key(scan)) {
        if (keyDown)
            send_lookup(window, b, pds_key(scan), key_state(b, m, keypad_kind(b)), 0);
        return 1;
    }
    return keyDown ? key_down(window, b, k, keyData, m) : key_char(window, b, (BYTE)k, keyData, m);
}

int keys_swallow_system(HWND window)
{
    const EmulatorState *emu = shell_emulator(window);
    const SettingsBlock *block = shell_settings(window);
    return (emu && emu->emulation_type == EMU_QNX) || (block && alt_meta(block));
}
