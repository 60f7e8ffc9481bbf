// The socket's messages: data, urgent data and the close, the finished
// lookup, and the peer-close check of timer 9.
#include "net/connection_internal.h"

#include "shell.h"
#include "directory/directory.h"
#include "shell/commands.h"
#include "transfer/transfer.h"

namespace {

// Step 4: the SOCKS reply, however its 8 bytes are cut; what follows a
// grant is the host's first data. Returns the offset where that data starts,
// or -1 when nothing of the block is left for the terminal.
int takeSocksReply(HWND window, TtyInfo *tty, const BYTE *data, int length)
{
    NetConnection *c = net_connection(tty);
    setReadNotification(tty, 1);
    int used = socks4ReplyFeed(&c->socksReply, data, length);
    tty->socks_reply_index = c->socksReply.received >= 2 ? 1 : (SHORT)(1 - c->socksReply.received);
    switch (c->socksReply.status) {
    case SOCKS4_REPLY_PENDING:
        return -1;
    case SOCKS4_REPLY_GRANTED:
        tty->socks_state = SOCKS_STATE_USE;
        return used < length ? used : -1;
    default:
        closeTelnetSocket(tty);
        tty->socks_state = SOCKS_STATE_REFUSED;
        shell_message(window, MSG_FIREWALL_REFUSED, nullptr, MB_ICONSTOP);
        return -1;
    }
}

// rlogin: past the server's zero byte the stream is the session as it is
// (no telnet commands in it); a refusal is the server's text.
void rloginData(TtyInfo *tty, const BYTE *data, int length)
{
    NetConnection *c = net_connection(tty);
    int from = rloginReceive(&c->rlogin, data, length);
    if (c->rlogin.phase == RLOGIN_REFUSED)
        from = 1;
    TelnetSink &sink = c->telnet.sink;
    if (from < length && sink.toTerminal)
        sink.toTerminal(sink.context, data + from, length - from);
}

// After an interrupt the host's output up to its Data Mark is what the
// interrupt threw away (RFC 854, "The Synch"): the offset just past IAC DM,
// or -1 when the block has none.
int findDataMark(NetConnection *c, const BYTE *data, int length)
{
    for (int i = 0; i < length; i++) {
        if (c->synchIac) {
            c->synchIac = 0;
            if (data[i] == TN_DM)
                return i + 1;
        } else if (data[i] == TN_IAC) {
            c->synchIac = 1;
        }
    }
    return -1;
}

void onDataArrived(HWND window, TtyInfo *tty)
{
    static const BYTE kAbortOutput[] = {TN_IAC, TN_IP, TN_IAC, TN_ABORT, TN_IAC, TN_AO};
    if (tty->script_active || tty->transfer_active)
        return;
    setReadNotification(tty, 0);
    BYTE block[NET_READ_GATHER];
    int n = netReceive(tty->telnet_socket, block, NET_READ_BLOCK, NET_SEND_SECONDS);
    if (n <= 0) {
        net_dispatch_all();
        return;
    }
    // What has arrived meanwhile goes in the same pass: one trip through the
    // message loop and one screen update for many reads (the socket does
    // not block while it sends events).
    for (int more; n + NET_READ_BLOCK <= (int)sizeof block; n += more) {
        more = netReceive(tty->telnet_socket, block + n, NET_READ_BLOCK, 0);
        if (more <= 0)
            break;
    }
    SettingsBlock *settings = net_settings(tty);
    int from = 0;
    if (tty->socks_state == SOCKS_STATE_AWAIT_REPLY && !settings->entryNoFirewall) {
        from = takeSocksReply(window, tty, block, n);
        if (from < 0)
            return;
    }
    TelnetInfo *t = net_telnet(tty);
    if (tty->output_abort) {
        t->input_stopped = 1;
        netSend(tty, kAbortOutput, sizeof kAbortOutput);
        return;
    }
    if (t->input_stopped && !tty->rlogin_mode) {
        int mark = findDataMark(net_connection(tty), block + from, n - from);
        if (mark < 0) {
            setReadNotification(tty, 1);
            return;
        }
        // The design stops input for good here; it starts again at the mark.
        t->input_stopped = 0;
        from += mark;
    }
    if (tty->rlogin_mode)
        rloginData(tty, block + from, n - from);
    else
        telnetReceive(t, block + from, n - from);
    net_dispatch_all();
    setReadNotification(tty, 1);
}

void onUrgentData(TtyInfo *tty)
{
    BYTE block[NET_READ_BLOCK];
    int n = netReceiveUrgent(tty->telnet_socket, block, sizeof block, NET_SEND_SECONDS);
    if (n <= 0) {
        net_dispatch_all();
        return;
    }
    if (tty->output_abort)
        return;
    NetConnection *c = net_connection(tty);
    if (rloginUrgent(&c->rlogin, block, n) & RLOGIN_DO_SEND_WINDOW_SIZE) {
        uint8_t size[RLOGIN_WINDOW_SIZE_BYTES];
        rloginWindowSize(tty->rows, tty->cols, 0, 0, size);
        netSend(tty, size, sizeof size);
    }
}

}  // namespace

void onSocketMessage(HWND window, TtyInfo *tty, int event)
{
    if (!tty || !tty->online || !net_is_open(tty))
        return;
    if (event == FD_CLOSE) {
        transfer_lost(window);
        // Closed by the host: no QUICK refusal as for the disconnect command.
        directory_connection_lost(window);
        return;
    }
    shell_restart_no_activity(window);
    if (event == FD_OOB)
        onUrgentData(tty);
    else if (event == FD_READ)
        onDataArrived(window, tty);
}

void onLookupDone(TtyInfo *tty, LPARAM lParam)
{
    NetProcess *p = net_process();
    if (p->netCancel == NET_CANCEL_AND_CLOSE) {
        if (tty) {
            tty->connect_pending = 0;
            PostMessage(tty->hwnd_terminal, WM_CLOSE, 0, 0);
        }
    }
    p->lookupError = HIWORD(lParam);
    p->lookupState = p->lookupError == 0 ? LOOKUP_FOUND : LOOKUP_FAILED;
}

void checkPeerClosed(HWND window, TtyInfo *tty)
{
    const SocketTable *t = net_table();
    if (!net_is_open(tty) || tty->script_active)
        return;
    char byte;
    if (t->recv(tty->telnet_socket, &byte, 1, MSG_PEEK) == 0)
        SendMessage(window, NET_SOCKET_MESSAGE, tty->telnet_socket, FD_CLOSE);
}
