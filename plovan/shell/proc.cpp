// PLOVANPROC: every message of the main window goes to the part that owns
// it.
#include "shell.h"

#include "bars/bars.h"
#include "commands.h"
#include "desktop/copies.h"
#include "directory/directory.h"
#include "keys.h"
#include "net/connection.h"
#include "qrxlogo.h"
#include "qrxvideo.h"
#include "qrxvt100.h"
#include "serial/serial.h"
#include "transfer/transfer.h"

#include <cstring>

namespace {

constexpr int kQuickRefuseClose = 2; // QUICK bit 2
constexpr LPARAM kCommLost = 0x20;   // the line went away
constexpr char kUploadCommand[] = "rz\r";
constexpr int kQuestionText = 512;
constexpr int kLineText = 1024;

LRESULT on_create(HWND window)
{
    ShellProcess *p = shell_process();
    TtyInfo *tty = shell_alloc_blocks();
    if (!tty)
        return 0; // the loop ends at its first message: window long 0 is empty
    p->terminal = tty;
    SetWindowLong(window, 0, LONG_PTR(tty));
    SettingsBlock *block = static_cast<SettingsBlock *>(tty->settings);
    int result = shell_startup(window, tty, block);
    if (result == STARTUP_NO_LANGUAGE) {
        // No texts, no window: the program ends with its own exit code.
        p->exitCode = SHELL_EXIT_NO_LANGUAGE;
        p->shuttingDown = 1;
        return -1;
    }
    if (result == STARTUP_REFUSED || result == STARTUP_STOPPED) {
        block->closeWithoutAsking = 1;
        PostMessage(window, WM_CLOSE, 0, 0);
    }
    return 0;
}

// The close box and Exit: a connection open asks first, or refuses when
// the entry forbids closing while connected.
bool close_confirmed(HWND window, TtyInfo *tty, SettingsBlock *block)
{
    if (block->closeWithoutAsking || !tty->online)
        return true;
    if (block->quick & kQuickRefuseClose) {
        shell_message(window, MSG_CLOSE_REFUSED, nullptr, MB_ICONSTOP);
        return false;
    }
    char caption[kQuestionText], text[kQuestionText];
    shell_string(window, STR_CAPTION, caption, sizeof caption);
    int n = shell_string(window, MSG_CLOSE_CONNECTED, text, sizeof text);
    shell_string(window, MSG_CLOSE_QUESTION, text + n, int(sizeof text) - n);
    return MessageBox(window, text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void on_paint(HWND window, TtyInfo *tty, SettingsBlock *block)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(window, &ps);
    PAINTTTY(window, hdc, tty);
    if (tty->online)
        SETEMULATORCURSOR(tty, tty->emulator_state->cursor_row, tty->emulator_state->cursor_col);
    else if (block->logoPicture.logoShown)
        LOGOPAINT(window, hdc, &block->logoPicture, tty->tool_bar_height + tty->button_bar_height,
                  tty->status_bar_height);
    EndPaint(window, &ps);
    RESETHIGHLIGHT(window, tty);
}

void on_size(HWND window, TtyInfo *tty, SettingsBlock *block, WPARAM kind, LPARAM size)
{
    ShellProcess *p = shell_process();
    if (kind != SIZE_MINIMIZED && !IsIconic(window)) {
        if (block->screenReSize) {
            block->clientWidth = LOWORD(size);
            block->clientHeight = HIWORD(size);
            PostMessage(window, WM_COMMAND, CMD_FIT_SCREEN, 0);
        } else if (!p->sizing) {
            // DOSIZE sizes the window again: once is enough.
            p->sizing = 1;
            DOSIZE(window, tty);
            p->sizing = 0;
        }
        bars_layout(window);
        if (!tty->online && block->logoPicture.logoShown)
            InvalidateRect(window, nullptr, TRUE);
    }
    shell_set_title(window);
}

void on_comm_notify(HWND window, TtyInfo *tty, SettingsBlock *block, WPARAM port, LPARAM events)
{
    if (!tty->online)
        return;
    if ((events & kCommLost) && (port == 0 || serial_is_open_port(window, port))) {
        transfer_lost(window);
        // A line that is gone closes even for an entry whose QUICK refuses
        // the disconnect command.
        directory_connection_lost(window);
        showStatusText(window, STR_STATUS_LOST);
        return;
    }
    shell_restart_no_activity(window);
    // While the view shows the history, or the screen is held, the port is
    // read when that ends.
    if (!block->inputHeld && !block->screenHeld)
        serial_notification(window, port, events);
}

// The network layer restarts the no-activity timer and runs the
// transfer-lost handling itself.
void on_socket(HWND window, TtyInfo *tty, LPARAM lParam) { onSocketMessage(window, tty, LOWORD(lParam)); }

// The keypad window and the status bar's typing line: CR sends the line
// with a line end; other control characters are keys.
void on_typed_char(HWND window, WPARAM ch, LPARAM lParam)
{
    if (ch != '\r') {
        keys_handle(window, ch, 0, 0);
        return;
    }
    HWND line = LayerWindowFromWord(LOWORD(lParam));
    char text[kLineText] = "";
    int n = line ? GetWindowText(line, text, sizeof text - 1) : 0;
    if (n < 0)
        n = 0;
    text[n++] = '\r';
    sendToHost(window, reinterpret_cast<const BYTE *>(text), n);
    if (line) {
        SetWindowText(line, "");
        SetFocus(line);
    }
}

void on_activate_copy(HWND window, SettingsBlock *block, WPARAM number)
{
    // Copies started or ended since the last listing move the numbers.
    copies_relist(window, 1);
    if (int(number) != block->copyNumber)
        return;
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetFocus(window);
}

void on_drop_files(HWND window, TtyInfo *tty, HDROP drop)
{
    if (tty->online) {
        UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
        bool queued = true;
        for (UINT i = 0; i < count && queued; ++i) {
            char name[MAX_PATH];
            if (DragQueryFile(drop, i, name, sizeof name))
                queued = transfer_queue_upload(window, name) != 0;
        }
        if (!queued)
            showStatusText(window, STR_STATUS_NO_MEMORY);
        else if (count)
            sendToHost(window, reinterpret_cast<const BYTE *>(kUploadCommand), int(std::strlen(kUploadCommand)));
    }
    DragFinish(drop);
}

void on_focus(HWND window, TtyInfo *tty, SettingsBlock *block, int focus)
{
    if (focus) {
        if (tty->online)
            SETTTYFOCUS(window, tty);
        block->hasFocus = tty->has_focus = 1;
        SETEMULATORCURSOR(tty, tty->emulator_state->cursor_row, tty->emulator_state->cursor_col);
    } else {
        if (tty->online)
            KILLTTYFOCUS(window, tty);
        block->hasFocus = tty->has_focus = 0;
    }
}

LRESULT on_key(HWND window, TtyInfo *tty, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (tty->online)
        shell_restart_no_activity(window);
    if (keys_handle(window, wParam, lParam, message == WM_CHAR ? 0 : 1))
        return 0;
    return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK PLOVANPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ShellProcess *p = shell_process();
    if (p->shuttingDown)
        return 0;
    if (message == WM_CREATE)
        return on_create(window);
    TtyInfo *tty = shell_tty(window);
    SettingsBlock *block = shell_settings(window);
    if (!tty || !block)
        return DefWindowProc(window, message, wParam, lParam);

    switch (message) {
    case WM_DESTROY:
        if (shell_shutdown(window, tty, block) == 1)
            PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        on_size(window, tty, block, wParam, lParam);
        return 0;
    case WM_SETFOCUS:
        on_focus(window, tty, block, 1);
        return 0;
    case WM_KILLFOCUS:
        on_focus(window, tty, block, 0);
        return 0;
    case WM_PAINT:
        on_paint(window, tty, block);
        return 0;
    case WM_CLOSE:
        if (!close_confirmed(window, tty, block))
            return 0;
        if (block->waitDepth > 0) {
            block->closeDeferred = 1;
            if (block->networkConnecting)
                cancelNetworkWaitAndClose();
            return 0;
        }
        break;
    case WM_MOUSEACTIVATE:
        // The click that activates the window does not start a selection.
        return block->hasFocus ? 0 : MA_ACTIVATEANDEAT;
    case WM_COMMNOTIFY:
        on_comm_notify(window, tty, block, wParam, lParam);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SNAPSHOT)
            keys_handle(window, wParam, lParam, 1);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
        return on_key(window, tty, message, wParam, lParam);
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        if (keys_swallow_system(window))
            return 0;
        break;
    case WM_COMMAND:
        if (block->commandsDisabled)
            return 0;
        if (shell_dispatch(window, int(LOWORD(wParam)), lParam))
            return 0;
        break;
    case WM_TIMER:
        shell_timer(window, UINT(wParam));
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        shell_scroll(window, message, wParam, lParam);
        return 0;
    case WM_INITMENU:
    case WM_ENTERIDLE:
        bars_menu_idle(window);
        break;
    case WM_INITMENUPOPUP:
        if (HMENU(wParam) == block->windowMenu)
            copies_list(window);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        return shell_mouse(window, message, wParam, lParam);
    case WM_DROPFILES:
        on_drop_files(window, tty, HDROP(wParam));
        return 0;
    case WM_SHELL_KEYPAD_CHAR:
        // lParam names a window of this process (the typing line or the
        // keypad's field), whose text a CR sends to the host: another
        // process must not pick one.
        if (!LayerMessageFromOtherProcess())
            on_typed_char(window, wParam, lParam);
        return 0;
    case WM_SHELL_ACTIVATE_COPY:
        on_activate_copy(window, block, wParam);
        return 0;
    // The sockets library's notifications are this process's own: from
    // another one, a lookup "done" would have the lookup's buffer read while
    // it is still being filled, and a socket event would act on a socket
    // that never saw it.
    case WM_SHELL_SOCKET:
        if (!LayerMessageFromOtherProcess())
            on_socket(window, tty, lParam);
        return 0;
    case WM_SHELL_LOOKUP:
        if (!LayerMessageFromOtherProcess())
            onLookupDone(tty, lParam);
        return 0;
    case WM_SHELL_TOOLBAR:
        bars_tool_bar_message(window, wParam, lParam);
        return 0;
    case WM_SHELL_BUTTONBAR:
        bars_button_bar_message(window, wParam, lParam);
        return 0;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
