// Port objects over descriptors: the operations every kind with a read and
// a write descriptor shares, and the exported calls on any port.
#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <string.h>
#include <unistd.h>

#include <new>

#include "comm.h"

namespace {

constexpr long kIdleSliceMs = 40;        // waits are cut into slices for the idle function
constexpr long kWriteStallMs = 60000;    // a device that takes nothing for this long has failed

bool usable(PORT *p)
{
    return p && p->read_fd >= 0;
}

int fail(PORT *p, int rc)
{
    if (p)
        p->status = rc;
    return rc;
}

int fd_read_buffer(PORT *p, char *buffer, unsigned count)
{
    if (!p)
        return QRX_ERR_BAD_PORT;
    p->count = 0;
    if (!usable(p) || (!buffer && count))
        return fail(p, QRX_ERR_BAD_PORT);
    // After wait_input saw input the read cannot block; otherwise look first
    // (the descriptor may be a blocking one the program handed over).
    bool seen = p->input_seen != 0;
    p->input_seen = 0;
    if (count == 0 || (!seen && port_poll(p->read_fd, POLLIN, 0) <= 0)) {
        port_notify_read(p);
        return p->status = QRX_SUCCESS;
    }
    ssize_t n = read(p->read_fd, buffer, count);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return p->status = QRX_SUCCESS;
    // A pseudo-terminal whose other side closed reads EIO: that is a hang-up.
    if (n < 0)
        return fail(p, errno == EIO || errno == ECONNRESET ? QRX_ERR_HANGUP : QRX_ERR_IO);
    if (n == 0)
        return fail(p, QRX_ERR_HANGUP);
    p->count = (unsigned)n;
    port_notify_read(p);
    return p->status = QRX_SUCCESS;
}

int fd_read_char(PORT *p)
{
    char c;
    int rc = p ? p->read_buffer(p, &c, 1) : QRX_ERR_BAD_PORT;
    if (rc < 0)
        return rc;
    return p->count ? (unsigned char)c : QRX_ERR_BUFFER_EMPTY;
}

int fd_write_buffer(PORT *p, const char *buffer, unsigned count)
{
    if (!p)
        return QRX_ERR_BAD_PORT;
    p->count = 0;
    if (p->write_fd < 0 || (!buffer && count))
        return fail(p, QRX_ERR_BAD_PORT);
    long stalled = 0;
    while (p->count < count) {
        ssize_t n = write(p->write_fd, buffer + p->count, count - p->count);
        if (n > 0) {
            p->count += (unsigned)n;
            stalled = 0;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return fail(p, errno == EPIPE ? QRX_ERR_HANGUP : QRX_ERR_IO);
        if (comm_port_idle(p) == QRX_ERR_USER_ABORT)
            return fail(p, QRX_ERR_USER_ABORT);
        int ready = port_poll(p->write_fd, POLLOUT, kIdleSliceMs);
        if (ready < 0)
            return fail(p, QRX_ERR_IO);
        if (ready == 0 && (stalled += kIdleSliceMs) >= kWriteStallMs)
            return fail(p, QRX_ERR_TIMEOUT);
    }
    return p->status = QRX_SUCCESS;
}

int fd_write_char(PORT *p, int c)
{
    char b = (char)c;
    return p ? p->write_buffer(p, &b, 1) : QRX_ERR_BAD_PORT;
}

// Lines a descriptor does not have: nothing to do.
int fd_no_line(PORT *p, int)
{
    return p ? (p->status = QRX_SUCCESS) : QRX_ERR_BAD_PORT;
}

long fd_space_used(PORT *p)
{
    if (!usable(p))
        return QRX_ERR_BAD_PORT;
    int n = 0;
    if (ioctl(p->read_fd, FIONREAD, &n) != 0)
        return 0;
    return n;
}

long fd_tx_space_used(PORT *p)
{
    if (!p || p->write_fd < 0)
        return QRX_ERR_BAD_PORT;
    int n = 0;
    if (ioctl(p->write_fd, TIOCOUTQ, &n) != 0)
        return 0;
    return n;
}

int fd_port_set(PORT *p, long baud, char parity, int data_bits, int stop_bits)
{
    if (!usable(p))
        return QRX_ERR_BAD_PORT;
    p->baud = baud;
    p->parity = parity;
    p->data_bits = data_bits;
    p->stop_bits = stop_bits;
    return p->status = QRX_SUCCESS;
}

int fd_flush_rx(PORT *p)
{
    if (!usable(p))
        return QRX_ERR_BAD_PORT;
    if (isatty(p->read_fd))
        tcflush(p->read_fd, TCIFLUSH);
    p->input_seen = 0;
    char junk[4096];
    while (port_poll(p->read_fd, POLLIN, 0) > 0 && read(p->read_fd, junk, sizeof junk) > 0) {
    }
    return p->status = QRX_SUCCESS;
}

int fd_flush_tx(PORT *p)
{
    if (!p || p->write_fd < 0)
        return QRX_ERR_BAD_PORT;
    if (isatty(p->write_fd))
        tcflush(p->write_fd, TCOFLUSH);
    return p->status = QRX_SUCCESS;
}

int fd_modem_status(PORT *p)
{
    if (!usable(p))
        return QRX_ERR_BAD_PORT;
    return port_hung_up(p->read_fd) ? 0 : (QRX_MS_CTS | QRX_MS_DSR | QRX_MS_CD);
}

int fd_wait_input(PORT *p, long ms)
{
    if (!usable(p))
        return QRX_ERR_BAD_PORT;
    int rc = port_poll(p->read_fd, POLLIN, ms);
    p->input_seen = rc > 0;
    return rc;
}

int fd_close(PORT *p)
{
    if (!p)
        return QRX_ERR_BAD_PORT;
    bool owns = p->impl != nullptr;  // the fd kind keeps a non-null marker when it owns
    port_notify_stop(p);
    if (owns) {
        if (p->read_fd >= 0)
            close(p->read_fd);
        if (p->write_fd >= 0 && p->write_fd != p->read_fd)
            close(p->write_fd);
    }
    p->read_fd = p->write_fd = -1;
    return p->status = QRX_SUCCESS;
}

int closed_op(PORT *p)
{
    return p ? (p->status = QRX_ERR_BAD_PORT) : QRX_ERR_BAD_PORT;
}

// What a port that failed to open answers.
int dead_read_buffer(PORT *p, char *, unsigned) { if (p) p->count = 0; return closed_op(p); }
int dead_read_char(PORT *p) { return closed_op(p); }
int dead_write_buffer(PORT *p, const char *, unsigned) { if (p) p->count = 0; return closed_op(p); }
int dead_int(PORT *p, int) { return closed_op(p); }
long dead_long(PORT *p) { return QRX_ERR_BAD_PORT; }
int dead_set(PORT *p, long, char, int, int) { return closed_op(p); }
int dead_plain(PORT *p) { return closed_op(p); }
int dead_wait(PORT *p, long) { return closed_op(p); }
int dead_close(PORT *p) { return p ? QRX_SUCCESS : QRX_ERR_BAD_PORT; }

char g_owns_marker;  // constant address used as the "owns its descriptors" mark

} // namespace

int port_poll(int fd, short events, long ms)
{
    struct pollfd pfd = {fd, events, 0};
    for (;;) {
        int rc = poll(&pfd, 1, (int)ms);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            return QRX_ERR_IO;
        if (rc == 0)
            return 0;
        if (pfd.revents & POLLNVAL)
            return QRX_ERR_BAD_PORT;
        return 1;  // ready, or hung up / failed: the read or write tells which
    }
}

bool port_hung_up(int fd)
{
    struct pollfd pfd = {fd, 0, 0};
    return poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR));
}

PORT *port_alloc(int kind)
{
    PORT *p = new (std::nothrow) PORT{};
    if (!p)
        return nullptr;
    p->kind = kind;
    p->handle = -1;
    p->read_fd = p->write_fd = -1;
    p->baud = 0;
    p->parity = 'N';
    p->data_bits = 8;
    p->stop_bits = 1;
    p->read_buffer = dead_read_buffer;
    p->read_char = dead_read_char;
    p->write_buffer = dead_write_buffer;
    p->write_char = dead_int;
    p->set_dtr = p->set_rts = dead_int;
    p->use_rts_cts = p->use_dtr_dsr = p->use_xon_xoff = dead_int;
    p->send_break = dead_int;
    p->space_used = p->tx_space_used = dead_long;
    p->port_set = dead_set;
    p->flush_rx = p->flush_tx = dead_plain;
    p->modem_status = dead_plain;
    p->wait_input = dead_wait;
    p->port_close = dead_close;
    return p;
}

void port_use_fd_ops(PORT *p)
{
    p->read_buffer = fd_read_buffer;
    p->read_char = fd_read_char;
    p->write_buffer = fd_write_buffer;
    p->write_char = fd_write_char;
    p->set_dtr = p->set_rts = fd_no_line;
    p->use_rts_cts = p->use_dtr_dsr = p->use_xon_xoff = fd_no_line;
    p->send_break = fd_no_line;
    p->space_used = fd_space_used;
    p->tx_space_used = fd_tx_space_used;
    p->port_set = fd_port_set;
    p->flush_rx = fd_flush_rx;
    p->flush_tx = fd_flush_tx;
    p->modem_status = fd_modem_status;
    p->wait_input = fd_wait_input;
    p->port_close = fd_close;
}

PORT *QrxOpenFdPort(int read_fd, int write_fd, BOOL owns)
{
    if (read_fd < 0 || write_fd < 0)
        return nullptr;
    PORT *p = port_alloc(QRX_PORT_FD);
    if (!p)
        return nullptr;
    p->read_fd = read_fd;
    p->write_fd = write_fd;
    p->impl = owns ? &g_owns_marker : nullptr;
    port_use_fd_ops(p);
    return p;
}

int READCHARTIMED(PORT *port, long milliseconds)
{
    if (!port || !port->read_char)
        return QRX_ERR_BAD_PORT;
    DWORD start = ELAPSEDTIME();
    for (;;) {
        int c = port->read_char(port);
        if (c != QRX_ERR_BUFFER_EMPTY)
            return c;
        long left = milliseconds - (long)(ELAPSEDTIME() - start);
        if (left <= 0)
            return port->status = QRX_ERR_TIMEOUT;
        if (comm_port_idle(port) == QRX_ERR_USER_ABORT)
            return port->status = QRX_ERR_USER_ABORT;
        int ready = port->wait_input(port, left < kIdleSliceMs ? left : kIdleSliceMs);
        if (ready < 0)
            return ready;
    }
}

int WRITESTRING(PORT *port, LPCSTR text, int length)
{
    if (!port || !port->write_buffer)
        return QRX_ERR_BAD_PORT;
    if (!text)
        return QRX_ERR_INVALID_PARAMETER;
    size_t n = length < 0 ? strlen(text) : (size_t)length;
    return port->write_buffer(port, text, (unsigned)n);
}

int GETCD(PORT *port)
{
    if (!port || !port->modem_status)
        return 0;
    int ms = port->modem_status(port);
    return ms >= 0 && (ms & QRX_MS_CD) ? 1 : 0;
}
