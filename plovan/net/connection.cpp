// The connection's state, opening and closing it, and the binding of the
// sockets library around it.
#include "net/connection_internal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "emustate.h"
#include "net/notice.h"
#include "shell.h"

namespace {

NetProcess process;

// The telnet machine's way out: the socket, the terminal and the window.
int sinkSend(void *context, const uint8_t *data, int length)
{
    return netSend(static_cast<TtyInfo *>(context), data, length);
}

void sinkTerminal(void *context, const uint8_t *data, int length)
{
    TtyInfo *tty = static_cast<TtyInfo *>(context);
    terminalOutput(tty->hwnd_terminal, data, length);
}

void sinkWindowSize(void *context, int *columns, int *rows)
{
    TtyInfo *tty = static_cast<TtyInfo *>(context);
    *columns = tty->cols;
    *rows = tty->rows;
}

const char *sinkTerminalId(void *context)
{
    SettingsBlock *settings = net_settings(static_cast<TtyInfo *>(context));
    return settings ? settings->termId : "";
}

const char *sinkTerminalName(void *context)
{
    TtyInfo *tty = static_cast<TtyInfo *>(context);
    return tty->emulator_state ? tty->emulator_state->term_name : "";
}

void sinkBinaryTimer(void *context, int on)
{
    TtyInfo *tty = static_cast<TtyInfo *>(context);
    if (on) {
        SetTimer(tty->hwnd_terminal, TIMER_TELNET_BINARY, TELNET_BINARY_TIMER_MS, nullptr);
        return;
    }
    KillTimer(tty->hwnd_terminal, TIMER_TELNET_BINARY);
    net_status_clear(tty->hwnd_terminal);
}

// Binary came on for a waiting transfer: the transfer reads the socket from
// now on and starts at timer 5.
void sinkBinaryReady(void *context)
{
    enum { kTransferStartMs = 600 };
    TtyInfo *tty = static_cast<TtyInfo *>(context);
    setReadNotification(tty, 0);
    tty->transfer_active = 1;
    SetTimer(tty->hwnd_terminal, TIMER_TRANSFER_START, kTransferStartMs, nullptr);
}

bool isDottedQuad(const char *text)
{
    const SocketTable *t = net_table();
    return text && *text && t && t->inet_addr(text) != INADDR_NONE;
}

// The SOCKS request for the destination; -1 when it cannot be built.
int buildSocksRequest(TtyInfo *tty, const char *hostName, const char *hostAddress, int port, uint8_t *out, int size)
{
    sockaddr_in destination;
    memset(&destination, 0, sizeof destination);
    char name[NET_NAME_MAX];
    snprintf(name, sizeof name, "%s", hostName ? hostName : "");
    char found[NET_NAME_MAX] = "";
    // A destination that does not resolve has had its box; the request still
    // goes, for 0.0.0.0, and the firewall refuses it.
    resolveHost(tty, &destination, name, hostAddress ? hostAddress : "", found, 1);
    uint8_t address[4];
    memcpy(address, &destination.sin_addr.s_addr, 4);
    SettingsBlock *settings = net_settings(tty);
    return socks4BuildRequest(uint16_t(port), address, settings->firewallUser, out, size);
}

// Waits for the SOCKS reply that onDataArrived takes. 1 granted, 0 failed
// (shown) or refused.
int awaitSocksReply(HWND window, TtyInfo *tty)
{
    for (int left = NET_SOCKS_SECONDS; left > 0 && tty->socks_state == SOCKS_STATE_AWAIT_REPLY; left--) {
        for (int slice = 0; slice < 10 && tty->socks_state == SOCKS_STATE_AWAIT_REPLY; slice++)
            net_sleep(100);
        if (tty->socks_state == SOCKS_STATE_AWAIT_REPLY && left > 1)
            net_status_number(window, STATUS_FIREWALL_SECONDS, left - 1);
    }
    net_status_clear(window);
    if (tty->socks_state == SOCKS_STATE_AWAIT_REPLY) {
        shell_message(window, MSG_FIREWALL_SILENT, nullptr, MB_ICONSTOP);
        closeTelnetSocket(tty);
        return 0;
    }
    if (tty->socks_state == SOCKS_STATE_REFUSED) {
        tty->socks_state = SOCKS_STATE_USE;
        return 0;
    }
    return 1;
}

// rlogin: the handshake once the socket is open. Returns the terminal
// name's length (positive), or 0 when refused locally.
int startRlogin(HWND window, TtyInfo *tty)
{
    SettingsBlock *settings = net_settings(tty);
    if (!settings->rloginUserId[0]) {
        closeTelnetSocket(tty);
        shell_message(window, MSG_RLOGIN_NO_USER, nullptr, MB_ICONSTOP);
        return 0;
    }
    NetConnection *c = net_connection(tty);
    rloginInit(&c->rlogin);
    const char *id = sinkTerminalId(tty);
    const char *terminal = (id && *id) ? id : sinkTerminalName(tty);
    uint8_t hello[RLOGIN_HANDSHAKE_MAX];
    int length = rloginBuildHandshake(settings->rloginUserId, settings->rloginUserId, terminal, RLOGIN_SPEED, hello,
                                      sizeof hello);
    if (length < 0 || netSend(tty, hello, length) != length) {
        closeTelnetSocket(tty);
        return 0;
    }
    int n = (int)strlen(terminal);
    // An empty terminal name still opened the connection.
    return n > 0 ? n : 1;
}

}  // namespace

NetProcess *net_process(void) { return &process; }

const SocketTable *net_table(void)
{
    const SocketTable *t = socketTable();
    return t->socket ? t : nullptr;
}

SettingsBlock *net_settings(TtyInfo *tty)
{
    return tty ? static_cast<SettingsBlock *>(tty->settings) : nullptr;
}

NetConnection *net_connection(TtyInfo *tty)
{
    if (!tty)
        return nullptr;
    if (!tty->net_ready) {
        tty->telnet_socket = INVALID_SOCKET;
        tty->net_ready = 1;
    }
    if (!tty->net_connection) {
        NetConnection *c = static_cast<NetConnection *>(calloc(1, sizeof(NetConnection)));
        if (!c)
            return nullptr;
        c->tty = tty;
        TelnetSink &s = c->telnet.sink;
        s.context = tty;
        s.sendToHost = sinkSend;
        s.toTerminal = sinkTerminal;
        s.windowSize = sinkWindowSize;
        s.terminalId = sinkTerminalId;
        s.terminalName = sinkTerminalName;
        s.binaryTimer = sinkBinaryTimer;
        s.binaryReady = sinkBinaryReady;
        c->telnet.traceFile = process.traceFile;
        telnetReset(&c->telnet);
        tty->net_connection = c;
    }
    return tty->net_connection;
}

TelnetInfo *net_telnet(TtyInfo *tty)
{
    NetConnection *c = net_connection(tty);
    return c ? &c->telnet : nullptr;
}

void net_set_trace(TtyInfo *tty, FILE *trace)
{
    process.traceFile = trace;
    if (TelnetInfo *t = net_telnet(tty))
        t->traceFile = trace;
}

FILE *net_trace(TtyInfo *) { return process.traceFile; }

int net_is_open(TtyInfo *tty)
{
    return tty && tty->net_ready && tty->telnet_socket != INVALID_SOCKET && net_table();
}

void net_prepare_tty(TtyInfo *tty)
{
    SettingsBlock *settings = net_settings(tty);
    if (!net_connection(tty) || !settings)
        return;
    SocketsLoadInfo info;
    SOCKET s = tty->telnet_socket;
    loadSockets(settings, &s, &info);
    if (info.result == SOCKETS_LOAD_BOUND)
        tty->telnet_socket = s;
    if (info.result == SOCKETS_LOAD_STARTUP_FAILED)
        shell_message(tty->hwnd_terminal, MSG_SOCKETS_STARTUP_FAILED, nullptr, MB_ICONSTOP);
}

void net_release_tty(TtyInfo *tty)
{
    SettingsBlock *settings = net_settings(tty);
    if (!tty || !settings)
        return;
    if (tty->net_ready) {
        SOCKET s = tty->telnet_socket;
        unloadSockets(settings, &s);
        tty->telnet_socket = INVALID_SOCKET;
    }
    free(tty->net_connection);
    tty->net_connection = nullptr;
    // The trace file is complete on disk when the program ends.
    if (process.traceFile) {
        fclose(process.traceFile);
        process.traceFile = nullptr;
    }
}

void net_prepare(HWND window) { net_prepare_tty(shell_tty(window)); }
void net_release(HWND window) { net_release_tty(shell_tty(window)); }

void closeTelnetSocket(TtyInfo *tty)
{
    const SocketTable *t = net_table();
    if (!tty || !tty->net_ready || tty->telnet_socket == INVALID_SOCKET || !t)
        return;
    t->WSAAsyncSelect(tty->telnet_socket, tty->hwnd_terminal, 0, 0);
    t->WSACancelBlockingCall();
    t->closesocket(tty->telnet_socket);
    tty->telnet_socket = INVALID_SOCKET;
}

int net_send_notice(TtyInfo *tty, int event, const char *text)
{
    SettingsBlock *settings = net_settings(tty);
    const SocketTable *t = net_table();
    if (!settings || !t)
        return NOTICE_NOT_WANTED;
    ConnectionNoticeInfo info;
    info.task = int16_t(uintptr_t(settings->ownTask));
    info.localAddress = net_to_host32(tty->local_address);
    info.localPort = net_to_host16(tty->local_port_number);
    info.remoteAddress = net_to_host32(tty->remote_address);
    info.remotePort = tty->remote_port_number;
    return sendConnectionNotice(t, settings->localPort, event, &info, text);
}

void disconnectTelnet(TtyInfo *tty)
{
    if (process.netCancel == NET_CANCEL_NONE)
        closeTelnetSocket(tty);
    net_send_notice(tty, NOTICE_DISCONNECTED, nullptr);
}

void cancelNetworkWait(int mode) { process.netCancel = mode ? NET_CANCEL_WAIT : NET_CANCEL_NONE; }

void cancelNetworkWaitAndClose(void)
{
    process.netCancel = NET_CANCEL_AND_CLOSE;
    if (const SocketTable *t = net_table())
        t->WSACancelBlockingCall();
}

int openTelnetConnection(HWND window, TtyInfo *tty, const char *hostName, const char *hostAddress, int port)
{
    process.netCancel = NET_CANCEL_NONE;
    NetConnection *c = net_connection(tty);
    SettingsBlock *settings = net_settings(tty);
    if (!c || !settings || !settings->socketsLibrary || !net_table())
        return -1;
    tty->hwnd_terminal = tty->hwnd_terminal ? tty->hwnd_terminal : window;
    prepareTerminalType(&c->telnet);
    setWindowSize(&c->telnet, tty->cols, tty->rows);

    tty->socks_state = settings->firewallSocks ? SOCKS_STATE_USE : SOCKS_STATE_OFF;
    const bool socks = tty->socks_state != SOCKS_STATE_OFF && !settings->entryNoFirewall;
    uint8_t request[SOCKS4_REQUEST_MAX];
    int requestLength = 0;
    const char *name = hostName ? hostName : "";
    const char *address = hostAddress ? hostAddress : "";
    if (socks) {
        requestLength = buildSocksRequest(tty, name, address, port, request, sizeof request);
        if (requestLength < 0) {
            shell_message(window, MSG_FIREWALL_REFUSED, nullptr, MB_ICONSTOP);
            return 0;
        }
        port = settings->firewallPort > 0 ? settings->firewallPort : SOCKS4_DEFAULT_PORT;
        if (isDottedQuad(settings->firewallName)) {
            name = "";
            address = settings->firewallName;
        } else {
            name = settings->firewallName;
            address = "";
        }
    } else if (settings->fSecure) {
        address = "127.0.0.1";
    }

    if (connectSocket(tty, name, address, port) == INVALID_SOCKET)
        return 0;
    const SocketTable *t = net_table();
    LINGER linger;
    linger.l_onoff = 1;
    linger.l_linger = 0;
    if (t->setsockopt(tty->telnet_socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&linger),
                      sizeof linger) != 0)
        process.lastSocketError = t->WSAGetLastError();
    if (!tty->rlogin_mode) {
        // telnet's Data Mark comes as urgent data but belongs in the stream
        // (RFC 854): kept inline, the interrupt finds where output resumes.
        BOOL inline_ = TRUE;
        if (t->setsockopt(tty->telnet_socket, SOL_SOCKET, SO_OOBINLINE, reinterpret_cast<const char *>(&inline_),
                          sizeof inline_) != 0)
            process.lastSocketError = t->WSAGetLastError();
    }
    long mask = tty->rlogin_mode ? NET_MASK_RLOGIN : NET_MASK_TELNET;
    if (t->WSAAsyncSelect(tty->telnet_socket, window, NET_SOCKET_MESSAGE, mask) != 0) {
        closeTelnetSocket(tty);
        shell_message(window, MSG_NO_EVENTS, nullptr, MB_ICONSTOP);
        return 0;
    }
    telnetReset(&c->telnet);
    c->telnet.input_stopped = 0;
    c->telnet.traceFile = process.traceFile;

    if (socks) {
        tty->socks_state = SOCKS_STATE_AWAIT_REPLY;
        tty->socks_reply_index = 1;
        socks4ReplyInit(&c->socksReply);
        netSend(tty, request, requestLength);
        if (!awaitSocksReply(window, tty))
            return 0;
    }
    if (!tty->rlogin_mode)
        return 1;
    return startRlogin(window, tty);
}
