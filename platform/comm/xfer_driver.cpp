// The one loop every protocol call runs: read the port, feed the engine,
// tick it, and give the program its FT_IDLE and port idle calls.
#include <stdio.h>

#include "comm.h"

namespace {

constexpr long kWaitSliceMs = 40;      // longest wait between idle calls
constexpr DWORD kIdleEveryMs = 40;     // FT_IDLE and the port idle function at most this often
constexpr DWORD kTickEveryMs = 100;    // ticks while data streams
constexpr size_t kReadChunk = 65536;  // big reads: fewer wake-ups while data streams

long port_sink_write(void *ctx, const BYTE *data, size_t n)
{
    PORT *port = static_cast<PORT *>(ctx);
    int rc = port->write_buffer(port, reinterpret_cast<const char *>(data), (unsigned)n);
    return rc < 0 ? rc : (long)n;
}

void port_sink_purge(void *ctx)
{
    PORT *port = static_cast<PORT *>(ctx);
    port->flush_tx(port);
}

int port_source_wait(void *ctx, long ms)
{
    PORT *port = static_cast<PORT *>(ctx);
    return port->wait_input(port, ms);
}

long port_source_read(void *ctx, BYTE *buffer, size_t n)
{
    PORT *port = static_cast<PORT *>(ctx);
    // Only what waits: a read of more than that is an error on the network
    // port. The other ports return what is there, so they skip the count.
    if (port->kind == QRX_PORT_NETWORK) {
        long waiting = port->space_used(port);
        if (waiting > 0 && (size_t)waiting < n)
            n = (size_t)waiting;
    }
    int rc = port->read_buffer(port, reinterpret_cast<char *>(buffer), (unsigned)n);
    return rc < 0 ? rc : (long)port->count;
}

// The program's FT_IDLE: QRX_XFER_ABORTED when it stopped the transfer.
int call_ft_idle(XferSession *s, XFER_IDLE_FUNCTION idle)
{
    if (!idle)
        return QRX_SUCCESS;
    s->xfer->status = 0;
    idle(s->xfer);
    return s->xfer->status == QRX_XFER_ABORTED ? QRX_XFER_ABORTED : QRX_SUCCESS;
}

} // namespace

void xfer_message(XferSession *s, const char *format, ...)
{
    if (!s || !s->message)
        return;
    char line[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    s->message(line);
}

DWORD xfer_now(XferSession *s)
{
    return s && s->clock ? s->clock() : ELAPSEDTIME();
}

long xfer_write(XferSession *s, const void *data, size_t n)
{
    if (!s || !s->sink.write)
        return QRX_ERR_BAD_PORT;
    if (n == 0)
        return 0;
    return s->sink.write(s->sink.ctx, static_cast<const BYTE *>(data), n);
}

int xfer_run(XferSession *s, const XferEngine *engine, const XferSource *source,
             XFER_IDLE_FUNCTION idle)
{
    if (!s || !s->xfer || !engine || !source)
        return QRX_ERR_INVALID_PARAMETER;
    XferFileList own_list;
    if (!s->list)
        s->list = &own_list;
    s->xfer->session = s;
    void *state = engine->create(s);
    if (!state) {
        if (s->list == &own_list)
            s->list = nullptr;
        return QRX_ERR_MEMORY;
    }
    PORT *port = s->xfer->port;
    BYTE *buffer = new BYTE[kReadChunk];
    DWORD now = xfer_now(s);
    DWORD last_idle = now - kIdleEveryMs, last_tick = now;
    bool full_read = false;  // the last read filled the buffer: more is surely waiting
    int rc = engine->start(state, now);
    while (rc == XFER_RUNNING || rc == XFER_BUSY) {
        now = xfer_now(s);
        bool busy = rc == XFER_BUSY;
        if (now - last_idle >= kIdleEveryMs) {
            last_idle = now;
            if (call_ft_idle(s, idle) == QRX_XFER_ABORTED) {
                if (engine->cancel)
                    engine->cancel(state);
                rc = QRX_XFER_ABORTED;
                break;
            }
            if (port && comm_port_idle(port) == QRX_ERR_USER_ABORT) {
                rc = QRX_ERR_USER_ABORT;
                break;
            }
        }
        int ready = full_read ? 1 : source->wait_input(source->ctx, busy ? 0 : kWaitSliceMs);
        full_read = false;
        if (ready < 0) {
            rc = ready;
            break;
        }
        if (ready > 0) {
            long got = source->read(source->ctx, buffer, kReadChunk);
            if (got == QRX_ERR_HANGUP) {
                rc = engine->feed(state, nullptr, 0, xfer_now(s));
                if (rc == XFER_RUNNING || rc == XFER_BUSY)
                    rc = QRX_ERR_HANGUP;
                break;
            }
            if (got < 0) {
                rc = (int)got;
                break;
            }
            if (got > 0) {
                full_read = (size_t)got == kReadChunk;
                rc = engine->feed(state, buffer, (size_t)got, xfer_now(s));
                if (rc != XFER_RUNNING && rc != XFER_BUSY)
                    break;
                busy = busy || rc == XFER_BUSY;
                now = xfer_now(s);
                if (!busy && now - last_tick < kTickEveryMs)
                    continue;
            }
        }
        last_tick = xfer_now(s);
        rc = engine->tick(state, last_tick);
    }
    engine->destroy(state);
    delete[] buffer;
    s->xfer->session = nullptr;
    if (s->list == &own_list)
        s->list = nullptr;
    return rc == XFER_DONE ? QRX_SUCCESS : rc;
}

int xfer_call(const XferCall *call)
{
    if (!call || !call->engine)
        return QRX_ERR_INVALID_PARAMETER;
    PORT *port = call->port;
    if (!port || port->status < 0 || !port->write_buffer)
        return QRX_ERR_BAD_PORT;
    XFER xfer{};
    xfer.protocol = call->protocol;
    xfer.sending = call->sending ? 1 : 0;
    xfer.file_management = call->options.management;
    xfer.port = port;
    XferFileList list;
    XferSession s{};
    s.xfer = &xfer;
    s.sink.ctx = port;
    s.sink.write = port_sink_write;
    s.sink.purge = port_sink_purge;
    s.options = call->options;
    s.files = call->files;
    s.message = call->message;
    s.file_open = comm_settings().file_open;
    s.list = &list;
    XferSource source{port, port_source_wait, port_source_read};
    int rc = xfer_run(&s, call->engine, &source, call->idle);
    if (list.pending_fd >= 0)
        xfer_close_receive(&s, list.pending_fd, FALSE);
    return rc;
}
