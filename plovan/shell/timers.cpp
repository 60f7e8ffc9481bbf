// The main window's timers 1 to 9: the status-bar clock, the no-activity
// disconnect, and the deferred work of the other parts.
#include "shell.h"

#include "bars/bars.h"
#include "commands.h"
#include "desktop/programs.h"
#include "net/connection.h"
#include "qrxstat.h"
#include "qrxvideo.h"
#include "serial/serial.h"
#include "telnet/telnet.h"
#include "transfer/transfer.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr DWORD kSecondsPerMinute = 60, kSecondsPerHour = 3600;
constexpr UINT kMillisecondsPerSecond = 1000;

void clock_tick(HWND window, SettingsBlock *block)
{
    ShellProcess *p = shell_process();
    if (p->clockFirstTick) {
        p->clockFirstTick = 0;
        SetTimer(window, TIMER_CLOCK, CLOCK_PERIOD, nullptr);
    }
    if (block->time == CLOCK_NONE)
        return;
    std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char text[CLOCK_TEXT_SIZE];
    shell_clock_text(block->time, DWORD(now), block->programStartTime, local.tm_hour, local.tm_min, text,
                     sizeof text);
    bars_set_text(window, STATUS_PANE_CLOCK, text);
}

// A program a login script started: when it has ended, the window comes
// back and a serial entry gets its port again.
void watched_program(HWND window, SettingsBlock *block)
{
    RunningProgram program = {block->watchedInstance, nullptr, nullptr};
    if (programs_running(&program))
        return;
    KillTimer(window, TIMER_WATCHED_PROGRAM);
    block->watchedInstance = nullptr;
    ShowWindow(window, SW_SHOWNORMAL);
    if (block->network == CONNECTION_SERIAL)
        serial_open(window);
}

} // namespace

int shell_clock_text(int mode, DWORD now, DWORD start, int localHour, int localMinute, char *out, int size)
{
    if (!out || size <= 0)
        return 0;
    out[0] = 0;
    int n = 0;
    if (mode == CLOCK_SINCE_START) {
        // Unsigned 32-bit difference: right across any wrap of the counter.
        DWORD elapsed = now - start;
        unsigned hours = unsigned(elapsed / kSecondsPerHour);
        unsigned minutes = unsigned((elapsed % kSecondsPerHour) / kSecondsPerMinute);
        n = std::snprintf(out, size_t(size), "%.2u:%.2u", hours, minutes);
    } else if (mode == CLOCK_TIME_OF_DAY) {
        n = std::snprintf(out, size_t(size), "%.2d:%.2d", localHour, localMinute);
    }
    if (n < 0)
        n = 0;
    return n < size ? n : size - 1;
}

void shell_restart_no_activity(HWND window)
{
    SettingsBlock *block = shell_settings(window);
    if (!block || block->noActivityTimer <= 0)
        return;
    // Setting the same timer again replaces it: restarted, never stacked.
    SetTimer(window, TIMER_NO_ACTIVITY, UINT(block->noActivityTimer) * kMillisecondsPerSecond, nullptr);
}

void shell_timer(HWND window, UINT id)
{
    TtyInfo *tty = shell_tty(window);
    SettingsBlock *block = shell_settings(window);
    if (!tty || !block)
        return;
    switch (id) {
    case TIMER_FTP_FOCUS:
        KillTimer(window, id);
        SetFocus(window);
        break;
    case TIMER_QUICK_CLOSE:
        KillTimer(window, id);
        PostMessage(window, WM_CLOSE, 0, 0);
        break;
    case TIMER_WATCHED_PROGRAM:
        watched_program(window, block);
        break;
    case TIMER_BLINK:
        DOBLINKING(tty);
        break;
    case TIMER_TRANSFER_START:
        KillTimer(window, id);
        transfer_timer(window);
        break;
    case TIMER_TELNET_BINARY:
        KillTimer(window, id);
        if (TelnetInfo *telnet = net_telnet(tty))
            onBinaryWatchTimer(telnet);
        break;
    case TIMER_CLOCK:
        clock_tick(window, block);
        break;
    case TIMER_NO_ACTIVITY:
        KillTimer(window, id);
        SendMessage(window, WM_COMMAND, CMD_DISCONNECT, 0);
        break;
    case TIMER_PEER_CLOSED:
        if (block->network == CONNECTION_NETWORK && tty->online)
            checkPeerClosed(window, tty);
        break;
    default:
        break;
    }
}
