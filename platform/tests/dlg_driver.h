// Drives a dialog as a user would: each step (a key, a letter, a click) runs
// from a timer once everything the step before it caused has been handled,
// and goes to the window that has the focus at that moment.
#pragma once

#include "windows.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dlgtest {

inline std::vector<std::function<void()>> &steps()
{
    static std::vector<std::function<void()>> s;
    return s;
}
inline size_t &next_step()
{
    static size_t n = 0;
    return n;
}

inline void CALLBACK step_timer(HWND, UINT, UINT id, DWORD)
{
    if (next_step() >= steps().size()) {
        KillTimer(nullptr, id);
        return;
    }
    auto step = steps()[next_step()++];
    step();
}

// Starts the steps; they run inside whatever loop is running (a modal
// dialog's own loop among them).
inline void run_steps(std::vector<std::function<void()>> s)
{
    steps() = std::move(s);
    next_step() = 0;
    SetTimer(nullptr, 0, 10, step_timer);
}

// A step that runs again at the next tick until the condition holds (at most
// about a second), for what the loop does only when no input is waiting.
inline std::function<void()> wait_until(std::function<bool()> condition)
{
    auto tries = std::make_shared<int>(0);
    return [condition, tries] {
        if (!condition() && ++*tries < 100)
            --next_step();
    };
}

inline HWND key_target()
{
    HWND f = GetFocus();
    return f ? f : GetActiveWindow();
}

inline void press(UINT vk)
{
    HWND t = key_target();
    PostMessage(t, WM_KEYDOWN, vk, 1);
    PostMessage(t, WM_KEYUP, vk, LPARAM(0xC0000001u));
}

inline void hold(UINT vk) { PostMessage(key_target(), WM_KEYDOWN, vk, 1); }
inline void release(UINT vk) { PostMessage(key_target(), WM_KEYUP, vk, LPARAM(0xC0000001u)); }
inline void type(char c) { PostMessage(key_target(), WM_CHAR, WPARAM(BYTE(c)), 1); }
// Alt and a letter: the character comes as WM_SYSCHAR.
inline void alt_letter(char c) { PostMessage(key_target(), WM_SYSCHAR, WPARAM(BYTE(c)), LPARAM(0x20000001)); }

inline void click(HWND h)
{
    RECT r;
    GetClientRect(h, &r);
    LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessage(h, WM_LBUTTONUP, 0, at);
}

// The dialog that holds a control.
inline HWND dlg_of(HWND ctl) { return ctl ? GetParent(ctl) : nullptr; }

inline std::string class_of(HWND h)
{
    char c[64] = "";
    GetClassName(h, c, sizeof c);
    return c;
}

} // namespace dlgtest
