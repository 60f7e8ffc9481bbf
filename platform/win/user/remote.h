// Windows and messages across the processes of one user (Unix-domain sockets).
// Plain POSIX; the endpoint is watched by the message loop (LayerWatchFd).
#pragma once

#include "windows.h"

#include <vector>

struct RemoteWindow {
    HWND hwnd;
    HINSTANCE instance;
    HTASK task;
    HWND owner; // GW_OWNER (what GetParent gives for a top-level window)
    char class_name[64];
    char title[256];
};

// --- provided by remote.cpp ---

// Opens this process's endpoint once; USER calls it when the first top-level
// window is created.
void remote_start();
// SendMessage (post == FALSE, waits for the result) or PostMessage to a window
// of another process. *delivered is FALSE when that process or window is gone.
LRESULT remote_send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, BOOL post, BOOL *delivered);
// The top-level windows of the other processes, newest first within a process.
std::vector<RemoteWindow> remote_windows();

// For USER's calls on a handle of another process:
// IsWindow (asks the owner; FALSE when it or its process is gone),
BOOL remote_is_window(HWND hwnd);
// GetClassName, GetWindowWord(GWW_HINSTANCE), GetParent of a top-level window,
BOOL remote_window_info(HWND hwnd, RemoteWindow *out);
// LayerSaveWindowPng (the owning process saves it; a relative path is taken
// from this process's current directory).
BOOL remote_save_png(HWND hwnd, LPCSTR path);
// remote_send also carries WM_SETTEXT and WM_GETTEXT (the text crosses, not
// the pointer), so SetWindowText/GetWindowText work on such handles. Other
// messages whose parameters are pointers or handles of this process are not
// forwarded (result 0, *delivered FALSE).

// --- provided by the USER core for the endpoint's answers ---

// This process's top-level windows (dialogs included), in z-order, topmost first.
std::vector<HWND> user_local_top_windows();
