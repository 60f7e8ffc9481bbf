// Connection and file commands, new copies, and the commands whose work is
// another part's.
#include "commands_parts.h"

#include "capture/capture.h"
#include "directory/directory.h"
#include "net/connection.h"
#include "net/tools.h"
#include "script/script.h"

#include <cstdio>

namespace {

// Handles the connection commands and passes on those whose work lies in the capture, network and
// script code. commands_file starts, ends or duplicates connections through the directory
// functions, choosing by whether the terminal is online. commands_delegated sorts the remaining
// numbers by range and returns the other handler's own result. The script command is the
// exception: it runs here and uses script_active in the terminal block as its on and off switch.
constexpr int kConnect = 305, kQuickConnect = 347;
constexpr int kConnectOrCopy = 10000, kDisconnect = 10001, kDirectory = 10002, kPhoneBook = 10003;
constexpr int kClose = 10017, kNewCopy = 15000, kQuickOrCopy = 15001;
constexpr int kPrintPending = 310, kPrintFirst = 10005, kPrintLast = 10015, kPrintProgram = 12404;
constexpr int kNetFirst = 12400, kNetLast = 12402, kTrace = 12501, kReplay = 12502;
constexpr char kNewCopyLine[] = "-c";
constexpr int kRunScript = 3026;
constexpr int kScriptRunning = 3302, kScriptFailed = 3301, kFileNotOpened = 3136;

// Command 10000 while connected: a second copy on the same entry.
void copy_on_entry(HWND window)
{
    const SettingsBlock *block = shell_settings(window);
    if (!block)
        return;
    // The 3 extra bytes are for the two quotes and the NUL. The quotes keep an entry name with
    // spaces together as one argument; snprintf cuts a longer name instead of overrunning.
    char line[SETTINGS_TEXT_MAX + 3];
    std::snprintf(line, sizeof line, "\"%s\"", block->currentEntry);
    directory_start_copy(window, line);
}

// Command 3026: the pending script, or the end of the one that runs.
void run_pending_script(HWND window)
{
    CommandBlocks b;
    if (!commands_blocks(window, &b))
        return;
    // The same command starts and stops. While a script is active, clearing the flag is all that
    // happens, and the pending script waits for the next use of the command.
    if (b.tty->script_active) {
        b.tty->script_active = 0;
        return;
    }
    if (!b.block->pendingScript[0])
        return;
    const int network = b.tty->connection_kind == CONNECTION_NETWORK;
    // The order matters: the script state is prepared for the kind of connection first, and read
    // notification is off only around the run. It is turned on again before the result is looked
    // at, so every outcome restores it.
    prepareScript(b.tty, network ? SCRIPT_NETWORK : SCRIPT_SERIAL);
    if (network)
        setReadNotification(b.tty, 0);
    showStatusText(window, kScriptRunning);
    const int result = runScript(b.tty, b.block->pendingScript, "");
    if (network)
        setReadNotification(b.tty, 1);
    if (result == SCRIPT_STOPPED)
        showStatusText(window, kScriptFailed);
    else if (result == SCRIPT_NO_FILE)
        shell_message(window, kFileNotOpened, b.block->pendingScript, MB_ICONSTOP);
    else
        showStatusText(window, STR_STATUS_CLEAR);
    // Cleared after every outcome; a flag left set would make the next use of the command a stop
    // instead of a start.
    b.tty->script_active = 0;
}

} // namespace

int commands_file(HWND window, int command, LPARAM lParam)
{
    switch (command) {
    case kConnect:
        directory_connect(window);
        return 1;
    case kQuickConnect:
        directory_quick_connect(window, 0);
        return 1;
    case kConnectOrCopy:
        // While connected, the present session is left alone and a second copy opens on the same
        // entry; otherwise this is a plain connect.
        if (commands_online(window))
            copy_on_entry(window);
        else
            directory_connect(window);
        return 1;
    case kDisconnect:
        directory_disconnect(window);
        return 1;
    case kDirectory:
        // Posted rather than called, so the connect runs after this handler has returned. The
        // online test below therefore still sees the state from before it, and the title is
        // refreshed unless a connection was already open.
        if (directory_open(window) == DIRECTORY_CONNECT)
            PostMessage(window, WM_COMMAND, kConnect, 0);
        if (!commands_online(window))
            shell_set_title(window);
        return 1;
    case kPhoneBook:
        directory_phone_book(window);
        return 1;
    case kClose:
        // Also posted, so that the window is not closed while its own command is still being
        // handled.
        PostMessage(window, WM_CLOSE, 0, 0);
        return 1;
    case kNewCopy:
        directory_start_copy(window, kNewCopyLine);
        return 1;
    case kQuickOrCopy:
        directory_quick_connect(window, 1);
        return 1;
    default:
        // Also reached by 10005 to 10015, which lie among this group's numbers but are print
        // commands taken by commands_delegated.
        return 0;
    }
}

int commands_delegated(HWND window, int command, LPARAM lParam)
{
    if (command == kRunScript) {
        run_pending_script(window);
        return 1;
    }
    // The number is passed on unchanged, since capture_command tells its commands apart by it.
    if (command == kPrintPending || command == kPrintProgram || (command >= kPrintFirst && command <= kPrintLast))
        return capture_command(window, command, lParam);
    if ((command >= kNetFirst && command <= kNetLast) || command == kTrace || command == kReplay)
        return net_command(window, command, lParam);
    return 0;
}
