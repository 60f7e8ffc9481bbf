// Connecting to the current entry and disconnecting: the connect command,
// the connect sequence with its transport and login script, the disconnect
// command and the close at exit.
#include "directory/dir_private.h"
#include "directory/directory.h"

#include <cstdio>
#include <cstring>

#include "net/connection.h"
#include "qrxvideo.h"
#include "qrxvt100.h"
#include "script/script.h"
#include "serial/serial.h"
#include "shell/commands.h"
#include "shell/shell.h"
#include "transfer/transfer.h"

namespace {

#define PEER_CHECK_MS 3000
#define QUICK_CLOSE_MS 2000
#define WATCHED_PROGRAM_MS 800
#define CMD_TRACE_TOGGLE 12501
#define KEY_STATES 256
#define KEY_TOGGLED 0x01

// Where the connect sequence goes: the entry itself or the firewall.
struct Target {
    char hostName[SETTINGS_TEXT_MAX];
    char hostAddress[SETTINGS_TEXT_MAX];
    int port;
    char script[SETTINGS_PATH_MAX];
};

int dotted_address(const char *text)
{
    int parts = 0, digits = 0;
    for (const char *p = text; ; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (++digits > 3)
                return 0;
        } else if (*p == '.' || *p == '\0') {
            if (!digits)
                return 0;
            ++parts;
            digits = 0;
            if (!*p)
                break;
        } else {
            return 0;
        }
    }
    return parts == 4;
}

void choose_target(SettingsBlock *b, Target *t)
{
    std::memset(t, 0, sizeof *t);
    if (b->network == CONNECTION_NETWORK && b->firewall && !b->entryNoFirewall) {
        char *into = dotted_address(b->firewallName) ? t->hostAddress : t->hostName;
        std::snprintf(into, SETTINGS_TEXT_MAX, "%s", b->firewallName);
        t->port = b->firewallPort;
        std::snprintf(t->script, sizeof t->script, "%s", b->firewallScript);
        // The firewall's script may ask for the destination and for the
        // script the entry would have run (the ^T and ^V of the script
        // language).
        std::snprintf(b->entryScriptName, sizeof b->entryScriptName, "%s", b->script);
        const char *target = std::strcmp(b->currentEntry, SETTINGS_DEFAULT_TELNET_ENTRY) == 0 ? b->phone
                                                                                              : b->currentEntry;
        std::snprintf(b->targetHost, sizeof b->targetHost, "%s", target);
        return;
    }
    std::snprintf(t->hostName, sizeof t->hostName, "%s", b->currentEntry);
    std::snprintf(t->hostAddress, sizeof t->hostAddress, "%s", b->phone);
    t->port = b->telnetPort > 0 ? b->telnetPort : DIR_DEFAULT_TELNET_PORT;
    std::snprintf(t->script, sizeof t->script, "%s", b->script);
}

int top_of_text(const TtyInfo *tty) { return tty->tool_bar_height + tty->button_bar_height; }

void make_caret(HWND window, TtyInfo *tty)
{
    if (tty->chars_base) {
        INITIALIZENP(window, tty);
    } else {
        CreateCaret(window, nullptr, tty->cell_width > 0 ? tty->cell_width : 8, 2);
    }
    SetCaretPos(0, top_of_text(tty));
}

void drop_caret(HWND window)
{
    HideCaret(window);
    DestroyCaret();
}

void set_menu(HWND window, int online)
{
    HMENU menu = GetMenu(window);
    if (!menu)
        return;
    EnableMenuItem(menu, CMD_DISCONNECT, MF_BYCOMMAND | (online ? MF_ENABLED : MF_GRAYED));
    if (!online) {
        EnableMenuItem(menu, CMD_CONNECT_OR_COPY, MF_BYCOMMAND | MF_ENABLED);
        CheckMenuItem(menu, CMD_TRACE_TOGGLE, MF_BYCOMMAND | MF_UNCHECKED);
    }
}

// The failed connect: the picture, the record and the caret back to closed.
void connect_failed(HWND window, TtyInfo *tty, SettingsBlock *b)
{
    directory_routes()->connectedPicture(window, 0);
    tty->online = 0;
    b->connecting = 0;
    drop_caret(window);
    dir_status(window, STATUS_CONNECT_FAILED, nullptr);
}

// The transport as its kind opens it: 1 open, 0 not.
int open_transport(HWND window, TtyInfo *tty, SettingsBlock *b, const Target *t)
{
    if (b->network == CONNECTION_SERIAL)
        return b->entryUseTapi ? 1 : serial_open(window);
    if (std::strcmp(b->currentEntry, DIRECTORY_LOCAL_ENTRY) == 0)
        return 1;
    b->networkConnecting = 1;
    shell_begin_wait(window);
    int opened = directory_routes()->openNetwork(window, tty, t->hostName, t->hostAddress, t->port);
    b->networkConnecting = 0;
    // The window is to close: the connection is not kept, whatever the
    // open answered.
    const int closing = shell_close_pending(window);
    shell_end_wait(window);
    if (closing) {
        if (opened > 0)
            closeTelnetSocket(tty);
        return 0;
    }
    if (opened == -1)
        dir_error(window, MSG_NETWORK_SETUP_FAILED, nullptr);
    return opened > 0 ? 1 : 0;
}

void close_transport(HWND window, TtyInfo *tty, const SettingsBlock *b, int hangUp)
{
    if (b->network == CONNECTION_SERIAL)
        serial_close(window, hangUp);
    else if (hangUp)
        disconnectTelnet(tty);
    else
        closeTelnetSocket(tty);
}

// The script name with "~" standing for the program directory; 0 when the
// file cannot be opened (shown).
int find_script(HWND window, const SettingsBlock *b, const char *name, char *path, int size)
{
    int length;
    if (name[0] == '~') {
        const char *rest = name + 1;
        if (*rest == '/' || *rest == '\\')
            ++rest;
        length = std::snprintf(path, (size_t)size, "%s%s", b->programDirectory, rest);
    } else {
        length = std::snprintf(path, (size_t)size, "%s", name);
    }
    // A path cut to the buffer would name another file.
    FILE *f = length >= 0 && length < size ? std::fopen(path, "r") : nullptr;
    if (!f) {
        dir_error(window, MSG_FILE_NOT_OPENED, path);
        return 0;
    }
    std::fclose(f);
    return 1;
}

// The starters' protocol around one run of the login script.
int run_login_script(HWND window, TtyInfo *tty, SettingsBlock *b, const char *path, const char *dialTarget,
                     int kind)
{
    prepareScript(tty, kind);
    if (kind == SCRIPT_NETWORK)
        setReadNotification(tty, 0);
    dir_status(window, STATUS_SCRIPT_RUNNING, nullptr);
    int result = runScript(tty, path, dialTarget ? dialTarget : "");
    if (kind == SCRIPT_NETWORK)
        setReadNotification(tty, 1);
    if (result == SCRIPT_STOPPED)
        dir_status(window, STATUS_SCRIPT_FAILED, nullptr);
    else if (result == SCRIPT_NO_FILE)
        dir_error(window, MSG_FILE_NOT_OPENED, path);
    const ScriptBlock *script = (const ScriptBlock *)b->scriptBlock;
    if (!(kind == SCRIPT_NETWORK && script && script->status_kept))
        dir_status(window, STATUS_CLEAR, nullptr);
    if (result == SCRIPT_ONLINE) {
        ShowWindow(window, SW_SHOWMINIMIZED);
        SetTimer(window, TIMER_WATCHED_PROGRAM, WATCHED_PROGRAM_MS, nullptr);
    }
    tty->script_active = 0;
    return result;
}

// The serial side after the port opened: the modem test or the dial.
int dial_entry(HWND window, TtyInfo *tty, SettingsBlock *b)
{
    if (std::strcmp(b->currentEntry, DIRECTORY_MODEM_TEST) == 0 && !b->entryUseTapi)
        return serial_modem_test(window);
    if (directory_dial_string(b->prefix, b->phone, b->suffix, b->pinFlag, b->pin, tty->dialString,
                              sizeof tty->dialString) < 0)
        return 0;
    if (!tty->dialString[0])
        return 1; // no number: the line is used directly
    return serial_dial(window, tty->dialString);
}

// Num Lock back to what it was when the connection was made.
void restore_num_lock(const SettingsBlock *b)
{
    BYTE keys[KEY_STATES];
    GetKeyboardState(keys);
    BYTE want = b->numLockAtConnect ? KEY_TOGGLED : 0;
    if ((keys[VK_NUMLOCK] & KEY_TOGGLED) == want)
        return;
    keys[VK_NUMLOCK] = (BYTE)((keys[VK_NUMLOCK] & ~KEY_TOGGLED) | want);
    SetKeyboardState(keys);
}

// The disconnect's steps after the refusal check; forExit skips the quick
// close and the logo.
void close_connection(HWND window, TtyInfo *tty, SettingsBlock *b, int forExit)
{
    KillTimer(window, TIMER_PEER_CLOSED);
    if (b->networkConnecting)
        cancelNetworkWait(1);
    tty->script_active = 0;
    KillTimer(window, TIMER_BLINK);
    drop_caret(window);
    tty->online = 0;
    set_menu(window, 0);
    if (b->connecting) {
        close_transport(window, tty, b, 0);
        b->connecting = 0;
        b->networkConnecting = 0;
        return;
    }
    close_transport(window, tty, b, 1);
    restore_num_lock(b);
    directory_routes()->connectedPicture(window, 0);
    if (!forExit && (b->quick & QUICK_CLOSE_AFTER)) {
        b->commandsDisabled = 1;
        SetTimer(window, TIMER_QUICK_CLOSE, QUICK_CLOSE_MS, nullptr);
    }
    if (!forExit && b->logoOnDisconnect) {
        if (tty->emulator_state)
            CLOSEEMULATORSCREEN(tty->emulator_state);
        if (tty->chars_base)
            CLEARSCREENHOLD(tty);
        b->logoPicture.logoShown = 1;
        InvalidateRect(window, nullptr, TRUE);
    }
    transfer_lost(window);
}

} // namespace

int directory_connect_sequence(HWND window, TtyInfo *tty, SettingsBlock *b)
{
    if (tty->online)
        return 1;
    if (b->entryUseTapi && std::strcmp(b->currentEntry, DIRECTORY_MODEM_TEST) == 0) {
        dir_error(window, MSG_TAPI_MODEM_TEST, nullptr);
        return 0;
    }
    if (b->network != CONNECTION_SERIAL)
        net_prepare(window);
    if (b->noScript)
        b->script[0] = '\0';
    Target t;
    choose_target(b, &t);

    make_caret(window, tty);
    tty->online = 1;
    b->connecting = 1;
    dir_status(window, STATUS_CONNECTING, t.hostName[0] ? t.hostName : t.hostAddress);

    if (!open_transport(window, tty, b, &t)) {
        connect_failed(window, tty, b);
        return 0;
    }
    dir_status(window, STATUS_CLEAR, nullptr);
    set_menu(window, 1);

    char path[2 * SETTINGS_PATH_MAX] = "";
    if (t.script[0]) {
        // A script that cannot be found leaves no connection behind that
        // the window would show as closed.
        if (!find_script(window, b, t.script, path, sizeof path)) {
            close_transport(window, tty, b, 1);
            connect_failed(window, tty, b);
            set_menu(window, 0);
            return 0;
        }
        tty->script_active = 1;
    }

    int result = 1;
    if (b->network != CONNECTION_SERIAL) {
        b->connecting = 0;
        if (tty->script_active)
            run_login_script(window, tty, b, path, t.hostAddress[0] ? t.hostAddress : t.hostName, SCRIPT_NETWORK);
    } else {
        int dialled = dial_entry(window, tty, b);
        b->connecting = 0;
        if (!dialled && !tty->script_active) {
            close_transport(window, tty, b, 1);
            connect_failed(window, tty, b);
            set_menu(window, 0);
            result = 0;
        } else if (tty->script_active) {
            run_login_script(window, tty, b, path, tty->dialString, SCRIPT_SERIAL);
        }
    }
    b->selectionAllowed = 1;
    return result;
}

void directory_connect(HWND window)
{
    TtyInfo *tty = nullptr;
    SettingsBlock *b = nullptr;
    if (!dir_blocks(window, &tty, &b))
        return;
    if (!b->currentEntry[0] ||
        (std::strcmp(b->currentEntry, SETTINGS_DEFAULT_TELNET_ENTRY) == 0 && !b->phone[0])) {
        PostMessage(window, WM_COMMAND, CMD_DIRECTORY, 0);
        return;
    }
    if (b->mapping[0])
        b->mappingOn = 1;
    if (tty->emulator_state)
        CLOSEEMULATORSCREEN(tty->emulator_state);
    b->logoPicture.logoShown = 0;
    directory_routes()->connectedPicture(window, 1);
    // The entry may have changed without the directory (quick connect, a
    // copy's command line): panes 3 and 4 name this connection's.
    shell_show_emulation(window);
    UpdateWindow(window);

    if (!directory_connect_sequence(window, tty, b)) {
        // The failure's own status text stays: cleared, the failed connect
        // would look like nothing happened.
        directory_routes()->connectedPicture(window, 0);
        return;
    }
    directory_routes()->setTitle(window);
    b->numLockAtConnect = GetKeyState(VK_NUMLOCK) & 1;
    tty->has_focus = 1;
    b->hasFocus = 1;
    if (tty->vscroll_bar)
        SetScrollPos(window, SB_VERT, 0, TRUE);
    // The caret made for the connection starts hidden; without this the
    // user would type without seeing where.
    tty->cursor_on = 1;
    TOGGLECURSOR(tty, 1);
    if (tty->emulator_state)
        SETEMULATORCURSOR(tty, tty->emulator_state->cursor_row, tty->emulator_state->cursor_col);
    SetTimer(window, TIMER_PEER_CLOSED, PEER_CHECK_MS, nullptr);
}

void directory_disconnect(HWND window)
{
    TtyInfo *tty = nullptr;
    SettingsBlock *b = nullptr;
    if (!dir_blocks(window, &tty, &b))
        return;
    if (!tty->online && !b->connecting && !b->networkConnecting)
        return;
    if (tty->online && !b->connecting && (b->quick & QUICK_NO_DISCONNECT)) {
        dir_error(window, MSG_QUICK_REFUSES, nullptr);
        return;
    }
    close_connection(window, tty, b, 0);
}

void directory_connection_lost(HWND window)
{
    TtyInfo *tty = nullptr;
    SettingsBlock *b = nullptr;
    if (!dir_blocks(window, &tty, &b))
        return;
    if (tty->online || b->connecting || b->networkConnecting)
        close_connection(window, tty, b, 0);
}

void directory_close_for_exit(HWND window)
{
    TtyInfo *tty = nullptr;
    SettingsBlock *b = nullptr;
    if (!dir_blocks(window, &tty, &b))
        return;
    if (b->networkConnecting) {
        cancelNetworkWaitAndClose();
        b->networkConnecting = 0;
        b->connecting = 0;
        tty->online = 0;
        return;
    }
    if (tty->online || b->connecting)
        close_connection(window, tty, b, 1);
}
