#include "net_connection_support.h"

#include "english_support.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace nettest {

namespace {

const char kClass[] = "NetTestTerminal";
const UINT kBoxWatchTimer = 77;

Terminal *current = nullptr;

void collect(void *context, const uint8_t *data, int length)
{
    (void)context;
    if (current)
        current->received.append(reinterpret_cast<const char *>(data), size_t(length));
}

// Message boxes of the connection are modal: the watcher answers them so
// that a failing case does not hang the test.
// A message box keeps its text in the hidden static control 0xFFFF (a
// dialog's visible label of id -1 has that number too).
bool isMessageBox(HWND window)
{
    char name[16] = "";
    GetClassName(window, name, sizeof name);
    HWND text = GetDlgItem(window, 0xFFFF);
    return strcmp(name, "#32770") == 0 && text && !(GetWindowLong(text, GWL_STYLE) & WS_VISIBLE) &&
           IsWindowVisible(window);
}

BOOL closeBox(HWND window, LPARAM)
{
    if (current && isMessageBox(window)) {
        char text[512] = "";
        GetDlgItemText(window, 0xFFFF, text, sizeof text);
        current->boxTexts.push_back(text);
        current->boxesClosed++;
        PostMessage(window, WM_COMMAND, IDOK, 0);
        ShowWindow(window, SW_HIDE);
    }
    return TRUE;
}

void CALLBACK closeBoxes(HWND, UINT, UINT, DWORD) { EnumWindows(closeBox, 0); }

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TtyInfo *tty = reinterpret_cast<TtyInfo *>(GetWindowLong(window, 0));
    switch (message) {
    case WM_SHELL_SOCKET:
        onSocketMessage(window, tty, LOWORD(lParam));
        return 0;
    case WM_SHELL_LOOKUP:
        onLookupDone(tty, lParam);
        return 0;
    case WM_TIMER:
        if (wParam == TIMER_PEER_CLOSED)
            checkPeerClosed(window, tty);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == CMD_DISCONNECT && current) {
            current->disconnects++;
            KillTimer(window, TIMER_PEER_CLOSED);
            disconnectTelnet(tty);
        }
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

Terminal::Terminal()
{
    current = this;
    WNDCLASS wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = procedure;
    wc.cbWndExtra = SHELL_WINDOW_EXTRA;
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
    tty = static_cast<TtyInfo *>(calloc(1, sizeof(TtyInfo)));
    settings = static_cast<SettingsBlock *>(calloc(1, sizeof(SettingsBlock)));
    emulator = static_cast<EmulatorState *>(calloc(1, sizeof(EmulatorState)));
    window = CreateWindow(kClass, "net test", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr, nullptr, nullptr,
                          nullptr);
    SetWindowLong(window, 0, reinterpret_cast<LONG_PTR>(tty));
    tty->settings = settings;
    tty->emulator_state = emulator;
    tty->hwnd_terminal = window;
    tty->rows = 24;
    tty->cols = 80;
    tty->online = 1;
    tty->connection_kind = CONNECTION_NETWORK;
    settings->network = CONNECTION_NETWORK;
    settings->dialTime = 10;
    settings->ownTask = reinterpret_cast<HTASK>(uintptr_t(getpid()));
    strcpy(emulator->term_name, "vt220");
    SetTimer(nullptr, kBoxWatchTimer, 200, closeBoxes);
}

Terminal::~Terminal()
{
    KillTimer(nullptr, kBoxWatchTimer);
    net_set_trace(tty, nullptr);
    net_release_tty(tty);
    DestroyWindow(window);
    free(emulator);
    free(settings);
    free(tty);
    cancelNetworkWait(0);
    current = nullptr;
}

bool Terminal::bind()
{
    net_prepare_tty(tty);
    if (!settings->socketsLibrary)
        return false;
    net_telnet(tty)->sink.toTerminal = collect;
    return true;
}

void Terminal::pumpOnce()
{
    MSG msg;
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        return;
    }
    net_sleep(10);
}

bool Terminal::waitFor(const std::string &text, int ms, size_t from)
{
    return pumpUntil([&] { return received.find(text, from) != std::string::npos; }, ms);
}

void Terminal::type(const std::string &text)
{
    for (char c : text)
        netSendKey(tty, BYTE(c));
}

std::string languageString(int id)
{
    char text[256] = "";
    LoadString(english::library(), UINT(id), text, sizeof text);
    return text;
}

}  // namespace nettest
