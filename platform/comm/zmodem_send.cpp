// ZMODEM sender (the write-up's sections 8 and 9): ZRQINIT until the
// receiver's ZRINIT, ZSINIT when every control character must be escaped,
// then per file ZFILE, data from the receiver's ZRPOS, ZEOF; ZFIN and "OO"
// at the end.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "zmodem_engine.h"
#include "zmodem_frame.h"

namespace zm {

const uint8_t cancel_sequence[20] = {CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN,
                                     BS,  BS,  BS,  BS,  BS,  BS,  BS,  BS,  BS,  BS};

namespace {

enum Phase {
    P_INIT,  // ZRQINIT sent, waiting for ZRINIT
    P_SINIT, // ZSINIT sent, waiting for ZACK
    P_FILE,  // ZFILE sent, waiting for ZRPOS, ZSKIP or ZCRC
    P_DATA,  // sending data subpackets
    P_WAIT,  // window full or segment done: waiting for ZACK
    P_EOF,   // ZEOF sent, waiting for ZRINIT
    P_FIN,   // ZFIN sent, waiting for ZFIN
};

// How data flows, from the receiver's ZRINIT (write-up section 8.3).
enum Flow {
    FLOW_STREAM,  // full streaming: ZCRCG, the receiver interrupts with ZRPOS
    FLOW_WINDOW,  // full duplex without streaming: ZCRCQ and a sliding window of ZACKs
    FLOW_SEGMENT, // no full duplex or a buffer size: ZCRCW and a stop for each segment
};

struct Sender {
    XferSession *s = nullptr;
    Timing t;
    Decoder dec;
    Escaper esc;
    std::vector<uint8_t> out;
    std::vector<uint8_t> fbuf;
    Phase phase = P_INIT;
    DWORD deadline = 0;
    int tries = 0;
    bool crc32 = false;
    Flow flow = FLOW_STREAM;
    uint32_t segment = SEGMENT;
    XferSendFile file{};
    bool file_open = false;
    uint32_t size = 0;
    uint32_t pos = 0;   // next byte to send
    uint32_t acked = 0; // last position the receiver confirmed
    uint32_t restart_pos = 0;
    int restarts = 0;
    int failed = 0;     // first error of a file that could not be sent
};

bool due(DWORD now, DWORD deadline) { return int32_t(now - deadline) >= 0; }

int flush(Sender &z)
{
    if (z.out.empty())
        return XFER_RUNNING;
    long rc = xfer_write(z.s, z.out.data(), z.out.size());
    z.out.clear();
    return rc < 0 ? int(rc) : XFER_RUNNING;
}

void wait_answer(Sender &z, Phase phase, DWORD now, DWORD wait)
{
    z.phase = phase;
    z.deadline = now + wait;
}

void close_file(Sender &z)
{
    if (z.file_open) {
        xfer_close_send_file(z.s, &z.file);
        z.file_open = false;
    }
}

int put_zrqinit(Sender &z)
{
    put_hex_header(z.out, make_header(ZRQINIT));
    return flush(z);
}

int put_zsinit(Sender &z)
{
    put_bin_header(z.out, z.esc, make_flags(ZSINIT, TESCCTL), z.crc32);
    const uint8_t attn = 0; // no attention string
    put_subpacket(z.out, z.esc, &attn, 1, ZCRCW, z.crc32);
    return flush(z);
}

// ZFILE and its subpacket: name NUL, then length in decimal, modification
// time and mode in octal, serial 0 (write-up section 11.5).
int put_zfile(Sender &z)
{
    const XferOptions &o = z.s->options;
    Header h = make_flags(ZFILE, o.resume ? ZCRESUM : ZCBIN, uint8_t(o.management));
    put_bin_header(z.out, z.esc, h, z.crc32);
    char info[XFER_NAME_SIZE + 64];
    size_t n = strlen(z.file.name);
    memcpy(info, z.file.name, n);
    info[n++] = 0;
    n += size_t(snprintf(info + n, sizeof info - n, "%lu %lo %o 0", (unsigned long)z.size,
                         (unsigned long)z.file.mtime, 0100000u | (z.file.mode & 07777)));
    info[n++] = 0;
    put_subpacket(z.out, z.esc, reinterpret_cast<uint8_t *>(info), n, ZCRCW, z.crc32);
    return flush(z);
}

int put_zeof(Sender &z)
{
    put_bin_header(z.out, z.esc, make_header(ZEOF, z.size), z.crc32);
    return flush(z);
}

int put_zfin(Sender &z)
{
    put_hex_header(z.out, make_header(ZFIN));
    return flush(z);
}

int finish(Sender &z) { return z.failed < 0 ? z.failed : XFER_DONE; }

// The next file of the list, or ZFIN when the list is done.
int next_file(Sender &z, DWORD now)
{
    close_file(z);
    for (;;) {
        int r = xfer_next_send_file(z.s, &z.file);
        if (r == 0 || r == QRX_XFER_NO_FILES) {
            if (r < 0)
                z.failed = r;
            wait_answer(z, P_FIN, now, z.t.fin_wait);
            z.tries = 1;
            return put_zfin(z);
        }
        if (r < 0) { // a file that cannot be opened: the others still go
            if (z.failed == 0)
                z.failed = r;
            continue;
        }
        z.file_open = true;
        if (z.file.size < 0 || z.file.size > long(UINT32_MAX)) {
            // ZMODEM positions are 32 bits
            xfer_message(z.s, "%s is too large for ZMODEM", z.file.name);
            if (z.failed == 0)
                z.failed = QRX_XFER_FILE_IO;
            close_file(z);
            continue;
        }
        z.size = uint32_t(z.file.size);
        z.pos = z.acked = 0;
        z.restarts = 0;
        XFER *x = z.s->xfer;
        x->file_management = z.s->options.management;
        x->block_length = int(BLOCK);
        xfer_message(z.s, "Sending %s", z.file.name);
        wait_answer(z, P_FILE, now, z.t.answer_wait);
        z.tries = 1;
        return put_zfile(z);
    }
}

// Starts (or restarts) the data at `at`, as asked by a ZRPOS.
int start_data(Sender &z, uint32_t at, DWORD now)
{
    if (at > z.size)
        at = z.size;
    z.pos = z.acked = at;
    z.s->xfer->byte_count = long(at);
    if (at == z.size) { // nothing (more) to send
        wait_answer(z, P_EOF, now, z.t.answer_wait);
        z.tries = 1;
        return put_zeof(z);
    }
    put_bin_header(z.out, z.esc, make_header(ZDATA, at), z.crc32);
    z.phase = P_DATA;
    return XFER_BUSY;
}

int on_zrpos(Sender &z, uint32_t at, DWORD now)
{
    XFER *x = z.s->xfer;
    if (z.phase == P_FILE) {
        x->resume = at > 0;
        if (at > 0)
            xfer_message(z.s, "Resuming at %lu", (unsigned long)at);
    } else {
        // a restart after damage: what is still queued is useless
        if (z.s->sink.purge)
            z.s->sink.purge(z.s->sink.ctx);
        z.out.clear();
        x->error_count++;
        if (at == z.restart_pos) {
            if (++z.restarts > z.t.max_restarts) {
                xfer_message(z.s, "Too many errors at %lu", (unsigned long)at);
                return QRX_XFER_TOO_MANY_ERRORS;
            }
        } else {
            z.restart_pos = at;
            z.restarts = 1;
        }
    }
    return start_data(z, at, now);
}

// The CRC-32 of the first `n` bytes of the file (all when n is 0), for a
// receiver's ZCRC (write-up section 11.11).
int put_file_crc(Sender &z, uint32_t n)
{
    if (n == 0 || n > z.size)
        n = z.size;
    uint32_t crc = 0xffffffffu;
    std::vector<uint8_t> buf(65536);
    for (uint32_t at = 0; at < n;) {
        size_t want = std::min<size_t>(buf.size(), n - at);
        ssize_t got = pread(z.file.fd, buf.data(), want, off_t(at));
        if (got <= 0)
            return QRX_XFER_FILE_IO;
        crc = crc32_update(crc, buf.data(), size_t(got));
        at += uint32_t(got);
    }
    put_hex_header(z.out, make_header(ZCRC, ~crc));
    return flush(z);
}

int on_zrinit(Sender &z, const Header &h, DWORD now)
{
    if (z.phase == P_INIT) {
        const XferOptions &o = z.s->options;
        uint8_t f = h.b[ZF0];
        uint32_t bufsize = uint32_t(h.b[0]) | uint32_t(h.b[1]) << 8;
        z.crc32 = (f & CANFC32) && !o.crc16;
        bool ctl = o.escape_all || (f & ESCCTL);
        escaper_init(z.esc, ctl);
        if (!(f & CANFDX) || bufsize != 0) {
            z.flow = FLOW_SEGMENT;
            z.segment = bufsize != 0 ? bufsize : SEGMENT;
        } else if (o.no_streaming) {
            z.flow = FLOW_WINDOW;
        } else {
            z.flow = FLOW_STREAM;
        }
        if (o.escape_all && !(f & ESCCTL)) {
            wait_answer(z, P_SINIT, now, z.t.answer_wait);
            z.tries = 1;
            return put_zsinit(z);
        }
        return next_file(z, now);
    }
    if (z.phase == P_EOF) {
        z.s->xfer->files_done++;
        xfer_message(z.s, "Sent %s", z.file.name);
        return next_file(z, now);
    }
    return XFER_RUNNING; // a repeat; the timeouts resend what is missing
}

int on_zack(Sender &z, const Header &h, DWORD now)
{
    if (z.phase == P_SINIT)
        return next_file(z, now);
    if (z.phase == P_DATA || z.phase == P_WAIT) {
        uint32_t at = header_pos(h);
        if (at > z.acked && at <= z.pos)
            z.acked = at;
        if (z.phase == P_WAIT && z.flow == FLOW_SEGMENT && z.acked == z.pos) {
            // ZCRCW ended the frame: the next segment is a new one
            put_bin_header(z.out, z.esc, make_header(ZDATA, z.pos), z.crc32);
            z.phase = P_DATA;
            return XFER_BUSY;
        }
        if (z.phase == P_WAIT && z.flow == FLOW_WINDOW && z.pos - z.acked < WINDOW) {
            z.phase = P_DATA;
            return XFER_BUSY;
        }
    }
    return XFER_RUNNING;
}

int on_header(Sender &z, const Event &ev, DWORD now)
{
    const Header &h = ev.hdr;
    switch (h.type) {
    case ZRINIT:
        return on_zrinit(z, h, now);
    case ZACK:
        return on_zack(z, h, now);
    case ZCHALLENGE: { // echo the four bytes
        Header a = h;
        a.type = ZACK;
        put_hex_header(z.out, a);
        return flush(z);
    }
    case ZRPOS:
        if (z.phase == P_FILE || z.phase == P_DATA || z.phase == P_WAIT || z.phase == P_EOF)
            return on_zrpos(z, header_pos(h), now);
        return XFER_RUNNING;
    case ZSKIP:
        if (z.phase == P_FILE || z.phase == P_DATA || z.phase == P_WAIT || z.phase == P_EOF) {
            xfer_message(z.s, "Skipped by the receiver: %s", z.file.name);
            if (z.phase != P_FILE && z.s->sink.purge)
                z.s->sink.purge(z.s->sink.ctx);
            z.out.clear();
            return next_file(z, now);
        }
        return XFER_RUNNING;
    case ZCRC:
        if (z.phase == P_FILE)
            return put_file_crc(z, header_pos(h));
        return XFER_RUNNING;
    case ZNAK: // the receiver lost our last header: resend it now
        z.deadline = now;
        return XFER_RUNNING;
    case ZFIN:
        if (z.phase == P_FIN) {
            z.out.push_back('O');
            z.out.push_back('O');
            int rc = flush(z);
            return rc < 0 ? rc : finish(z);
        }
        return XFER_RUNNING;
    case ZABORT:
    case ZFERR:
    case ZCAN:
        xfer_message(z.s, "The receiver stopped the transfer");
        return QRX_XFER_REMOTE_CANCEL;
    default:
        return XFER_RUNNING;
    }
}

// Puts up to TICK_BYTES of file data on the line, ending each subpacket as
// the flow asks; the last one of the file is followed by ZEOF.
int send_data(Sender &z, DWORD now)
{
    XFER *x = z.s->xfer;
    size_t budget = TICK_BYTES;
    if (z.fbuf.size() < BLOCK)
        z.fbuf.resize(BLOCK);
    while (budget > 0 && z.phase == P_DATA) {
        size_t n = std::min<size_t>(BLOCK, z.size - z.pos);
        if (z.flow == FLOW_SEGMENT)
            n = std::min<size_t>(n, z.acked + z.segment - z.pos);
        ssize_t got = n ? pread(z.file.fd, z.fbuf.data(), n, off_t(z.pos)) : 0;
        if (got < 0 || size_t(got) < n) {
            xfer_message(z.s, "Cannot read %s", z.file.name);
            return QRX_XFER_FILE_IO;
        }
        uint32_t next = z.pos + uint32_t(n);
        bool last = next == z.size;
        uint8_t end = ZCRCG;
        if (last) {
            end = ZCRCE;
        } else if (z.flow == FLOW_SEGMENT && next == z.acked + z.segment) {
            end = ZCRCW;
        } else if (z.flow == FLOW_WINDOW && (next / (WINDOW / 4)) != (z.pos / (WINDOW / 4))) {
            end = ZCRCQ;
        }
        put_subpacket(z.out, z.esc, z.fbuf.data(), n, end, z.crc32);
        z.pos = next;
        x->byte_count = long(next);
        x->block_count++;
        budget -= std::min(budget, n ? n : budget);
        if (last) {
            put_bin_header(z.out, z.esc, make_header(ZEOF, z.size), z.crc32);
            wait_answer(z, P_EOF, now, z.t.answer_wait);
            z.tries = 1;
        } else if (end == ZCRCW || (z.flow == FLOW_WINDOW && z.pos - z.acked >= WINDOW)) {
            wait_answer(z, P_WAIT, now, z.t.answer_wait);
            z.tries = 1;
        }
    }
    int rc = flush(z);
    if (rc < 0)
        return rc;
    return z.phase == P_DATA ? XFER_BUSY : XFER_RUNNING;
}

// Nothing came in time: ask again, or give up.
int retry(Sender &z, DWORD now)
{
    bool fin = z.phase == P_FIN;
    int limit = z.phase == P_INIT ? z.t.init_tries : fin ? z.t.fin_tries : z.t.tries;
    if (z.tries >= limit) {
        if (fin) // every file was confirmed by its ZRINIT; only the goodbye is missing
            return finish(z);
        xfer_message(z.s, "No answer from the receiver");
        return QRX_ERR_TIMEOUT;
    }
    z.tries++;
    z.s->xfer->error_count++;
    switch (z.phase) {
    case P_INIT:
        z.deadline = now + z.t.init_interval;
        return put_zrqinit(z);
    case P_SINIT:
        z.deadline = now + z.t.answer_wait;
        return put_zsinit(z);
    case P_FILE:
        z.deadline = now + z.t.answer_wait;
        return put_zfile(z);
    case P_WAIT: { // the ZACK was lost: go again from what was confirmed
        int tries = z.tries;
        int rc = start_data(z, z.acked, now);
        z.tries = tries;
        return rc;
    }
    case P_EOF:
        z.deadline = now + z.t.answer_wait;
        return put_zeof(z);
    case P_FIN:
        z.deadline = now + z.t.fin_wait;
        return put_zfin(z);
    case P_DATA:
        break;
    }
    return XFER_RUNNING;
}

// ---- Engine entry points ----

void *send_create(XferSession *s)
{
    Sender *z = new (std::nothrow) Sender;
    if (!z)
        return nullptr;
    z->s = s;
    decoder_init(z->dec);
    escaper_init(z->esc, s->options.escape_all);
    z->file.fd = -1;
    s->xfer->protocol = QRX_PROTO_ZMODEM;
    s->xfer->sending = 1;
    return z;
}

int send_start(void *state, DWORD now)
{
    Sender &z = *static_cast<Sender *>(state);
    static const char rz[] = "rz\r"; // starts a receiver at a shell prompt
    z.out.insert(z.out.end(), rz, rz + 3);
    wait_answer(z, P_INIT, now, z.t.init_interval);
    z.tries = 1;
    return put_zrqinit(z);
}

int send_feed(void *state, const BYTE *data, size_t n, DWORD now)
{
    Sender &z = *static_cast<Sender *>(state);
    size_t at = 0;
    while (at < n) {
        Event ev;
        at += decode(z.dec, data + at, n - at, ev);
        int rc = XFER_RUNNING;
        if (ev.kind == EV_HEADER)
            rc = on_header(z, ev, now);
        else if (ev.kind == EV_CANCEL) {
            xfer_message(z.s, "Cancelled by the receiver");
            rc = QRX_XFER_REMOTE_CANCEL;
        }
        if (rc < 0 || rc == XFER_DONE)
            return rc;
    }
    return z.phase == P_DATA ? XFER_BUSY : XFER_RUNNING;
}

int send_tick(void *state, DWORD now)
{
    Sender &z = *static_cast<Sender *>(state);
    if (z.phase == P_DATA)
        return send_data(z, now);
    if (!z.out.empty()) {
        int rc = flush(z);
        if (rc < 0)
            return rc;
    }
    if (due(now, z.deadline))
        return retry(z, now);
    return XFER_RUNNING;
}

void send_cancel(void *state)
{
    Sender &z = *static_cast<Sender *>(state);
    if (z.s->sink.purge)
        z.s->sink.purge(z.s->sink.ctx);
    z.out.clear();
    xfer_write(z.s, cancel_sequence, sizeof cancel_sequence);
    close_file(z);
}

void send_destroy(void *state)
{
    Sender *z = static_cast<Sender *>(state);
    close_file(*z);
    delete z;
}

} // namespace

void set_send_timing(void *state, const Timing &t) { static_cast<Sender *>(state)->t = t; }

} // namespace zm

const XferEngine zmodem_send_engine = {
    "ZMODEM send", zm::send_create, zm::send_start, zm::send_feed,
    zm::send_tick, zm::send_cancel, zm::send_destroy,
};
