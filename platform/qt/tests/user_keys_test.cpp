// Key translation: the table of Qt keys to Windows key messages, and real
// QKeyEvents reaching a window's queue.
#include "keys.h"

#include "windows.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>

namespace {

struct KeyCase {
    const char *name;
    int key;
    Qt::KeyboardModifiers mods;
    const char *text;
    bool numlock;
    UINT msg;
    UINT vk;
    UINT scan;
    bool extended;
    bool alt_bit;
    std::string chars;
};

const Qt::KeyboardModifiers NONE = Qt::NoModifier;
const Qt::KeyboardModifiers SHIFT = Qt::ShiftModifier;
const Qt::KeyboardModifiers CTRL = Qt::ControlModifier;
const Qt::KeyboardModifiers ALT = Qt::AltModifier;
const Qt::KeyboardModifiers KP = Qt::KeypadModifier;

const KeyCase KEY_CASES[] = {
    {"letter", Qt::Key_A, NONE, "a", true, WM_KEYDOWN, 'A', 0x1E, false, false, "a"},
    {"shifted letter", Qt::Key_A, SHIFT, "A", true, WM_KEYDOWN, 'A', 0x1E, false, false, "A"},
    {"ctrl letter", Qt::Key_A, CTRL, "\x01", true, WM_KEYDOWN, 'A', 0x1E, false, false, "\x01"},
    {"ctrl z without text", Qt::Key_Z, CTRL, "", true, WM_KEYDOWN, 'Z', 0x2C, false, false, "\x1A"},
    {"ctrl [", Qt::Key_BracketLeft, CTRL, "\x1b", true, WM_KEYDOWN, VK_OEM_4, 0x1A, false, false, "\x1b"},
    {"ctrl backslash", Qt::Key_Backslash, CTRL, "", true, WM_KEYDOWN, VK_OEM_5, 0x2B, false, false, "\x1c"},
    {"ctrl ]", Qt::Key_BracketRight, CTRL, "", true, WM_KEYDOWN, VK_OEM_6, 0x1B, false, false, "\x1d"},
    {"ctrl 2", Qt::Key_2, CTRL, "", true, WM_KEYDOWN, '2', 0x03, false, false, std::string(1, '\0')},
    {"ctrl @", Qt::Key_At, CTRL | SHIFT, "", true, WM_KEYDOWN, '2', 0x03, false, false, std::string(1, '\0')},
    {"shift 1", Qt::Key_Exclam, SHIFT, "!", true, WM_KEYDOWN, '1', 0x02, false, false, "!"},
    {"backspace", Qt::Key_Backspace, NONE, "\b", true, WM_KEYDOWN, VK_BACK, 0x0E, false, false, "\b"},
    {"tab", Qt::Key_Tab, NONE, "\t", true, WM_KEYDOWN, VK_TAB, 0x0F, false, false, "\t"},
    {"enter", Qt::Key_Return, NONE, "\r", true, WM_KEYDOWN, VK_RETURN, 0x1C, false, false, "\r"},
    {"escape", Qt::Key_Escape, NONE, "\x1b", true, WM_KEYDOWN, VK_ESCAPE, 0x01, false, false, "\x1b"},
    {"oem ;", Qt::Key_Semicolon, NONE, ";", true, WM_KEYDOWN, VK_OEM_1, 0x27, false, false, ";"},
    {"oem `", Qt::Key_QuoteLeft, NONE, "`", true, WM_KEYDOWN, VK_OEM_3, 0x29, false, false, "`"},
    {"oem '", Qt::Key_QuoteDbl, SHIFT, "\"", true, WM_KEYDOWN, VK_OEM_7, 0x28, false, false, "\""},
    {"alt letter", Qt::Key_F, ALT, "f", true, WM_SYSKEYDOWN, 'F', 0x21, false, true, "f"},
    {"alt without text", Qt::Key_X, ALT, "", true, WM_SYSKEYDOWN, 'X', 0x2D, false, true, "x"},
    {"alt key itself", Qt::Key_Alt, NONE, "", true, WM_SYSKEYDOWN, VK_MENU, 0x38, false, true, ""},
    {"altgr types", Qt::Key_Q, CTRL | ALT, "@", true, WM_KEYDOWN, 'Q', 0x10, false, true, "@"},
    {"f10", Qt::Key_F10, NONE, "", true, WM_SYSKEYDOWN, VK_F10, 0x44, false, false, ""},
    {"f1", Qt::Key_F1, NONE, "", true, WM_KEYDOWN, VK_F1, 0x3B, false, false, ""},
    {"f12", Qt::Key_F12, NONE, "", true, WM_KEYDOWN, VK_F12, 0x58, false, false, ""},
    {"grey up", Qt::Key_Up, NONE, "", true, WM_KEYDOWN, VK_UP, 0x48, true, false, ""},
    {"grey delete", Qt::Key_Delete, NONE, "\x7f", true, WM_KEYDOWN, VK_DELETE, 0x53, true, false, ""},
    {"grey page down", Qt::Key_PageDown, NONE, "", true, WM_KEYDOWN, VK_NEXT, 0x51, true, false, ""},
    {"keypad 7, num lock", Qt::Key_7, KP, "7", true, WM_KEYDOWN, VK_NUMPAD7, 0x47, false, false, "7"},
    {"keypad 7 as home, layer num lock on", Qt::Key_Home, KP, "", true, WM_KEYDOWN, VK_NUMPAD7, 0x47, false, false, "7"},
    {"keypad home, num lock off", Qt::Key_Home, KP, "", false, WM_KEYDOWN, VK_HOME, 0x47, false, false, ""},
    {"keypad 7 digit, layer num lock off", Qt::Key_7, KP, "7", false, WM_KEYDOWN, VK_HOME, 0x47, false, false, ""},
    {"shift inverts num lock", Qt::Key_Home, KP | SHIFT, "", true, WM_KEYDOWN, VK_HOME, 0x47, false, false, ""},
    {"keypad point", Qt::Key_Period, KP, ".", true, WM_KEYDOWN, VK_DECIMAL, 0x53, false, false, "."},
    {"keypad delete", Qt::Key_Delete, KP, "", false, WM_KEYDOWN, VK_DELETE, 0x53, false, false, ""},
    {"keypad 5 off", Qt::Key_Clear, KP, "", false, WM_KEYDOWN, VK_CLEAR, 0x4C, false, false, ""},
    {"keypad enter", Qt::Key_Enter, KP, "\r", true, WM_KEYDOWN, VK_RETURN, 0x1C, true, false, "\r"},
    {"keypad divide", Qt::Key_Slash, KP, "/", true, WM_KEYDOWN, VK_DIVIDE, 0x35, true, false, "/"},
    {"keypad multiply", Qt::Key_Asterisk, KP, "*", true, WM_KEYDOWN, VK_MULTIPLY, 0x37, false, false, "*"},
    {"keypad minus", Qt::Key_Minus, KP, "-", true, WM_KEYDOWN, VK_SUBTRACT, 0x4A, false, false, "-"},
    {"keypad plus", Qt::Key_Plus, KP, "+", true, WM_KEYDOWN, VK_ADD, 0x4E, false, false, "+"},
    {"num lock", Qt::Key_NumLock, NONE, "", true, WM_KEYDOWN, VK_NUMLOCK, 0x45, true, false, ""},
    {"caps lock", Qt::Key_CapsLock, NONE, "", true, WM_KEYDOWN, VK_CAPITAL, 0x3A, false, false, ""},
    {"scroll lock", Qt::Key_ScrollLock, NONE, "", true, WM_KEYDOWN, VK_SCROLL, 0x46, false, false, ""},
    {"pause", Qt::Key_Pause, NONE, "", true, WM_KEYDOWN, VK_PAUSE, 0x45, false, false, ""},
    {"print screen", Qt::Key_Print, NONE, "", true, WM_KEYDOWN, VK_SNAPSHOT, 0x37, true, false, ""},
    {"shift", Qt::Key_Shift, SHIFT, "", true, WM_KEYDOWN, VK_SHIFT, 0x2A, false, false, ""},
    {"windows-1252 text", Qt::Key_Eacute, NONE, "\xC3\xA9", true, WM_KEYDOWN, VK_OEM_8, 0, false, false, "\xE9"},
    {"euro sign", Qt::Key_E, CTRL | ALT, "\xE2\x82\xAC", true, WM_KEYDOWN, 'E', 0x12, false, true, "\x80"},
};

TEST(KeyTranslation, Table)
{
    for (const KeyCase &c : KEY_CASES) {
        SCOPED_TRACE(c.name);
        KeyInput in;
        in.key = c.key;
        in.modifiers = c.mods;
        in.text = QString::fromUtf8(c.text);
        KeyMessage m = translate_key(in, c.numlock, false);
        EXPECT_EQ(m.msg, c.msg);
        EXPECT_EQ(m.vk, c.vk);
        EXPECT_EQ((m.lparam >> 16) & 0xFF, LPARAM(c.scan));
        EXPECT_EQ(((m.lparam >> 24) & 1) != 0, c.extended);
        EXPECT_EQ(((m.lparam >> 29) & 1) != 0, c.alt_bit);
        EXPECT_EQ(m.lparam & 0xFFFF, 1);
        EXPECT_EQ((m.lparam >> 30) & 3, 0); // a first press
        EXPECT_EQ(std::string(m.chars, size_t(m.nchars)), c.chars);
    }
}

TEST(KeyTranslation, RepeatAndRelease)
{
    KeyInput in;
    in.key = Qt::Key_A;
    in.text = "a";
    in.autorepeat = true;
    KeyMessage m = translate_key(in, true, false);
    EXPECT_EQ(m.msg, UINT(WM_KEYDOWN));
    EXPECT_EQ((m.lparam >> 30) & 3, 1); // was down before
    // X repeats with release+press pairs; Windows with key downs only.
    in.press = false;
    EXPECT_EQ(translate_key(in, true, false).msg, 0u);
    in.autorepeat = false;
    m = translate_key(in, true, false);
    EXPECT_EQ(m.msg, UINT(WM_KEYUP));
    EXPECT_EQ((m.lparam >> 30) & 3, 3); // previous state and transition
    EXPECT_EQ(m.nchars, 0);
    in.key = Qt::Key_Alt;
    in.modifiers = Qt::AltModifier;
    EXPECT_EQ(translate_key(in, true, false).msg, UINT(WM_SYSKEYUP));
}

TEST(KeyTranslation, ScanCodesFromTheXKeycode)
{
    KeyInput in;
    in.key = Qt::Key_A;
    in.text = "a";
    in.native_scan = 38; // X keycode of A: evdev 30, scan code 0x1E
    EXPECT_EQ((translate_key(in, true, false).lparam >> 16) & 0xFF, 0x1E);
    in.key = Qt::Key_Control;
    in.text = "";
    in.native_scan = 105; // right Ctrl
    KeyMessage m = translate_key(in, true, false);
    EXPECT_EQ(m.vk, UINT(VK_CONTROL));
    EXPECT_EQ((m.lparam >> 24) & 1, 1);
    EXPECT_EQ((m.lparam >> 16) & 0xFF, 0x1D);
    // A key of another layout is named by its place: the key of '2' here.
    in.key = Qt::Key_Eacute;
    in.text = QString::fromUtf8("\xC3\xA9");
    in.native_scan = 11;
    m = translate_key(in, true, false);
    EXPECT_EQ(m.vk, UINT('2'));
    EXPECT_EQ(std::string(m.chars, size_t(m.nchars)), "\xE9");
}

// ---- real events ------------------------------------------------------------

LRESULT plain_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(h, m, wp, lp); }

QWindow *qt_window_titled(const char *title)
{
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->title() == QString::fromLatin1(title))
            return w;
    return nullptr;
}

class KeyEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = plain_proc;
        wc.lpszClassName = "KeyEvents";
        RegisterClass(&wc);
        hwnd = CreateWindow("KeyEvents", "keys-window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                            nullptr, nullptr, nullptr);
        ASSERT_TRUE(hwnd);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        qwin = qt_window_titled("keys-window");
        ASSERT_TRUE(qwin);
    }
    void TearDown() override { DestroyWindow(hwnd); }
    void send(QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString &text, bool repeat = false)
    {
        QKeyEvent e(type, key, mods, text, repeat);
        QCoreApplication::sendEvent(qwin, &e);
    }
    bool next(MSG *m, UINT min = WM_KEYFIRST, UINT max = WM_KEYLAST)
    {
        return PeekMessage(m, nullptr, min, max, PM_REMOVE);
    }
    HWND hwnd = nullptr;
    QWindow *qwin = nullptr;
};

TEST_F(KeyEvents, TypedKeysBecomeKeyAndCharacterMessages)
{
    ASSERT_EQ(GetFocus(), hwnd);
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, "");
    send(QEvent::KeyPress, Qt::Key_B, Qt::ShiftModifier, "B");
    send(QEvent::KeyRelease, Qt::Key_B, Qt::ShiftModifier, "B");
    send(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, "");
    MSG m;
    ASSERT_TRUE(next(&m));
    EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(m.wParam, WPARAM(VK_SHIFT));
    EXPECT_EQ(m.hwnd, hwnd);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0); // as of the message just taken
    TranslateMessage(&m);
    ASSERT_TRUE(next(&m));
    EXPECT_EQ(m.wParam, WPARAM('B'));
    TranslateMessage(&m);
    ASSERT_TRUE(next(&m));
    EXPECT_EQ(m.message, UINT(WM_CHAR));
    EXPECT_EQ(m.wParam, WPARAM('B'));
    ASSERT_TRUE(next(&m));
    EXPECT_EQ(m.message, UINT(WM_KEYUP));
    ASSERT_TRUE(next(&m));
    EXPECT_EQ(m.message, UINT(WM_KEYUP));
    EXPECT_EQ(m.wParam, WPARAM(VK_SHIFT));
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_FALSE(next(&m));
}

TEST_F(KeyEvents, NumLockOfTheLayerDecidesTheKeypad)
{
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_NUMLOCK] &= ~1;
    SetKeyboardState(state);
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 0);
    send(QEvent::KeyPress, Qt::Key_8, Qt::KeypadModifier, "8");
    MSG m;
    ASSERT_TRUE(next(&m));
    EXPECT_EQ(m.wParam, WPARAM(VK_UP));
    EXPECT_FALSE((m.lParam >> 24) & 1);
    // The Num Lock key toggles it again.
    send(QEvent::KeyPress, Qt::Key_NumLock, Qt::NoModifier, "");
    send(QEvent::KeyRelease, Qt::Key_NumLock, Qt::NoModifier, "");
    send(QEvent::KeyPress, Qt::Key_Up, Qt::KeypadModifier, "");
    while (next(&m) && m.wParam == VK_NUMLOCK) {
    }
    EXPECT_EQ(m.wParam, WPARAM(VK_NUMPAD8));
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 1);
    TranslateMessage(&m);
    ASSERT_TRUE(next(&m, WM_CHAR, WM_CHAR));
    EXPECT_EQ(m.wParam, WPARAM('8'));
}

TEST_F(KeyEvents, NoFocusGivesSystemKeysToTheActiveWindow)
{
    SetFocus(nullptr);
    send(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    MSG m;
    ASSERT_TRUE(next(&m));
    EXPECT_EQ(m.message, UINT(WM_SYSKEYDOWN));
    EXPECT_EQ(m.hwnd, hwnd);
    // A disabled window gets no keys.
    SetFocus(hwnd);
    EnableWindow(hwnd, FALSE);
    send(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_FALSE(next(&m));
    EnableWindow(hwnd, TRUE);
}

} // namespace
