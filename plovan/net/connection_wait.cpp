// The waits of the open: name lookup, connect with its countdown, and the
// message dispatching that keeps the window alive meanwhile.
#include "net/connection_internal.h"

#include <stdio.h>
#include <string.h>

#include "net/notice.h"
#include "qrxvideo.h"
#include "shell.h"

namespace {

// The lookup box's second line: the design's own text.
const char kErrorFormat[] = "Error (%d)";
const char kAnyAddress[] = "0.0.0.0";
// Long waits are cut into slices of this length, so that an answer or a cancel is noticed after
// about a tenth of a second.
const int kSliceMs = 100;

void showLookupError(HWND window, int error)
{
    char text[32];
    snprintf(text, sizeof text, kErrorFormat, error);
    shell_message(window, MSG_HOST_NOT_FOUND, text, MB_ICONSTOP);
}

// Takes the first address of the entry and ignores the rest. The length is capped at the four
// bytes of sin_addr, so a longer address cannot write past the field.
void copyFirstAddress(const hostent *entry, sockaddr_in *address)
{
    int length = entry->h_length;
    if (length > (int)sizeof address->sin_addr)
        length = sizeof address->sin_addr;
    memcpy(&address->sin_addr, entry->h_addr_list[0], (size_t)length);
}

// A name that the resolver says does not exist will not exist a second
// later either: only a lookup that did not get an answer is tried again.
bool worthRetrying(int error) { return error != WSAHOST_NOT_FOUND && error != WSANO_DATA; }

// The close is posted, not sent, so it is handled by a later dispatch and not inside this call.
void closeAfterCancelledLookup(TtyInfo *tty)
{
    tty->connect_pending = 0;
    PostMessage(tty->hwnd_terminal, WM_CLOSE, 0, 0);
}

// One asynchronous lookup: 1 found, 0 not found, -1 cancelled.
int lookupOnce(TtyInfo *tty, const char *name)
{
    HWND window = tty->hwnd_terminal;
    NetProcess *p = net_process();
    const SocketTable *t = net_table();
    // Reset before the request starts, because onLookupDone writes both fields when the answer is
    // dispatched during the sleeps below.
    p->lookupState = LOOKUP_PENDING;
    p->lookupError = 0;
    // The library fills lookupBuffer while this function waits, so the buffer must outlive the
    // call. Buffer, state and handle exist once in the process record, which leaves room for one
    // lookup at a time.
    p->lookupHandle = t->WSAAsyncGetHostByName(window, NET_LOOKUP_MESSAGE, name, p->lookupBuffer,
                                               sizeof p->lookupBuffer);
    if (!p->lookupHandle) {
        p->lookupError = t->WSAGetLastError();
        return 0;
    }
    // Six waits of 2000 ms, each made of 20 slices, give an attempt about 12 seconds.
    enum { kWaits = 6, kWaitMs = 2000 };
    for (int wait = 0; wait < kWaits && p->lookupState == LOOKUP_PENDING; wait++) {
        for (int ms = 0; ms < kWaitMs && p->lookupState == LOOKUP_PENDING && !p->netCancel; ms += kSliceMs)
            net_sleep(kSliceMs);
        net_dispatch_all();
        if (p->netCancel) {
            // A cancelled lookup never reports back, so the close that
            // waited for its answer is asked for here.
            if (p->lookupState == LOOKUP_PENDING && t->WSACancelAsyncRequest(p->lookupHandle) == 0 &&
                p->netCancel == NET_CANCEL_AND_CLOSE) {
                closeAfterCancelledLookup(tty);
            }
            // A plain cancel is used up here. Cancel-and-close stays set, so that waits further
            // out end as well.
            if (p->netCancel != NET_CANCEL_AND_CLOSE)
                p->netCancel = NET_CANCEL_NONE;
            return -1;
        }
    }
    if (p->lookupState == LOOKUP_PENDING) {
        // Six waits without an answer: the request is given up.
        t->WSACancelAsyncRequest(p->lookupHandle);
        // A timeout counts as worth retrying, so lookupByName starts another attempt after it.
        p->lookupError = WSAETIMEDOUT;
    }
    return p->lookupState == LOOKUP_FOUND ? 1 : 0;
}

// Step 4: the asynchronous lookup with its attempts. 1 found.
int lookupByName(TtyInfo *tty, sockaddr_in *address, const char *name, char *outName)
{
    NetProcess *p = net_process();
    HWND window = tty->hwnd_terminal;
    for (int attempt = 1; attempt <= NET_LOOKUP_ATTEMPTS; attempt++) {
        // net_sleep does not look at netCancel, so a cancel that arrives during the pause after a
        // failed attempt is noticed here, before a new request starts.
        if (p->netCancel) {
            if (p->netCancel != NET_CANCEL_AND_CLOSE)
                p->netCancel = NET_CANCEL_NONE;
            net_status_clear(window);
            return 0;
        }
        int found = lookupOnce(tty, name);
        if (found < 0) {
            net_status_clear(window);
            return 0;
        }
        net_status_number(window, STATUS_LOOKUP_ATTEMPT, attempt);
        if (found) {
            // The entry and the strings it points to lie inside lookupBuffer. Address and name are
            // copied out now because the next lookup overwrites them.
            const hostent *entry = reinterpret_cast<const hostent *>(p->lookupBuffer);
            copyFirstAddress(entry, address);
            net_status_clear(window);
            if (outName)
                snprintf(outName, NET_NAME_MAX, "%s", entry->h_name ? entry->h_name : "");
            return 1;
        }
        p->lastSocketError = p->lookupError;
        if (!worthRetrying(p->lookupError))
            break;
        net_dispatch_all();
        // The pause follows a failed attempt that may be retried. Six attempts that all time out
        // take about 6 * (12 + 1) = 78 seconds before the message appears.
        net_sleep(1000);
    }
    net_status_clear(window);
    showLookupError(window, p->lastSocketError);
    return 0;
}

// Step 6: the name of the address when asked for.
void reverseName(const sockaddr_in *address, char *outName)
{
    if (!outName)
        return;
    // This call blocks until the resolver answers. The entry belongs to the sockets library, so
    // the name is copied at once; an address without a name gives an empty string.
    const hostent *entry =
        net_table()->gethostbyaddr(reinterpret_cast<const char *>(&address->sin_addr), 4, AF_INET);
    snprintf(outName, NET_NAME_MAX, "%s", entry && entry->h_name ? entry->h_name : "");
}

}  // namespace

int net_dispatch_one(void)
{
    MSG msg;
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PM_REMOVE has already taken the quit message off the queue. Posting it again with
            // the same exit code lets the main loop still see it.
            PostQuitMessage((int)msg.wParam);
            return 1;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // Read after the dispatch, since the handler that just ran may have set netCancel. An empty
    // queue alone does not end a wait.
    return net_process()->netCancel != NET_CANCEL_NONE;
}

void net_dispatch_all(void)
{
    MSG msg;
    // Peeks without removing first, so a quit message is recognised while it is still queued and
    // stays there.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT)
            return;
        PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void net_sleep(unsigned ms)
{
    if (WSLEEP(ms, 0))
        return;
    // Every sleep slot is taken by the waits around this one.
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 0x20, or 32 ms. A queued quit message stops the dispatching but not the wait, which
    // still ends on time.
    while (GetTickCount() - start < ms)
        net_dispatch_all();
}

void net_set_nonblocking(SOCKET s, int on)
{
    u_long value = on ? 1 : 0;
    net_table()->ioctlsocket(s, FIONBIO, &value);
}

void net_status_number(HWND window, int id, int number)
{
    char text[16];
    snprintf(text, sizeof text, "%d", number);
    showStatusTextWithName(window, id, text);
}

void net_status_clear(HWND window) { showStatusText(window, STR_STATUS_CLEAR); }

// A non-empty dotted text wins over the name; the asynchronous lookup runs only without one.
// outName is filled by that lookup or by the reverse step, so with dotted text and reverse 0 it is
// left untouched.
int resolveHost(TtyInfo *tty, sockaddr_in *address, char *name, const char *dotted, char *outName, int reverse)
{
    const SocketTable *t = net_table();
    if (!tty || !address || !t)
        return 0;
    net_connection(tty);
    char work[NET_NAME_MAX];
    snprintf(work, sizeof work, "%s", name ? name : "");
    const bool haveDotted = dotted && *dotted;
    if (haveDotted) {
        address->sin_addr.s_addr = t->inet_addr(dotted);
        if (address->sin_addr.s_addr == INADDR_NONE) {
            // Not a dotted quad: it is the name to look up.
            snprintf(work, sizeof work, "%s", dotted);
            if (name)
                name[0] = 0;
            // Unlike lookupByName, this lookup blocks and is tried once: no messages are
            // dispatched and netCancel is not looked at until it returns.
            const hostent *entry = t->gethostbyname(work);
            if (!entry) {
                net_process()->lastSocketError = t->WSAGetLastError();
                showLookupError(tty->hwnd_terminal, net_process()->lastSocketError);
                return 0;
            }
            copyFirstAddress(entry, address);
        }
    } else if (!lookupByName(tty, address, work, outName)) {
        return 0;
    }
    address->sin_family = AF_INET;
    if (reverse)
        reverseName(address, outName);
    return 1;
}

int connectWithTimeout(TtyInfo *tty, SOCKET s, const sockaddr_in *address, int length)
{
    const SocketTable *t = net_table();
    NetProcess *p = net_process();
    if (!t || !tty)
        return -1;
    // Non-blocking mode makes connect return at once, so the loop below can count down and
    // dispatch messages. Each way out from here on switches the socket back to blocking.
    net_set_nonblocking(s, 1);
    if (t->connect(s, reinterpret_cast<const sockaddr *>(address), length) != 0) {
        int error = t->WSAGetLastError();
        if (error != WSAEWOULDBLOCK && error != WSAEINPROGRESS) {
            p->lastSocketError = error;
            net_set_nonblocking(s, 0);
            return -1;
        }
        SettingsBlock *settings = net_settings(tty);
        // A dial time of 0 or less, or no settings at all, means 60 seconds.
        int left = settings && settings->dialTime > 0 ? settings->dialTime : NET_DIAL_SECONDS_DEFAULT;
        for (;;) {
            if (p->netCancel || left <= 0) {
                net_set_nonblocking(s, 0);
                p->lastSocketError = WSAETIMEDOUT;
                p->netCancel = NET_CANCEL_NONE;
                return -1;
            }
            fd_set writable, failed;
            // select overwrites the sets with its result, so they are built anew for each pass.
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            timeval second = {1, 0};
            int ready = t->select(0, nullptr, &writable, &failed, &second);
            // Runs before the result of select is looked at, so a cancel or quit wins over a
            // connection completed in the same second. Both are recorded as a timeout.
            if (net_dispatch_one()) {
                net_set_nonblocking(s, 0);
                p->lastSocketError = WSAETIMEDOUT;
                if (p->netCancel != NET_CANCEL_AND_CLOSE)
                    p->netCancel = NET_CANCEL_NONE;
                return -1;
            }
            if (ready < 0) {
                net_sleep(1000);
                continue;
            }
            if (ready == 0) {
                // Only a second in which nothing happened costs time. Starting from 60, the pane
                // first shows 59; after it shows 0, the next pass gives up.
                left--;
                net_status_number(tty->hwnd_terminal, STATUS_WAIT_SECONDS, left);
                continue;
            }
            if (t->WSAFDIsSet(s, &failed)) {
                // Windows reports a failed connect in the exception set; the
                // bound names have no getsockopt to ask why, and on a host
                // that answered it is a refusal.
                p->lastSocketError = WSAECONNREFUSED;
                net_set_nonblocking(s, 0);
                net_status_clear(tty->hwnd_terminal);
                return -1;
            }
            if (t->WSAFDIsSet(s, &writable))
                break;
            net_sleep(1000);
        }
    }
    // Also reached directly when connect succeeds at once, without any countdown.
    net_set_nonblocking(s, 0);
    net_status_clear(tty->hwnd_terminal);
    return 1;
}

SOCKET connectSocket(TtyInfo *tty, const char *hostName, const char *hostAddress, int port)
{
    const SocketTable *t = net_table();
    if (!t || !net_connection(tty))
        return INVALID_SOCKET;
    tty->connect_pending = 1;
    // The socket goes into the record straight away, so closeTelnetSocket can find it when a later
    // step fails.
    tty->telnet_socket = t->socket(AF_INET, SOCK_STREAM, 0);
    if (tty->telnet_socket == INVALID_SOCKET) {
        net_process()->lastSocketError = t->WSAGetLastError();
        tty->connect_pending = 0;
        return INVALID_SOCKET;
    }
    tty->rlogin_mode = 0;
    const int rloginPort = net_process()->rloginPort ? net_process()->rloginPort : RLOGIN_PORT;
    if (port == rloginPort) {
        tty->rlogin_mode = 1;
        int error = 0;
        // The local port has to be bound before connect, which would otherwise pick one by itself.
        if (rloginBindLocalPort(t, tty->telnet_socket, &error) < 0) {
            net_process()->lastSocketError = error;
            tty->connect_pending = 0;
            t->closesocket(tty->telnet_socket);
            tty->telnet_socket = INVALID_SOCKET;
            return INVALID_SOCKET;
        }
    }
    sockaddr_in destination;
    memset(&destination, 0, sizeof destination);
    char name[NET_NAME_MAX];
    // resolveHost may empty the name it is given, so it works on a copy and the caller's text
    // stays as it is.
    snprintf(name, sizeof name, "%s", hostName ? hostName : "");
    if (!resolveHost(tty, &destination, name, hostAddress ? hostAddress : "", nullptr, 0)) {
        tty->connect_pending = 0;
        closeTelnetSocket(tty);
        return INVALID_SOCKET;
    }
    destination.sin_port = net_from_host16(uint16_t(port));
    // Kept in host order, while local_port_number below is stored as getsockname delivers it, in
    // network order. On a little-endian machine port 513 (0x0201) reads as 513 here but would read
    // as 0x0102, or 258, there.
    tty->remote_port_number = uint16_t(port);
    if (connectWithTimeout(tty, tty->telnet_socket, &destination, sizeof destination) != 1) {
        tty->connect_pending = 0;
        closeTelnetSocket(tty);
        return INVALID_SOCKET;
    }
    sockaddr_in own;
    int ownLength = sizeof own;
    memset(&own, 0, sizeof own);
    // A failure here does not end the open; the local port and address merely keep their earlier
    // values.
    if (t->getsockname(tty->telnet_socket, reinterpret_cast<sockaddr *>(&own), &ownLength) == 0) {
        tty->local_port_number = own.sin_port;
        tty->local_address = own.sin_addr.s_addr;
    }
    tty->remote_address = destination.sin_addr.s_addr;
    // Cleared before the notice goes out, so whatever the notice sets off finds the open finished.
    tty->connect_pending = 0;
    net_send_notice(tty, NOTICE_CONNECTED, nullptr);
    return tty->telnet_socket;
}
