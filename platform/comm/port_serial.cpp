// Serial ports on termios, and pseudo-terminals as ports. COM n is the
// device of win.ini [ports] "COMn:" (default /dev/ttyS(n-1)).
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <new>

#include "comm.h"
#include "port_line.h"

namespace {

constexpr int kMaxBreakMs = 10000;
// Unix98 pseudo-terminal slaves (Documentation/admin-guide/devices.txt).
constexpr unsigned kPtyMajorFirst = 136, kPtyMajorLast = 143;

struct SerialState {
    LineSettings line{};
    bool dtr_dsr = false;  // recorded: Linux has no DTR/DSR handshaking
};

SerialState *state(PORT *p)
{
    return static_cast<SerialState *>(p->impl);
}

bool is_pty(PORT *p)
{
    return p->kind == QRX_PORT_PTY;
}

// The rates a port takes (the dialogs' list and the usual higher ones);
// CBR_ codes stand for the two the 16-bit driver could not hold.
long decode_rate(long baud)
{
    if (baud == CBR_128000)
        return 128000;
    if (baud == CBR_256000)
        return 256000;
    static const long rates[] = {110,   300,   600,    1200,   2400,   4800,   9600,
                                 14400, 19200, 28800,  38400,  56000,  57600,  115200,
                                 128000, 230400, 256000, 460800, 921600};
    for (long r : rates)
        if (r == baud)
            return r;
    return 0;
}

int check_settings(char parity, int data_bits, int stop_bits)
{
    if (!strchr("NOEMS", parity) || parity == 0)
        return QRX_ERR_BAD_SETTING;
    if (data_bits < 5 || data_bits > 8 || (stop_bits != 1 && stop_bits != 2))
        return QRX_ERR_BAD_SETTING;
    return QRX_SUCCESS;
}

int apply(PORT *p)
{
    switch (line_apply(p->read_fd, &state(p)->line)) {
    case LINE_OK: return p->status = QRX_SUCCESS;
    case LINE_BAD_RATE: return p->status = QRX_ERR_BAD_BAUD;
    default: return p->status = QRX_ERR_IO;
    }
}

int serial_port_set(PORT *p, long baud, char parity, int data_bits, int stop_bits)
{
    if (!p || p->read_fd < 0)
        return QRX_ERR_BAD_PORT;
    if (parity >= 'a' && parity <= 'z')
        parity = (char)(parity - 'a' + 'A');
    long rate = decode_rate(baud);
    if (!rate)
        return p->status = QRX_ERR_BAD_BAUD;
    if (int rc = check_settings(parity, data_bits, stop_bits); rc < 0)
        return p->status = rc;
    LineSettings &l = state(p)->line;
    LineSettings old = l;
    l.rate = rate;
    l.parity = parity;
    l.data_bits = data_bits;
    l.stop_bits = stop_bits;
    int rc = apply(p);
    if (rc < 0) {
        l = old;
        return rc;
    }
    p->baud = baud;
    p->parity = parity;
    p->data_bits = data_bits;
    p->stop_bits = stop_bits;
    return rc;
}

int serial_rts_cts(PORT *p, int on)
{
    if (!p || p->read_fd < 0)
        return QRX_ERR_BAD_PORT;
    state(p)->line.rts_cts = on != 0;
    return apply(p);
}

int serial_xon_xoff(PORT *p, int on)
{
    if (!p || p->read_fd < 0)
        return QRX_ERR_BAD_PORT;
    state(p)->line.xon_xoff = on != 0;
    return apply(p);
}

int serial_dtr_dsr(PORT *p, int on)
{
    if (!p || p->read_fd < 0)
        return QRX_ERR_BAD_PORT;
    state(p)->dtr_dsr = on != 0;
    return p->status = QRX_SUCCESS;
}

int set_line(PORT *p, int bit, int on)
{
    if (!p || p->read_fd < 0)
        return QRX_ERR_BAD_PORT;
    if (ioctl(p->read_fd, on ? TIOCMBIS : TIOCMBIC, &bit) != 0 && !is_pty(p))
        return p->status = QRX_ERR_IO;
    return p->status = QRX_SUCCESS;  // a pseudo-terminal has no lines to set
}

int serial_dtr(PORT *p, int on)
{
    return set_line(p, TIOCM_DTR, on);
}

int serial_rts(PORT *p, int on)
{
    return set_line(p, TIOCM_RTS, on);
}

int serial_break(PORT *p, int ms)
{
    if (!p || p->read_fd < 0)
        return QRX_ERR_BAD_PORT;
    if (ms < 0 || ms > kMaxBreakMs)
        return p->status = QRX_ERR_INVALID_PARAMETER;
    // The line is held in break for the duration (tcsendbreak cannot be timed).
    if (ioctl(p->read_fd, TIOCSBRK, 0) != 0 && !is_pty(p))
        return p->status = QRX_ERR_IO;
    struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    ioctl(p->read_fd, TIOCCBRK, 0);
    return p->status = QRX_SUCCESS;
}

int serial_modem_status(PORT *p)
{
    if (!p || p->read_fd < 0)
        return QRX_ERR_BAD_PORT;
    if (is_pty(p))  // connected until the other side closes
        return port_hung_up(p->read_fd) ? 0 : (QRX_MS_CTS | QRX_MS_DSR | QRX_MS_CD);
    int bits = 0;
    if (ioctl(p->read_fd, TIOCMGET, &bits) != 0)
        return QRX_ERR_IO;
    return ((bits & TIOCM_CTS) ? QRX_MS_CTS : 0) | ((bits & TIOCM_DSR) ? QRX_MS_DSR : 0) |
           ((bits & TIOCM_RI) ? QRX_MS_RING : 0) | ((bits & TIOCM_CAR) ? QRX_MS_CD : 0);
}

int serial_close(PORT *p)
{
    if (!p)
        return QRX_ERR_BAD_PORT;
    port_notify_stop(p);
    if (p->read_fd >= 0)
        close(p->read_fd);
    p->read_fd = p->write_fd = -1;
    return p->status = QRX_SUCCESS;
}

void serial_free(PORT *p)
{
    delete state(p);
    p->impl = nullptr;
}

bool pty_device(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    unsigned m = major(st.st_rdev);
    return m >= kPtyMajorFirst && m <= kPtyMajorLast;
}

// A port object in any case; a failed open leaves a negative status.
PORT *open_device(const char *path, int handle, long baud, char parity, int data_bits, int stop_bits)
{
    PORT *p = port_alloc(QRX_PORT_SERIAL);
    if (!p)
        return nullptr;
    p->handle = handle;
    SerialState *st = new (std::nothrow) SerialState;
    if (!st) {
        p->status = QRX_ERR_MEMORY;
        return p;
    }
    p->impl = st;
    p->free_impl = serial_free;
    if (parity >= 'a' && parity <= 'z')
        parity = (char)(parity - 'a' + 'A');
    long rate = decode_rate(baud);
    if (!rate) {
        p->status = QRX_ERR_BAD_BAUD;
        return p;
    }
    if (int rc = check_settings(parity, data_bits, stop_bits); rc < 0) {
        p->status = rc;
        return p;
    }
    int fd = path ? open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) {
        p->status = QRX_ERR_OPEN;
        return p;
    }
    if (!isatty(fd)) {
        close(fd);
        p->status = QRX_ERR_OPEN;
        return p;
    }
    if (pty_device(fd))
        p->kind = QRX_PORT_PTY;
    p->read_fd = p->write_fd = fd;
    port_use_fd_ops(p);
    p->port_set = serial_port_set;
    p->use_rts_cts = serial_rts_cts;
    p->use_xon_xoff = serial_xon_xoff;
    p->use_dtr_dsr = serial_dtr_dsr;
    p->set_dtr = serial_dtr;
    p->set_rts = serial_rts;
    p->send_break = serial_break;
    p->modem_status = serial_modem_status;
    p->port_close = serial_close;
    st->line.check_rate = p->kind == QRX_PORT_SERIAL;
    int rc = serial_port_set(p, baud, parity, data_bits, stop_bits);
    if (rc < 0) {
        serial_close(p);
        p->status = rc;
        return p;
    }
    tcflush(fd, TCIOFLUSH);
    return p;
}

} // namespace

PORT *PORTOPENMSWINDOWS(int number, long baud, char parity, int data_bits, int stop_bits)
{
    if (number < 0 || number > 255) {
        PORT *p = port_alloc(QRX_PORT_SERIAL);
        if (p)
            p->status = QRX_ERR_BAD_PORT;
        return p;
    }
    char key[16], fallback[32], device[256];
    snprintf(key, sizeof key, "COM%d:", number + 1);
    snprintf(fallback, sizeof fallback, "/dev/ttyS%d", number);
    GetProfileString("ports", key, "", device, sizeof device);
    // Windows keeps "9600,n,8,1" here; only a path names our device.
    const char *path = device[0] == '/' ? device : fallback;
    return open_device(path, number, baud, parity, data_bits, stop_bits);
}

PORT *QrxOpenDevicePort(LPCSTR path, long baud, char parity, int data_bits, int stop_bits)
{
    return open_device(path, -1, baud, parity, data_bits, stop_bits);
}
