// A program of the layer that the cross-process tests start:
//   plovan_peer CLASS TITLE
// Its main window (CLASS, TITLE) answers PEER_ADD with wParam + lParam and
// records what it receives as lines "name wParam lParam" in the text of its
// log control (PEER_LOG_ID), where any other process can read it. Children:
// a button-like control (PEER_BUTTON_ID) that reports clicks as WM_COMMAND
// when pressed and released inside it, and a text control (PEER_EDIT_ID,
// given the focus) that appends typed characters to its text. WM_CLOSE ends
// the program.
#include "windows.h"

#include "peer_protocol.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

HWND g_main, g_log;

void log_line(const char *name, WPARAM wp, LPARAM lp)
{
    char line[128];
    snprintf(line, sizeof line, "%s %llu %lld\n", name, (unsigned long long)wp, (long long)lp);
    int n = GetWindowTextLength(g_log);
    std::string text(size_t(n) + 1, '\0');
    GetWindowText(g_log, text.data(), n + 1);
    text.resize(size_t(n));
    SetWindowText(g_log, (text + line).c_str());
}

unsigned long long monotonic_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (unsigned long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

LRESULT main_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case PEER_ADD:
        return LRESULT(wp + lp);
    case PEER_SLOW_ADD:
        usleep(300 * 1000);
        return LRESULT(wp + lp);
    case PEER_SLEEP:
        usleep(useconds_t(wp) * 1000);
        return 1;
    case PEER_MESSAGEBOX:
        log_line("box", 0, MessageBox(hwnd, "Question?", "Peer box", MB_OKCANCEL | MB_ICONQUESTION));
        return 0;
    case PEER_RECORD:
        log_line("record", wp, lp);
        return 0;
    case PEER_ORIGIN:
        log_line("origin", wp, LayerMessageFromOtherProcess());
        if (wp == 1) {
            SendMessage(hwnd, PEER_ORIGIN, 2, 0);
            PostMessage(hwnd, PEER_ORIGIN, 0, 0);
        }
        return 0;
    case PEER_SEND_AT: {
        // Wait (without serving anything) until the given moment, then send,
        // so that two peers told the same moment send to each other at once.
        while (monotonic_ms() < wp)
            usleep(1000);
        LRESULT r = SendMessage((HWND)lp, PEER_SLOW_ADD, 20, 22);
        log_line("sent", 0, r);
        return 0;
    }
    case WM_COMMAND:
        log_line("command", wp, lp);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        log_line(msg == WM_KEYDOWN ? "keydown" : msg == WM_KEYUP ? "keyup" : msg == WM_SYSKEYDOWN ? "syskeydown" : "syskeyup", wp, lp);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
        FillRect(dc, &rc, red);
        DeleteObject(red);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        TextOut(dc, 10, 10, "peer window", 11);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

LRESULT button_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
        SetCapture(hwnd);
        SetWindowLong(hwnd, 0, 1);
        return 0;
    case WM_LBUTTONUP: {
        bool pressed = GetWindowLong(hwnd, 0) != 0;
        SetWindowLong(hwnd, 0, 0);
        ReleaseCapture();
        RECT rc;
        GetClientRect(hwnd, &rc);
        POINT pt = {(short)LOWORD(lp), (short)HIWORD(lp)};
        if (pressed && PtInRect(&rc, pt))
            SendMessage(GetParent(hwnd), WM_COMMAND, GetDlgCtrlID(hwnd), MAKELPARAM(LOWORD((uintptr_t)hwnd), 0));
        return 0;
    }
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

LRESULT edit_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_CHAR) {
        log_line("char", wp, lp);
        char buf[1024] = {0};
        GetWindowText(hwnd, buf, sizeof buf - 1);
        std::string text = std::string(buf) + char(wp);
        SetWindowText(hwnd, text.c_str());
        return 0;
    }
    if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP)
        return main_proc(g_main, msg, wp, lp); // logged with the main window's
    return DefWindowProc(hwnd, msg, wp, lp);
}

bool register_class(const char *name, WNDPROC proc, HINSTANCE inst, int extra)
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.cbWndExtra = extra;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    return RegisterClass(&wc) != 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: plovan_peer CLASS TITLE\n");
        return 1;
    }
    HINSTANCE inst = GetModuleHandle(nullptr);
    if (!register_class(argv[1], main_proc, inst, 0) || !register_class("PeerButton", button_proc, inst, 8) ||
        !register_class("PeerEdit", edit_proc, inst, 0) || !register_class("PeerLog", DefWindowProc, inst, 0))
        return 1;
    g_main = CreateWindow(argv[1], argv[2], WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 320, 200, nullptr, nullptr,
                          inst, nullptr);
    if (!g_main)
        return 1;
    HWND button = CreateWindow("PeerButton", "OK", WS_CHILD | WS_VISIBLE, 20, 60, 80, 30, g_main,
                               (HMENU)(uintptr_t)PEER_BUTTON_ID, inst, nullptr);
    HWND edit = CreateWindow("PeerEdit", "", WS_CHILD | WS_VISIBLE, 20, 100, 200, 24, g_main,
                             (HMENU)(uintptr_t)PEER_EDIT_ID, inst, nullptr);
    g_log = CreateWindow("PeerLog", "", WS_CHILD, 0, 0, 1, 1, g_main, (HMENU)(uintptr_t)PEER_LOG_ID, inst, nullptr);
    if (!button || !edit || !g_log)
        return 1;
    SetFocus(edit);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}
