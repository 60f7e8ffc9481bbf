// Windows and messages across the processes of one user (Unix-domain sockets).
// Plain POSIX; the endpoint is watched by the message loop (LayerWatchFd).
#pragma once

#include "windows.h"

#include <vector>

struct RemoteWindow {
    HWND hwnd;
    HINSTANCE instance;
    HTASK task;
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

// --- provided by the USER core for the endpoint's answers ---

// This process's top-level windows (dialogs included), in z-order, topmost first.
std::vector<HWND> user_local_top_windows();
