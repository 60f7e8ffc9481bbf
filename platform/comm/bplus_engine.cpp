// The B+ terminal side, after Ranshaw's "The CompuServe B Plus Protocol":
// the host sends ENQ, we answer DLE '+' DLE '0' (B+ spoken, nothing received
// yet), the host sends its '+' packet, we answer with ours and both keep the
// lesser of each parameter; then the host's T packet says download ('D':
// N packets to us, then TC) or upload ('U': we send N packets up to the
// send-ahead window, then TC). Every packet, from either side, takes the
// next sequence digit; DLE <digit> acknowledges, NAK asks for a resend of
// everything not yet acknowledged.
#include "bplus_engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

struct Outgoing {
    int seq;
    BYTE type;
    size_t data_length;
    size_t n;
    BYTE wire[BP_MAX_WIRE];
};

struct Bplus {
    XferSession *s;
    BpDecoder dec;
    int check;            // of the packets we send
    BpQuoteSet quote;     // what we mask
    int seq;              // the last digit used, sent or accepted
    int accepted;         // the digit of the host's last packet taken
    BOOL have_accepted;
    int send_window;
    int block;            // bytes per N packet
    BYTE host_params[BP_PARAM_LENGTH];
    BOOL params_pending;  // our '+' waits for its acknowledgement
    int recv_fd;          // download
    int send_fd;          // upload
    BOOL eof_queued;
    BOOL done;
    Outgoing out[BP_OUR_WINDOW];
    int out_count;
    DWORD last;           // last progress or resend
    int retries;
    BOOL nak_sent;        // asked for a resend; later packets of the window are dropped
    BYTE block_buffer[BP_OUR_BLOCK_UNITS * BP_BLOCK_UNIT];
};

int next(int seq) { return (seq + 1) % 10; }

int put_bytes(Bplus *b, const void *data, size_t n) {
    long rc = xfer_write(b->s, data, n);
    return rc < 0 ? int(rc) : XFER_RUNNING;
}

int send_ack(Bplus *b, int seq) {
    BYTE ack[2] = {BP_DLE, BYTE('0' + seq)};
    return put_bytes(b, ack, 2);
}

int send_nak(Bplus *b) {
    BYTE nak = BP_NAK;
    return put_bytes(b, &nak, 1);
}

// Takes the next digit for a packet, keeps it for resending and sends it.
int queue_packet(Bplus *b, BYTE type, const BYTE *data, size_t n) {
    Outgoing &o = b->out[b->out_count];
    b->seq = next(b->seq);
    o.seq = b->seq;
    o.type = type;
    o.data_length = n;
    o.n = bp_encode(o.wire, o.seq, type, data, n, b->check, &b->quote);
    if (o.n == 0) return QRX_XFER_PROTOCOL;
    b->out_count++;
    return put_bytes(b, o.wire, o.n);
}

int resend_all(Bplus *b) {
    b->s->xfer->error_count++;
    for (int i = 0; i < b->out_count; i++) {
        int rc = put_bytes(b, b->out[i].wire, b->out[i].n);
        if (rc < 0) return rc;
    }
    return XFER_RUNNING;
}

// A failure packet ('F', section C.4): the host stops the transfer.
int send_failure(Bplus *b, const char *text) {
    BYTE data[80];
    size_t n = std::min(strlen(text), sizeof data);
    memcpy(data, text, n);
    BYTE wire[BP_MAX_WIRE];
    b->seq = next(b->seq);
    size_t len = bp_encode(wire, b->seq, 'F', data, n, b->check, &b->quote);
    return put_bytes(b, wire, len);
}

void close_files(Bplus *b, BOOL complete) {
    if (b->recv_fd >= 0) xfer_close_receive(b->s, b->recv_fd, complete);
    b->recv_fd = -1;
    if (b->send_fd >= 0) close(b->send_fd);
    b->send_fd = -1;
}

int fail(Bplus *b, int result, const char *text) {
    send_failure(b, text);
    close_files(b, FALSE);
    xfer_message(b->s, "B+: %s", text + 1);
    return result;
}

void our_params(BYTE *p) {
    memset(p, 0, BP_PARAM_LENGTH);
    p[BP_PARAM_WS] = BP_OUR_WINDOW;
    p[BP_PARAM_WR] = BP_OUR_WINDOW;
    p[BP_PARAM_BS] = BP_OUR_BLOCK_UNITS;
    p[BP_PARAM_CM] = BP_CHECK_CRC16;
    p[BP_PARAM_DQ] = BP_DQ_MINIMUM;
    // TL, DR, UR, FI 0: no transport layer, no resume, no file information.
    BpQuoteSet q;
    bp_quote_minimum(&q);
    memcpy(p + BP_PARAM_QS, q.bits, sizeof q.bits);
}

// Section E: each side keeps the lesser value; masks are the union.
void apply_params(Bplus *b) {
    const BYTE *h = b->host_params;
    b->send_window = std::max(1, std::min<int>(BP_OUR_WINDOW, h[BP_PARAM_WR]));
    int units = std::min<int>(BP_OUR_BLOCK_UNITS, h[BP_PARAM_BS]);
    b->block = (units > 0 ? units : BP_DEFAULT_BLOCK_UNITS) * BP_BLOCK_UNIT;
    b->check = std::min<int>(BP_CHECK_CRC16, h[BP_PARAM_CM]);
    b->dec.check = b->check;
    bp_quote_minimum(&b->quote);
    for (int i = 0; i < 8; i++) b->quote.bits[i] |= h[BP_PARAM_QS + i];
    b->s->xfer->block_length = b->block;
    b->params_pending = FALSE;
}

int on_params(Bplus *b, const BYTE *data, size_t n) {
    memset(b->host_params, 0, sizeof b->host_params);
    memcpy(b->host_params, data, std::min(n, sizeof b->host_params));
    int rc = send_ack(b, b->seq);
    if (rc < 0) return rc;
    BYTE ours[BP_PARAM_LENGTH];
    our_params(ours);
    b->params_pending = TRUE;
    return queue_packet(b, '+', ours, sizeof ours);
}

// Fills the send-ahead window with data packets, then the TC packet.
int fill_window(Bplus *b) {
    BYTE *block = b->block_buffer;
    while (b->send_fd >= 0 && !b->eof_queued && b->out_count < b->send_window) {
        ssize_t n = read(b->send_fd, block, size_t(b->block));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(b, QRX_XFER_FILE_IO, "EFile read error");
        int rc;
        if (n == 0) {
            BYTE tc = 'C';
            b->eof_queued = TRUE;
            rc = queue_packet(b, 'T', &tc, 1);
        } else {
            rc = queue_packet(b, 'N', block, size_t(n));
        }
        if (rc < 0) return rc;
    }
    return XFER_RUNNING;
}

void name_of(const BYTE *data, size_t n, char *out) {
    size_t len = std::min(n, size_t(XFER_NAME_SIZE - 1));
    memcpy(out, data, len);
    out[len] = 0;
    out[strnlen(out, len)] = 0;
}

int start_download(Bplus *b, const char *name) {
    XFER *x = b->s->xfer;
    x->sending = 0;
    xfer_message(b->s, "ReceiveFile: %s", name);
    int fd = xfer_open_receive(b->s, name, 0, 0, XFER_FILE_CREATE);
    if (fd < 0) return fail(b, fd, "ECannot create file");
    b->recv_fd = fd;
    return send_ack(b, b->seq);
}

// The host names a file of ours to upload; only a name in the current
// directory (or below it with keep_paths) is served, never another path.
int start_upload(Bplus *b, const char *name) {
    XFER *x = b->s->xfer;
    x->sending = 1;
    xfer_message(b->s, "SendFile: %s", name);
    char safe[XFER_NAME_SIZE];
    if (!xfer_safe_name(name, b->s->options.keep_paths, safe, sizeof safe))
        return fail(b, QRX_XFER_BAD_NAME, "NFile name refused");
    XFER_FILE_OPEN_FUNCTION open_fn = b->s->file_open ? b->s->file_open : _DEFAULTXFERFILEOPENFUNCTION;
    int fd = open_fn(x, safe, XFER_FILE_READ);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) close(fd);
        return fail(b, QRX_XFER_FILE_OPEN, "NFile not found");
    }
    snprintf(x->file_name, sizeof x->file_name, "%s", safe);
    x->file_size = long(st.st_size);
    x->byte_count = 0;
    x->block_count = 0;
    b->send_fd = fd;
    int rc = send_ack(b, b->seq);
    return rc < 0 ? rc : fill_window(b);
}

int on_transfer(Bplus *b, const BYTE *data, size_t n) {
    if (n < 1) return fail(b, QRX_XFER_PROTOCOL, "EEmpty T packet");
    char name[XFER_NAME_SIZE];
    switch (data[0]) {
    case 'D':
    case 'U':
        if (n < 3 || b->recv_fd >= 0 || b->send_fd >= 0)
            return fail(b, QRX_XFER_PROTOCOL, "EUnexpected T packet");
        name_of(data + 2, n - 2, name);
        return data[0] == 'D' ? start_download(b, name) : start_upload(b, name);
    case 'C': {
        if (b->recv_fd < 0) return fail(b, QRX_XFER_PROTOCOL, "ENo file open");
        int fd = b->recv_fd;
        b->recv_fd = -1;
        int rc = xfer_close_receive(b->s, fd, TRUE);
        if (rc < 0) return fail(b, rc, "EFile write error");
        rc = send_ack(b, b->seq);
        if (rc < 0) return rc;
        b->done = TRUE;
        xfer_message(b->s, "B+: %s received", b->s->xfer->file_name);
        return XFER_DONE;
    }
    default:
        // Optional T packets (file information and the like) are not needed.
        return send_ack(b, b->seq);
    }
}

int on_data(Bplus *b, const BYTE *data, size_t n) {
    if (b->recv_fd < 0) return fail(b, QRX_XFER_PROTOCOL, "ENo file open");
    size_t at = 0;
    while (at < n) {
        ssize_t w = write(b->recv_fd, data + at, n - at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return fail(b, QRX_XFER_FILE_IO, "EFile write error");
        at += size_t(w);
    }
    XFER *x = b->s->xfer;
    x->byte_count += long(n);
    x->block_count++;
    return send_ack(b, b->seq);
}

int on_packet(Bplus *b) {
    BpDecoder &d = b->dec;
    int ahead = (d.seq - b->accepted + 10) % 10;
    if (b->have_accepted && ahead == 0) return send_ack(b, d.seq);  // our ACK was lost
    // A window resent in full repeats packets already taken: not news.
    if (b->have_accepted && ahead > 10 - BP_OUR_WINDOW - 1) return XFER_RUNNING;
    if (d.seq != next(b->seq) || b->out_count > 0) {
        // Out of order: a packet before it was lost. One NAK brings the
        // window again; the rest of this window is dropped quietly.
        if (b->nak_sent) return XFER_RUNNING;
        b->nak_sent = TRUE;
        b->s->xfer->error_count++;
        return send_nak(b);
    }
    b->seq = d.seq;
    b->accepted = d.seq;
    b->have_accepted = TRUE;
    b->retries = 0;
    b->nak_sent = FALSE;
    switch (d.type) {
    case '+':
        return on_params(b, d.data, d.length);
    case 'T':
        return on_transfer(b, d.data, d.length);
    case 'N':
        return on_data(b, d.data, d.length);
    case 'F': {
        send_ack(b, b->seq);
        close_files(b, FALSE);
        char text[XFER_NAME_SIZE];
        name_of(d.data, d.length, text);
        xfer_message(b->s, "B+: the host stopped the transfer: %s", text);
        return QRX_XFER_REMOTE_CANCEL;
    }
    default:
        return send_ack(b, b->seq);
    }
}

int on_ack(Bplus *b, int seq) {
    int k = -1;
    for (int i = 0; i < b->out_count; i++)
        if (b->out[i].seq == seq) k = i;
    if (k < 0) return XFER_RUNNING;  // a repeated acknowledgement
    XFER *x = b->s->xfer;
    BOOL finished = FALSE;
    for (int i = 0; i <= k; i++) {
        const Outgoing &o = b->out[i];
        if (o.type == '+' && b->params_pending) apply_params(b);
        if (o.type == 'N') {
            x->block_count++;
            x->byte_count += long(o.data_length);
        }
        if (o.type == 'T') finished = TRUE;
    }
    memmove(b->out, b->out + k + 1, sizeof(Outgoing) * size_t(b->out_count - k - 1));
    b->out_count -= k + 1;
    b->retries = 0;
    if (finished) {
        close_files(b, TRUE);
        x->files_done++;
        b->done = TRUE;
        xfer_message(b->s, "B+: %s sent", x->file_name);
        return XFER_DONE;
    }
    return fill_window(b);
}

int on_event(Bplus *b, int ev, DWORD now) {
    switch (ev) {
    case BP_EV_PACKET:
        b->last = now;
        return on_packet(b);
    case BP_EV_BAD:
        b->s->xfer->error_count++;
        // With our '+' unacknowledged, a bad packet is most likely the
        // host's next one under the new check: its ACK was lost, so ours
        // goes again and the host acknowledges it once more.
        if (b->params_pending) return resend_all(b);
        // One NAK per loss; the resent window or the timeout does the rest.
        // But when the packet we wait for comes damaged again (its digit
        // still readable), the host has resent the window and lost it: ask
        // again at once instead of waiting out a timeout per damaged resend,
        // which on a long packet and a slow line never ends.
        if (b->nak_sent && !(b->have_accepted && b->dec.seq == next(b->seq) && b->out_count == 0))
            return XFER_RUNNING;
        b->nak_sent = TRUE;
        return send_nak(b);
    case BP_EV_ACK:
        b->last = now;
        return on_ack(b, b->dec.seq);
    case BP_EV_NAK:
        b->last = now;
        return b->out_count > 0 ? resend_all(b) : XFER_RUNNING;
    case BP_EV_ENQ: {
        // Section D.1: B+ spoken, and the last digit taken from the host.
        BYTE answer[4] = {BP_DLE, '+', BP_DLE, BYTE('0' + b->accepted)};
        b->last = now;
        return put_bytes(b, answer, sizeof answer);
    }
    case BP_EV_WAIT:
        b->last = now;
        return XFER_RUNNING;
    default:
        return XFER_RUNNING;
    }
}

void *bp_create(XferSession *s) {
    Bplus *b = new (std::nothrow) Bplus();
    if (!b) return nullptr;
    b->s = s;
    bp_decoder_init(&b->dec, BP_CHECK_SUM);
    // The program's preamble reads the host's DLE 'B' before the call.
    bp_decoder_after_lead(&b->dec);
    b->check = BP_CHECK_SUM;
    bp_quote_minimum(&b->quote);
    b->send_window = 1;
    b->block = BP_DEFAULT_BLOCK_UNITS * BP_BLOCK_UNIT;
    b->recv_fd = -1;
    b->send_fd = -1;
    s->xfer->block_length = b->block;
    return b;
}

int bp_start(void *state, DWORD now) {
    static_cast<Bplus *>(state)->last = now;
    return XFER_RUNNING;
}

int bp_feed(void *state, const BYTE *data, size_t n, DWORD now) {
    Bplus *b = static_cast<Bplus *>(state);
    if (n == 0) return b->done ? XFER_DONE : QRX_ERR_HANGUP;
    for (size_t i = 0; i < n; i++) {
        int rc = on_event(b, bp_decode(&b->dec, data[i]), now);
        if (rc != XFER_RUNNING) return rc;
    }
    return XFER_RUNNING;
}

int bp_tick(void *state, DWORD now) {
    Bplus *b = static_cast<Bplus *>(state);
    if (now - b->last < BP_TIMEOUT_MS) return XFER_RUNNING;
    b->last = now;
    if (++b->retries > BP_MAX_RETRIES) {
        close_files(b, FALSE);
        return QRX_XFER_TOO_MANY_ERRORS;
    }
    if (b->out_count > 0) return resend_all(b);
    b->s->xfer->error_count++;
    return send_nak(b);
}

void bp_cancel(void *state) {
    Bplus *b = static_cast<Bplus *>(state);
    if (b->s->sink.purge) b->s->sink.purge(b->s->sink.ctx);
    send_failure(b, "AAborted by the user");
    close_files(b, FALSE);
}

void bp_destroy(void *state) {
    Bplus *b = static_cast<Bplus *>(state);
    close_files(b, FALSE);
    delete b;
}

}  // namespace

extern const XferEngine bplus_engine = {"CompuServe B+", bp_create, bp_start, bp_feed,
                                        bp_tick, bp_cancel, bp_destroy};
