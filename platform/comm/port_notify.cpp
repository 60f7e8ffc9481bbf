// WM_COMMNOTIFY for a window: posted when the threshold of bytes waits, or
// when bytes wait and the receive timeout passed without more. One message
// is outstanding at a time: the next is armed when the program reads, so a
// program that holds its input (scrolled back) is not flooded.
#include <algorithm>
#include <vector>

#include "comm.h"

namespace {

struct Notify {
    PORT *port;
    HWND hwnd;
    int threshold;       // -1: no receive notification
    long timeout_ms;
    UINT timer;          // running receive-timeout timer, 0 none
    bool watching;
    int fd;              // the descriptor being watched
    bool posted;         // a message is outstanding until the next read
};

// The ports with notification switched on (one record for the process).
struct NotifyTable {
    std::vector<Notify *> list;
};

NotifyTable &table()
{
    static NotifyTable t;
    return t;
}

Notify *find(PORT *port)
{
    for (Notify *n : table().list)
        if (n->port == port)
            return n;
    return nullptr;
}

Notify *find_timer(UINT timer)
{
    for (Notify *n : table().list)
        if (n->timer == timer)
            return n;
    return nullptr;
}

void rearm(Notify *n);

void post(Notify *n)
{
    n->posted = true;
    PostMessage(n->hwnd, WM_COMMNOTIFY, (WPARAM)(unsigned)n->port->handle, MAKELONG(CN_RECEIVE, 0));
}

void stop_timer(Notify *n)
{
    if (n->timer) {
        KillTimer(nullptr, n->timer);
        n->timer = 0;
    }
}

void stop_watch(Notify *n)
{
    if (n->watching)
        LayerUnwatchFd(n->fd);
    n->watching = false;
}

void on_timer(HWND, UINT, UINT id, DWORD)
{
    Notify *n = find_timer(id);
    if (!n)
        return;
    stop_timer(n);
    long waiting = n->port->space_used(n->port);
    if (waiting > 0)
        post(n);
    else
        rearm(n);
}

void on_readable(int, unsigned, void *context)
{
    Notify *n = static_cast<Notify *>(context);
    // Level-triggered: stop watching until the data is read or the timer decides.
    stop_watch(n);
    long waiting = n->port->space_used(n->port);
    if (waiting >= n->threshold || waiting <= 0) {
        // At the threshold, or a hang-up the program learns from its read.
        post(n);
        return;
    }
    stop_timer(n);
    n->timer = SetTimer(nullptr, 0, (UINT)n->timeout_ms, on_timer);
    if (!n->timer)
        post(n);
}

void rearm(Notify *n)
{
    if (n->threshold < 0 || n->watching || n->timer || n->port->read_fd < 0)
        return;
    n->posted = false;
    n->fd = n->port->read_fd;
    n->watching = LayerWatchFd(n->fd, LAYER_FD_READ, on_readable, n) != FALSE;
}

void remove(Notify *n)
{
    stop_timer(n);
    stop_watch(n);
    auto &list = table().list;
    list.erase(std::remove(list.begin(), list.end(), n), list.end());
    delete n;
}

} // namespace

// The port's device is closing: no watch may outlive its descriptor.
void port_notify_stop(PORT *port)
{
    if (Notify *n = find(port)) {
        stop_timer(n);
        stop_watch(n);
        n->threshold = -1;
        n->hwnd = nullptr;
    }
}

// The program read from the port: the next notification may come.
void port_notify_read(PORT *port)
{
    Notify *n = find(port);
    if (n && n->posted)
        rearm(n);
}

int PORTENABLECOMMNOTIFICATION(PORT *port, HWND hwnd, int rx_threshold, int tx_threshold,
                               WORD event_mask)
{
    if (!port)
        return QRX_ERR_BAD_PORT;
    Notify *n = find(port);
    if (!hwnd || rx_threshold < 0) {
        if (n) {
            stop_timer(n);
            stop_watch(n);
            n->hwnd = nullptr;
            n->threshold = -1;
        }
        return QRX_SUCCESS;
    }
    if (port->read_fd < 0)
        return QRX_ERR_BAD_PORT;
    if (!IsWindow(hwnd))
        return QRX_ERR_INVALID_PARAMETER;
    if (!n) {
        n = new Notify{port, hwnd, rx_threshold, QRX_DEFAULT_NOTIFY_TIMEOUT_MS, 0, false, -1, false};
        table().list.push_back(n);
    } else {
        stop_timer(n);
        stop_watch(n);
        n->hwnd = hwnd;
        n->threshold = rx_threshold;
    }
    if (n->threshold == 0)
        n->threshold = 1;
    rearm(n);
    return QRX_SUCCESS;
}

void QrxSetNotifyTimeout(PORT *port, long milliseconds)
{
    if (!port || milliseconds <= 0)
        return;
    Notify *n = find(port);
    if (!n) {
        // Kept, switched off, for the next PORTENABLECOMMNOTIFICATION.
        n = new Notify{port, nullptr, -1, milliseconds, 0, false, -1, false};
        table().list.push_back(n);
    }
    n->timeout_ms = milliseconds;
}

int FREEGENERICSTRUCTURE(PORT *port)
{
    if (!port)
        return QRX_ERR_BAD_PORT;
    if (Notify *n = find(port))
        remove(n);
    return QRX_SUCCESS;
}

int _FREEPORT(PORT *port)
{
    if (!port)
        return QRX_SUCCESS;
    FREEGENERICSTRUCTURE(port);
    hayes_forget(port);
    if (port->read_fd >= 0 || port->write_fd >= 0)
        port->port_close(port);
    if (port->free_impl)
        port->free_impl(port);
    delete port;
    return QRX_SUCCESS;
}
