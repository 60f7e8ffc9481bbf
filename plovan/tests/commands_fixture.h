// A terminal window for the tests of the commands and the keyboard: the six
// blocks in window long 0 as the shell keeps them, a 24 x 80 screen of the
// emulator, and the sending path's ends replaced by recorders.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "english_support.h"
#include "keyboard/keys.h"
#include "qrxvt100.h"
#include "shell/commands.h"
#include "shell/shell.h"
#include "testsupport.h"

namespace cmdtest {

struct Sink {
    std::string network, serial, terminal;
    int keyBytes = 0; // of network, those that went through the key path
    std::vector<std::string> boxes; // message box texts, answered with OK
};

inline Sink &sink()
{
    static Sink s;
    return s;
}

inline void to_network(HWND, const BYTE *d, int n) { sink().network.append((const char *)d, (size_t)n); }
// A typed byte as handed to the telnet code (which doubles IAC, adds NUL to CR).
inline void to_network_key(HWND, BYTE c)
{
    sink().network.push_back((char)c);
    sink().keyBytes++;
}
inline void to_serial(HWND, const BYTE *d, int n) { sink().serial.append((const char *)d, (size_t)n); }
inline void to_terminal(HWND, const BYTE *d, int n) { sink().terminal.append((const char *)d, (size_t)n); }

// Answers every message box that opens, keeping its text.
inline void answer_boxes(HWND, UINT, UINT, DWORD)
{
    HWND box = FindWindow("#32770", nullptr);
    if (!box || LayerWindowProcess(box) != (int)getpid())
        return;
    char text[512] = "";
    GetDlgItemText(box, 0xFFFF, text, sizeof text);
    sink().boxes.push_back(text);
    PostMessage(box, WM_COMMAND, IDOK, 0);
}

// The emulator's notifications reach the dispatcher as in the program.
inline LRESULT CALLBACK main_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND && shell_dispatch(w, (int)LOWORD(wp), lp))
        return 0;
    return DefWindowProc(w, m, wp, lp);
}

inline void pump()
{
    MSG msg;
    for (int i = 0; i < 5; i++)
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
}

// Modifier keys as GetKeyState will report them.
inline void set_modifiers(int ctrl, int shift, int alt, int caps = 0)
{
    BYTE keys[256] = {};
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_MENU] = alt ? 0x80 : 0;
    keys[VK_CAPITAL] = caps ? 1 : 0;
    SetKeyboardState(keys);
}

class CommandsTest : public ::testing::Test {
protected:
    HWND window = nullptr;
    TtyInfo *tty = nullptr;
    SettingsBlock *block = nullptr;
    EmulatorState *emu = nullptr;
    SendHooks saved{};
    UINT boxTimer = 0;

    void SetUp() override
    {
        sink() = Sink();
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc = {};
            wc.lpfnWndProc = main_proc;
            wc.cbWndExtra = SHELL_WINDOW_EXTRA;
            wc.hInstance = GetModuleHandle(nullptr);
            wc.lpszClassName = "CommandsTestMain";
            registered = RegisterClass(&wc) != 0;
        }
        ASSERT_TRUE(registered);
        window = CreateWindow("CommandsTestMain", "Commands test", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                              nullptr, GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        tty = shell_alloc_blocks();
        ASSERT_NE(tty, nullptr);
        SetWindowLong(window, 0, (LONG_PTR)tty);
        block = (SettingsBlock *)tty->settings;
        emu = tty->emulator_state;
        block->languageLibrary = english::library();
        std::strcpy(block->currentEntry, "Test Host");
        tty->hwnd_terminal = window;
        tty->rows = 24;
        tty->cols = 80;
        emu->notify_hwnd = window;
        ASSERT_TRUE(SETEMULATORDEFAULTS(tty, 0x07, 24, 80, 100));
        SETEMULATORMODE(emu, EMU_VT100);
        tty->online = 1;
        tty->connection_kind = CONNECTION_NETWORK;
        const SendHooks hooks{to_network, to_network_key, to_serial, to_terminal};
        saved = send_set_hooks(&hooks);
        set_modifiers(0, 0, 0);
        boxTimer = SetTimer(nullptr, 0, 30, answer_boxes);
    }

    void TearDown() override
    {
        KillTimer(nullptr, boxTimer);
        send_set_hooks(&saved);
        set_modifiers(0, 0, 0);
        pump();
        if (window) {
            SetWindowLong(window, 0, 0);
            DestroyWindow(window);
        }
        CLOSEEMULATORSCREEN(emu);
        shell_free_blocks(tty);
    }

    void output(const std::string &text) { SETEMULATORDATA(tty, (const BYTE *)text.data(), (int)text.size()); }

    // WM_KEYDOWN (keyDown 1) or WM_CHAR with a scan code and the extended flag.
    int key(int k, int keyDown, int scan = 0, int extended = 0)
    {
        LPARAM data = 1 | (LPARAM(scan) << 16) | (extended ? LPARAM(1) << 24 : 0);
        return keys_handle(window, (WPARAM)k, data, keyDown);
    }

    static std::string clipboard_text()
    {
        std::string text;
        if (!OpenClipboard(nullptr))
            return "<closed>";
        HANDLE h = GetClipboardData(CF_TEXT);
        if (const char *p = h ? (const char *)GlobalLock(h) : nullptr) {
            text = p;
            GlobalUnlock(h);
        }
        CloseClipboard();
        return text;
    }

    void set_clipboard(const std::string &text)
    {
        ASSERT_TRUE(OpenClipboard(window));
        EmptyClipboard();
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (DWORD)text.size() + 1);
        std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
        GlobalUnlock(h);
        SetClipboardData(CF_TEXT, h);
        CloseClipboard();
    }
};

} // namespace cmdtest
