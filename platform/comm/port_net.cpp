// The network port: a port object whose reads and writes go through the
// program's NETIO callback, so the serial protocols run over a TCP
// connection. Mode 100 (telnet) doubles byte 255 on write and undoubles it
// on read; mode 101 (rlogin) moves bytes as they are.
#include <string.h>
#include <time.h>

#include <new>
#include <vector>

#include "comm.h"

namespace {

constexpr size_t kReadAhead = 8192;
constexpr int kSendSeconds = 1800;  // the allowance for one block
constexpr int kReceiveSeconds = 1;
constexpr long kPollMs = 10;        // NETIO can only be asked, not waited on
constexpr BYTE kIac = 255;

struct NetState {
    UINT socket;
    int mode;
    NETIO_FUNCTION netio;
    BYTE data[kReadAhead];  // bytes ready for the protocol (telnet doubling undone)
    size_t start = 0, end = 0;
    bool pending_iac = false;  // a 255 at the end of the last block: its pair is still to come
    std::vector<char> out;
};

NetState *net(PORT *p)
{
    return p ? static_cast<NetState *>(p->impl) : nullptr;
}

size_t buffered(NetState *n)
{
    return n->end - n->start;
}

// Reads one block from the socket into the read-ahead buffer: bytes added,
// 0 when nothing came within the wait, negative when the socket failed.
int fill(NetState *n)
{
    if (n->start == n->end)
        n->start = n->end = 0;
    if (n->start > 0) {
        memmove(n->data, n->data + n->start, n->end - n->start);
        n->end -= n->start;
        n->start = 0;
    }
    size_t room = kReadAhead - n->end;
    if (room < 2)
        return 0;
    char raw[kReadAhead];
    // Telnet: each raw byte gives at most one data byte, plus the withheld 255.
    size_t ask = room - (n->pending_iac ? 1 : 0);
    int got = n->netio(NETIO_RECEIVE, n->socket, raw, (int)ask, kReceiveSeconds);
    if (got <= 0)
        return got < 0 ? QRX_ERR_NET_IO : 0;
    size_t before = n->end;
    for (int i = 0; i < got; ++i) {
        BYTE b = (BYTE)raw[i];
        if (n->mode != XFER_NET_TELNET) {
            n->data[n->end++] = b;
            continue;
        }
        if (n->pending_iac) {
            n->pending_iac = false;
            n->data[n->end++] = kIac;
            if (b != kIac)  // not a doubled 255: the byte after it passes unchanged
                n->data[n->end++] = b;
            continue;
        }
        if (b == kIac)
            n->pending_iac = true;
        else
            n->data[n->end++] = b;
    }
    return (int)(n->end - before);
}

// Bytes a read can take without waiting. In telnet mode the socket's count
// is not that: a doubled 255 is two bytes on the wire and one here, and a
// 255 at the end of what came is held back for its pair. So what waits on
// the socket is taken in (it cannot block) and the undone bytes counted;
// a reader that asked for the socket's count would wait for bytes the other
// end never sends and fail with -8.
long available(NetState *n)
{
    if (buffered(n))
        return (long)buffered(n);
    int a = n->netio(NETIO_AVAILABLE, n->socket, nullptr, 0, 0);
    if (a <= 0)
        return 0;
    if (n->mode != XFER_NET_TELNET)
        return a;
    int got = fill(n);
    return got > 0 ? (long)buffered(n) : 0;
}

int net_read_buffer(PORT *p, char *buffer, unsigned count)
{
    NetState *n = net(p);
    if (!n)
        return QRX_ERR_BAD_PORT;
    p->count = 0;
    while (p->count < count) {
        if (!buffered(n)) {
            int rc = fill(n);
            if (rc <= 0) {
                // Fewer bytes than asked for: -8, with the count actually read.
                return p->status = QRX_ERR_NET_IO;
            }
        }
        size_t take = buffered(n) < count - p->count ? buffered(n) : count - p->count;
        memcpy(buffer + p->count, n->data + n->start, take);
        n->start += take;
        p->count += (unsigned)take;
    }
    return p->status = QRX_SUCCESS;
}

int net_read_char(PORT *p)
{
    NetState *n = net(p);
    if (!n)
        return QRX_ERR_BAD_PORT;
    if (!buffered(n) && (available(n) == 0 || fill(n) <= 0))
        return QRX_ERR_BUFFER_EMPTY;
    if (!buffered(n))
        return QRX_ERR_BUFFER_EMPTY;
    return n->data[n->start++];
}

int net_write_buffer(PORT *p, const char *buffer, unsigned count)
{
    NetState *n = net(p);
    if (!n)
        return QRX_ERR_BAD_PORT;
    p->count = 0;
    const char *send = buffer;
    size_t len = count;
    if (n->mode == XFER_NET_TELNET && memchr(buffer, (char)kIac, count)) {
        n->out.clear();
        for (unsigned i = 0; i < count; ++i) {
            n->out.push_back(buffer[i]);
            if ((BYTE)buffer[i] == kIac)
                n->out.push_back(buffer[i]);
        }
        send = n->out.data();
        len = n->out.size();
    }
    if (len == 0)
        return p->status = QRX_SUCCESS;
    int sent = n->netio(NETIO_SEND, n->socket, const_cast<char *>(send), (int)len, kSendSeconds);
    if (sent != (int)len)
        return p->status = QRX_ERR_NET_IO;
    p->count = count;
    return p->status = QRX_SUCCESS;
}

int net_write_char(PORT *p, int c)
{
    char b = (char)c;
    return net_write_buffer(p, &b, 1);
}

int net_no_line(PORT *p, int)
{
    return net(p) ? (p->status = QRX_SUCCESS) : QRX_ERR_BAD_PORT;
}

long net_space_used(PORT *p)
{
    NetState *n = net(p);
    return n ? available(n) : QRX_ERR_BAD_PORT;
}

long net_tx_space_used(PORT *p)
{
    return net(p) ? 0 : QRX_ERR_BAD_PORT;
}

int net_port_set(PORT *p, long, char, int, int)
{
    return net(p) ? (p->status = QRX_SUCCESS) : QRX_ERR_BAD_PORT;
}

int net_flush_rx(PORT *p)
{
    NetState *n = net(p);
    if (!n)
        return QRX_ERR_BAD_PORT;
    n->start = n->end = 0;
    return p->status = QRX_SUCCESS;
}

int net_flush_tx(PORT *p)
{
    return net(p) ? QRX_SUCCESS : QRX_ERR_BAD_PORT;
}

int net_modem_status(PORT *p)
{
    return net(p) ? (QRX_MS_CTS | QRX_MS_DSR | QRX_MS_CD) : QRX_ERR_BAD_PORT;
}

int net_wait_input(PORT *p, long ms)
{
    NetState *n = net(p);
    if (!n)
        return QRX_ERR_BAD_PORT;
    for (long waited = 0;; waited += kPollMs) {
        if (available(n) > 0)
            return 1;
        if (waited >= ms)
            return 0;
        struct timespec ts = {0, (ms - waited < kPollMs ? ms - waited : kPollMs) * 1000000L};
        nanosleep(&ts, nullptr);
    }
}

int net_close(PORT *p)
{
    return p ? QRX_SUCCESS : QRX_ERR_BAD_PORT;  // the socket stays the program's
}

void net_free(PORT *p)
{
    delete net(p);
    p->impl = nullptr;
}

} // namespace

PORT *XFEROPEN(HWND hwnd, UINT socket, int mode, NETIO_FUNCTION netio)
{
    if (!netio || (mode != XFER_NET_TELNET && mode != XFER_NET_RAW))
        return nullptr;
    PORT *p = port_alloc(QRX_PORT_NETWORK);
    if (!p)
        return nullptr;
    NetState *n = new (std::nothrow) NetState;
    if (!n) {
        delete p;
        return nullptr;
    }
    n->socket = socket;
    n->mode = mode;
    n->netio = netio;
    p->impl = n;
    p->free_impl = net_free;
    p->read_buffer = net_read_buffer;
    p->read_char = net_read_char;
    p->write_buffer = net_write_buffer;
    p->write_char = net_write_char;
    p->set_dtr = p->set_rts = net_no_line;
    p->use_rts_cts = p->use_dtr_dsr = p->use_xon_xoff = net_no_line;
    p->send_break = net_no_line;
    p->space_used = net_space_used;
    p->tx_space_used = net_tx_space_used;
    p->port_set = net_port_set;
    p->flush_rx = net_flush_rx;
    p->flush_tx = net_flush_tx;
    p->modem_status = net_modem_status;
    p->wait_input = net_wait_input;
    p->port_close = net_close;
    return p;
}

int _XFERCLOSE(PORT *port)
{
    if (!port || port->kind != QRX_PORT_NETWORK)
        return QRX_ERR_BAD_PORT;
    return _FREEPORT(port);
}
