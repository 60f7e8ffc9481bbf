// Moving bytes: sending with an allowance of idle seconds, receiving with a
// wait, the byte-sized calls of the script and the keyboard, and the trace.
#include "net/connection_internal.h"

#include <string.h>

namespace {

// A blocking call that is under way further out (these calls run from
// message handlers that its hook dispatches) ends when control returns to
// it: cancelling once is all that can be done, and asking again until it
// has ended would never return.
void cancelBlockingCalls(const SocketTable *t)
{
    if (t->WSAIsBlocking())
        t->WSACancelBlockingCall();
}

// The values index the array of sets in waitOne, which is handed to select in the order read,
// write, exception. Keep the two orders the same.
enum WaitFor { kReadable, kWritable, kUrgent };

// select on one socket for one second: 1 ready, 0 timeout, -1 error.
int waitOne(const SocketTable *t, SOCKET s, WaitFor what)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval second = {1, 0};
    fd_set *sets[3] = {nullptr, nullptr, nullptr};
    // Only the chosen slot is filled. The other two stay null, and select ignores a null set.
    sets[what] = &set;
    int ready = t->select(0, sets[kReadable], sets[kWritable], sets[kUrgent], &second);
    if (ready < 0)
        return -1;
    return ready > 0 && t->WSAFDIsSet(s, &set) ? 1 : 0;
}

// With seconds at 0 the wait is skipped and recv is called at once. A result of 0 has several
// causes: the peer closed, the wait ran out, select failed, or the dispatching asked for an end. A
// caller cannot tell them apart from the result alone.
int receiveWith(SOCKET s, BYTE *buffer, int maximum, int seconds, int flags)
{
    const SocketTable *t = net_table();
    if (!t || s == INVALID_SOCKET || !buffer || maximum <= 0)
        return -1;
    if (seconds > 0) {
        for (int left = seconds;;) {
            cancelBlockingCalls(t);
            int ready = waitOne(t, s, flags == MSG_OOB ? kUrgent : kReadable);
            if (ready < 0)
                return 0;
            if (ready > 0)
                break;
            if (net_dispatch_one())
                return 0;
            if (--left < 0)
                return 0;
        }
    }
    int n = t->recv(s, reinterpret_cast<char *>(buffer), maximum, flags);
    // WSAEWOULDBLOCK only says that nothing is waiting, which is how a gathering read with 0
    // seconds normally ends, so it leaves lastSocketError as it was.
    if (n < 0 && t->WSAGetLastError() != WSAEWOULDBLOCK)
        net_process()->lastSocketError = t->WSAGetLastError();
    if (n > 0)
        traceHexDump(net_process()->traceFile, '<', buffer, n);
    return n;
}

}  // namespace

// Alternates between a one-second select, a send of what remains, and one dispatched message, so
// handlers can run in the middle of a send. A cancel returns 0 even when part of the data has
// already gone out.
int netSendAll(SOCKET s, const BYTE *data, int length, int seconds)
{
    const SocketTable *t = net_table();
    NetProcess *p = net_process();
    if (!t || s == INVALID_SOCKET)
        return -1;
    if (!data || length <= 0)
        return 0;
    int total = 0;
    // The allowance covers the whole call and is not renewed by progress. With 30, the thirtieth
    // second without room ends the send, however many bytes went out between the idle ones.
    int idle = seconds;
    for (;;) {
        cancelBlockingCalls(t);
        int ready = waitOne(t, s, kWritable);
        if (ready < 0)
            continue;
        if (ready == 0) {
            if (net_dispatch_one())
                return 0;
            if (--idle <= 0 || p->sendAbort) {
                p->lastSocketError = WSAETIMEDOUT;
                // The request is used up here, so it ends this send and not the next one as well.
                p->sendAbort = 0;
                return 0;
            }
            continue;
        }
        // send may take less than offered. If it accepts 600 of 1000 bytes, total becomes 600 and
        // the next pass offers the remaining 400 from there.
        int sent = t->send(s, reinterpret_cast<const char *>(data + total), length - total, 0);
        if (sent < 0) {
            int error = t->WSAGetLastError();
            p->lastSocketError = error;
            if (error != WSAEWOULDBLOCK)
                return sent;
            net_dispatch_one();
            continue;
        }
        traceSentDump(p->traceFile, data + total, sent);
        total += sent;
        if (total >= length)
            return total;
        if (net_dispatch_one())
            return 0;
    }
}

int netReceive(SOCKET s, BYTE *buffer, int maximum, int seconds)
{
    return receiveWith(s, buffer, maximum, seconds, 0);
}

int netReceiveUrgent(SOCKET s, BYTE *buffer, int maximum, int seconds)
{
    return receiveWith(s, buffer, maximum, seconds, MSG_OOB);
}

int netBytesAvailable(SOCKET s)
{
    const SocketTable *t = net_table();
    if (!t || s == INVALID_SOCKET)
        return -1;
    u_long count = 0;
    if (t->ioctlsocket(s, FIONREAD, &count) == 0)
        return (int)count;
    // Where FIONREAD is not supported, a select that does not wait answers instead. The result is
    // then 1 or 0 rather than a count, so callers should only test whether it is positive.
    if (t->WSAGetLastError() != WSAEOPNOTSUPP)
        return 0;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval now = {0, 0};
    return t->select(0, &set, nullptr, nullptr, &now) > 0 ? 1 : 0;
}

int netSend(TtyInfo *tty, const BYTE *data, int length)
{
    if (!net_is_open(tty))
        return -1;
    return netSendAll(tty->telnet_socket, data, length, NET_SEND_SECONDS);
}

int netSendByte(TtyInfo *tty, BYTE byte) { return netSend(tty, &byte, 1); }

int netSendKey(TtyInfo *tty, BYTE byte)
{
    if (!net_is_open(tty))
        return -1;
    if (tty->rlogin_mode)
        return netSendByte(tty, byte);
    telnetSendKey(net_telnet(tty), byte);
    return 1;
}

// Does not wait for data: the count is checked first. The byte also runs through the telnet
// machine, while the caller gets it raw as 0 to 255, which keeps -1 free for "nothing".
int netReadByte(TtyInfo *tty)
{
    if (!net_is_open(tty) || netBytesAvailable(tty->telnet_socket) <= 0)
        return -1;
    BYTE byte = 0;
    if (netReceive(tty->telnet_socket, &byte, 1, NET_SEND_SECONDS) != 1)
        return -1;
    telnetReceive(net_telnet(tty), &byte, 1);
    return byte;
}

void setReadNotification(TtyInfo *tty, int on)
{
    const SocketTable *t = net_table();
    if (!net_is_open(tty) || !t)
        return;
    long mask = NET_MASK_CLOSE_ONLY;
    if (on == 1)
        mask = tty->rlogin_mode ? NET_MASK_RLOGIN : NET_MASK_TELNET;
    // Each WSAAsyncSelect call replaces the mask set before it. FD_CLOSE is in all three masks, so
    // a close by the host is still reported while reads are switched off.
    t->WSAAsyncSelect(tty->telnet_socket, tty->hwnd_terminal, NET_SOCKET_MESSAGE, mask);
}

void net_window_resized(TtyInfo *tty)
{
    NetConnection *c = net_connection(tty);
    if (!c)
        return;
    // Done before the check for an open socket, so the telnet machine is told the size without a
    // connection too. Mind the order: columns come first here, rows come first in
    // rloginWindowSize.
    setWindowSize(&c->telnet, tty->cols, tty->rows);
    if (!net_is_open(tty))
        return;
    if (!tty->rlogin_mode) {
        sendWindowSize(&c->telnet);
        return;
    }
    if (c->rlogin.windowSizeWanted) {
        uint8_t size[RLOGIN_WINDOW_SIZE_BYTES];
        rloginWindowSize(tty->rows, tty->cols, 0, 0, size);
        netSend(tty, size, sizeof size);
    }
}

void net_binary_timer(TtyInfo *tty)
{
    if (TelnetInfo *t = net_telnet(tty))
        onBinaryWatchTimer(t);
}

void net_resume_input(TtyInfo *tty)
{
    TelnetInfo *t = net_telnet(tty);
    if (!t)
        return;
    // Both flags have to go: output_abort makes onDataArrived answer data with the abort commands,
    // and input_stopped makes it drop telnet data up to the Data Mark.
    tty->output_abort = 0;
    t->input_stopped = 0;
    setReadNotification(tty, 1);
}
