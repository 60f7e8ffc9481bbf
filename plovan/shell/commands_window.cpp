// Programs and windows: the FTP server and client, the server's notice,
// the status text, holding the screen, fitting it, and the window list.
#include "commands_parts.h"

#include "bars/bars.h"
#include "desktop/copies.h"
#include "desktop/programs.h"
#include "keyboard/keys.h"
#include "net/connection.h"
#include "qrxstat.h"
#include "serial/serial.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kFtpNotice = 301, kClearStatus = 308, kHold = 309, kFtpClient = 348, kFit = 362;
constexpr int kFtpServer = 12403, kFtpClientToo = 12405;
constexpr int kNoFtpProgram = 3018;
constexpr UINT kFtpFocusDelay = 1000;
constexpr char kFtpServerProgram[] = "ferrix";
constexpr BYTE kXon = 17, kXoff = 19;

RunningProgram started_server(const SettingsBlock *block)
{
    RunningProgram p{};
    p.instance = block->ftpServerInstance;
    p.task = block->ftpServerTask;
    p.window = block->ftpServerStarted;
    p.startResult = p.instance ? PROGRAM_STARTED : 0;
    return p;
}

void keep_server(SettingsBlock *block, const RunningProgram &p)
{
    block->ftpServerInstance = p.instance;
    block->ftpServerTask = p.task;
    block->ftpServerStarted = p.window;
}

void stop_server(HWND server, SettingsBlock *block)
{
    RunningProgram started = started_server(block);
    if (server)
        PostMessage(server, WM_CLOSE, 0, 0);
    else
        programs_close(&started);
    keep_server(block, RunningProgram{});
    copies_tell_all(kFtpNotice, 0);
}

void toggle_server(HWND window, SettingsBlock *block)
{
    HWND server = FindWindow(SHELL_FTP_SERVER_CLASS, nullptr);
    RunningProgram started = started_server(block);
    if (!server && started.instance)
        server = programs_find_window(&started);
    if (server || programs_running(&started)) {
        stop_server(server, block);
        return;
    }
    char program[SETTINGS_PATH_MAX * 2];
    if (block->ftpServer[0])
        std::snprintf(program, sizeof program, "%s", block->ftpServer);
    else
        commands_program_path(block, kFtpServerProgram, program, (int)sizeof program);
    char argument[SETTINGS_PATH_MAX * 4];
    if (!programs_quote(block->settingsFile, argument, (int)sizeof argument))
        return;
    RunningProgram p{};
    if (programs_run(window, program, argument, 0, SW_SHOWMINNOACTIVE, &p)) {
        keep_server(block, p);
        copies_tell_all(kFtpNotice, 1);
        SetTimer(window, TIMER_FTP_FOCUS, kFtpFocusDelay, nullptr);
    } else if (block->ftpServerRunning) {
        block->ftpServerWindow = FindWindow(SHELL_FTP_SERVER_CLASS, nullptr);
    }
}

void server_notice(HWND window, SettingsBlock *block, LPARAM running)
{
    block->ftpServerRunning = running != 0;
    block->ftpServerWindow = running ? FindWindow(SHELL_FTP_SERVER_CLASS, nullptr) : nullptr;
    bars_set_picture(window, STATUS_PANE_PICTURE2, running ? PICTURE_FTP_RUNNING : PICTURE_IDLE);
}

// The client goes over the terminal area: below the bars, above the status
// bar, one border inside.
void place_over_terminal(HWND window, const TtyInfo *tty, HWND client)
{
    RECT area;
    GetClientRect(window, &area);
    const int border = GetSystemMetrics(SM_CYBORDER);
    area.top += tty->tool_bar_height + tty->button_bar_height + border;
    area.bottom -= tty->status_bar_height + border;
    area.left += border;
    area.right -= border;
    POINT corner = {area.left, area.top};
    ClientToScreen(window, &corner);
    MoveWindow(client, corner.x, corner.y, area.right - area.left, area.bottom - area.top, TRUE);
}

void run_ftp_client(HWND window, const CommandBlocks &b)
{
    if (!b.block->ftpProgram[0]) {
        shell_message(window, kNoFtpProgram, nullptr, MB_ICONEXCLAMATION);
        return;
    }
    RunningProgram p{};
    if (programs_run(window, b.block->ftpProgram, b.block->ftpCommand, 0, SW_SHOWNORMAL, &p) && p.window)
        place_over_terminal(window, b.tty, p.window);
}

// Reading pauses and the host is asked to stop; the end asks it to go on.
// What arrived meanwhile waits in the socket or the port, so nothing is
// held in the emulator. A view scrolled back keeps reading paused until it
// is live again.
void hold_screen(HWND window, const CommandBlocks &b, LPARAM lParam)
{
    const int hold = LOWORD(lParam) == 1 && HIWORD(lParam) == 0;
    const BYTE control = hold ? kXoff : kXon;
    b.block->screenHeld = hold;
    if (b.tty->connection_kind == CONNECTION_NETWORK) {
        if (hold || !b.block->inputHeld)
            setReadNotification(b.tty, !hold);
    } else if (!hold && !b.block->inputHeld) {
        serial_resume_reading(window);
    }
    sendRawToHost(window, &control, 1);
    bars_show_connection(window);
}

} // namespace

void commands_program_path(const SettingsBlock *block, const char *name, char *out, int size)
{
    std::snprintf(out, (size_t)size, "%s%s", block ? block->programDirectory : "", name);
}

int commands_window(HWND window, int command, LPARAM lParam)
{
    CommandBlocks b;
    if (!commands_blocks(window, &b))
        return 0;
    if (command >= CMD_WINDOW_FIRST && command <= CMD_WINDOW_LAST) {
        copies_bring_to_front(window, command);
        return 1;
    }
    switch (command) {
    case kFtpNotice:
        server_notice(window, b.block, lParam);
        return 1;
    case kClearStatus:
        showStatusText(window, STR_STATUS_CLEAR);
        return 1;
    case kHold:
        if (b.tty->online)
            hold_screen(window, b, lParam);
        return 1;
    case kFtpClient:
    case kFtpClientToo:
        run_ftp_client(window, b);
        return 1;
    case kFit:
        shell_fit_screen(window);
        return 1;
    case kFtpServer:
        toggle_server(window, b.block);
        return 1;
    default:
        return 0;
    }
}
