// The real main window of the program in the test process: a settings file
// in a fresh Windows directory, the window created as the entry point
// creates it, and ways to look at what it did.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "qrxvt100.h"
#include "shell/shell.h"
#include "testsupport.h"

namespace shelltest {

// The settings file of most tests: the Windows directory's file is used
// because it has ModemSetup; LocalNet is the current entry.
inline std::string settings_text(const std::string &termExtra = "", const std::string &entryExtra = "")
{
    // The first of two equal keys counts: the test's own come first.
    return "[TERM]\nModemSetup=ATZ\n" + termExtra + "\nHOST=LocalNet\nAccelerators=1\nTOOLBAR=0\n" +
           "\n[LocalNet]\n" + entryExtra +
           "\nnetwork=2\nemulation=11\nTitle=Local Test\nMAXROWS=24\nMAXCOLS=80\n"
           "SCROLL_LINES=200\nbg=24,28,38\nfg=220,223,228\nFONT=16,0,0,0,400,0,0,0,0,0,0,0,1[qrx_ansi]\n";
}

// Messages the test wants to see before PLOVANPROC does.
struct Seen {
    std::vector<int> commands;
};

inline Seen &seen()
{
    static Seen s;
    return s;
}

inline WNDPROC &next_proc()
{
    static WNDPROC p = nullptr;
    return p;
}

inline LRESULT CALLBACK watching_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND)
        seen().commands.push_back(int(LOWORD(wp)));
    return CallWindowProc(next_proc(), w, m, wp, lp);
}

// Answers the next message box of this process with button id from a
// timer that runs inside the box's own loop, keeping its text.
struct BoxAnswer {
    int button = IDOK;
    std::string text;
    int answered = 0;
};

inline BoxAnswer &box_answer()
{
    static BoxAnswer a;
    return a;
}

inline void CALLBACK answer_box(HWND, UINT, UINT id, DWORD)
{
    HWND box = FindWindow("#32770", nullptr);
    if (!box)
        return;
    KillTimer(nullptr, id);
    char text[512] = "";
    GetWindowText(GetDlgItem(box, 0xFFFF), text, sizeof text);
    box_answer().text = text;
    ++box_answer().answered;
    PostMessage(box, WM_COMMAND, WPARAM(box_answer().button), 0);
}

inline void answer_next_box(int button)
{
    box_answer() = BoxAnswer();
    box_answer().button = button;
    SetTimer(nullptr, 0, 50, answer_box);
}

inline void pump(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

// Pumps for ms milliseconds of wall time (timers fire meanwhile).
inline void pump_for(int ms)
{
    DWORD end = GetTickCount() + DWORD(ms);
    while (int(end - GetTickCount()) > 0) {
        pump(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class ShellWindowTest : public ::testing::Test {
protected:
    TempDir dir;
    HWND window = nullptr;

    void SetUp() override
    {
        std::memset(shell_process(), 0, sizeof(ShellProcess));
        seen() = Seen();
        static bool registered = false;
        if (!registered)
            registered = shell_register_class(GetModuleHandle(nullptr)) != 0;
        ASSERT_TRUE(registered);
    }

    void TearDown() override
    {
        close();
    }

    // Creates the window with this settings file as the Windows directory's.
    void start(const std::string &settings, const char *commandLine = "")
    {
        write_file(dir.file("plovan.ini"), settings);
        shell_process()->commandLineText = commandLine;
        window = shell_create_main_window(GetModuleHandle(nullptr), SW_SHOWNORMAL);
        ASSERT_NE(window, nullptr);
        pump();
    }

    void watch_commands()
    {
        next_proc() = WNDPROC(GetWindowLong(window, GWL_WNDPROC));
        SetWindowLong(window, GWL_WNDPROC, LONG_PTR(watching_proc));
    }

    TtyInfo *tty() const { return shell_tty(window); }
    SettingsBlock *block() const { return shell_settings(window); }

    void output(const std::string &text)
    {
        terminalOutput(window, reinterpret_cast<const BYTE *>(text.data()), int(text.size()));
    }

    std::string screen_row(int row) const
    {
        std::string s(reinterpret_cast<const char *>(tty()->chars + SCREEN_INDEX(row, 0)), size_t(tty()->cols));
        while (!s.empty() && (s.back() == ' ' || s.back() == 0))
            s.pop_back();
        return s;
    }

    // Closes the window as the user would, without the question, and frees
    // the blocks as the entry point does after its loop.
    void close()
    {
        if (window && IsWindow(window)) {
            if (SettingsBlock *b = block())
                b->closeWithoutAsking = 1;
            SendMessage(window, WM_CLOSE, 0, 0);
            pump();
        }
        window = nullptr;
        shell_free_blocks(shell_process()->terminal);
        shell_process()->terminal = nullptr;
        MSG msg;
        while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
};

} // namespace shelltest
