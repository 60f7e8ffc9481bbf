// ZMODEM receiver (the write-up's sections 8 and 10): ZRINIT until the
// sender's ZFILE, ZRPOS to say where data starts (the length already on disk
// when resuming), the data written in order and confirmed on ZCRCQ/ZCRCW,
// ZRPOS after any damage, ZRINIT after each ZEOF, ZFIN to end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zmodem_engine.h"
#include "zmodem_frame.h"

namespace zm {
namespace {

enum Phase {
    R_INIT, // ZRINIT sent, waiting for ZFILE (or ZSINIT, ZFIN)
    R_DATA, // file open, data expected at `pos`
    R_OO,   // ZFIN answered, waiting briefly for "OO"
};

// What the subpacket after the last header belongs to.
enum Expect {
    X_NONE,
    X_SINIT,
    X_FILE,
    X_DATA,
    X_COMMAND,
};

constexpr size_t WRITE_CHUNK = 65536;
constexpr size_t MAX_ATTN = 32; // the write-up's limit for the attention string
// A receive buffer size for ZRINIT when the port is held around each write
// (the sender then stops for a ZACK after this many bytes).
constexpr uint16_t HOLD_BUFFER = 16384;

struct Receiver {
    XferSession *s = nullptr;
    Timing t;
    Decoder dec;
    Escaper esc;
    std::vector<uint8_t> out;
    std::vector<uint8_t> wbuf; // received bytes not yet written
    Phase phase = R_INIT;
    Expect expect = X_NONE;
    DWORD deadline = 0;
    int tries = 0;
    Header file_hdr;
    int fd = -1;
    uint32_t pos = 0;  // bytes of the current file received in order
    uint32_t size = 0; // announced length, 0 unknown
    std::vector<uint8_t> attn;
    bool resync = false; // a ZRPOS is out and its ZDATA has not come
    int failed = 0;
    // ZMCRC: the ZFILE subpacket kept while the sender computes its CRC.
    bool crc_wait = false;
    uint32_t crc_local = 0;
    std::vector<uint8_t> crc_file;
};

bool due(DWORD now, DWORD deadline) { return int32_t(now - deadline) >= 0; }

int flush(Receiver &r)
{
    if (r.out.empty())
        return XFER_RUNNING;
    long rc = xfer_write(r.s, r.out.data(), r.out.size());
    r.out.clear();
    return rc < 0 ? int(rc) : XFER_RUNNING;
}

int put_hex(Receiver &r, const Header &h)
{
    put_hex_header(r.out, h);
    return flush(r);
}

int put_zrinit(Receiver &r)
{
    uint8_t flags = CANFDX | CANFC32;
    uint16_t bufsize = 0;
    if (r.s->options.hold_port)
        bufsize = HOLD_BUFFER;
    else
        flags |= CANOVIO;
    Header h = make_flags(ZRINIT, flags);
    h.b[0] = uint8_t(bufsize);
    h.b[1] = uint8_t(bufsize >> 8);
    return put_hex(r, h);
}

// ZRPOS at what we have, after the sender's attention string so that a
// sender busy streaming hears it (write-up section 10.1). Until the sender's
// ZDATA at that position arrives, what is still on the line from before is
// ignored: answering each stale header with another ZRPOS would restart the
// sender again and again while its old data drains (a socket buffer holds
// megabytes, and no purge calls it back). Only a quiet line asks again.
int put_zrpos(Receiver &r, DWORD now)
{
    r.out.insert(r.out.end(), r.attn.begin(), r.attn.end());
    r.expect = X_NONE;
    r.resync = true;
    r.deadline = now + r.t.resync_wait;
    decoder_hunt(r.dec);
    return put_hex(r, make_header(ZRPOS, r.pos));
}

int write_out(Receiver &r)
{
    size_t at = 0;
    while (at < r.wbuf.size()) {
        ssize_t n = write(r.fd, r.wbuf.data() + at, r.wbuf.size() - at);
        if (n < 0) {
            xfer_message(r.s, "Cannot write %s", r.s->xfer->file_name);
            return QRX_XFER_FILE_IO;
        }
        at += size_t(n);
    }
    r.wbuf.clear();
    return XFER_RUNNING;
}

int close_file(Receiver &r, bool complete)
{
    if (r.fd < 0)
        return XFER_RUNNING;
    int rc = complete ? write_out(r) : XFER_RUNNING;
    r.wbuf.clear();
    int c = xfer_close_receive(r.s, r.fd, complete && rc >= 0);
    r.fd = -1;
    if (rc < 0)
        return rc;
    return c < 0 ? c : XFER_RUNNING;
}

int fail_file(Receiver &r, int code)
{
    if (r.failed == 0)
        r.failed = code;
    return code;
}

// Stops the sender and ends the call with `code`.
int abort_with(Receiver &r, int code)
{
    if (r.s->sink.purge)
        r.s->sink.purge(r.s->sink.ctx);
    r.out.clear();
    xfer_write(r.s, cancel_sequence, sizeof cancel_sequence);
    close_file(r, false);
    return code;
}

// What the sender's management option (ZF1 of ZFILE, write-up section
// 11.4) says about a file offered under a name we already hold. Taking it
// never replaces the old file unless this end allows replacing: it is
// stored as the open function stores any file whose name exists.
enum Manage { M_TAKE, M_SKIP, M_ASK_CRC };

Manage manage_existing(uint8_t f1, bool exists, const struct stat &st, long long length,
                       unsigned long long mtime)
{
    if (!exists)
        return (f1 & ZMSKNOLOC) ? M_SKIP : M_TAKE;
    bool newer = mtime > (unsigned long long)st.st_mtime;
    bool longer = length > (long long)st.st_size;
    switch (f1 & ZMMASK) {
    case ZMPROT:
        return M_SKIP;
    case ZMNEW:
        return newer ? M_TAKE : M_SKIP;
    case ZMNEWL:
        return newer || longer ? M_TAKE : M_SKIP;
    case ZMDIFF:
        return length != (long long)st.st_size || mtime != (unsigned long long)st.st_mtime ? M_TAKE
                                                                                           : M_SKIP;
    case ZMCRC:
        return length != (long long)st.st_size ? M_TAKE : M_ASK_CRC;
    default:
        return M_TAKE;
    }
}

// The CRC-32 of a whole local file, as a sender answers ZCRC; false when it
// cannot be read.
bool file_crc(const char *path, uint32_t *out)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<uint8_t> buf(65536);
    uint32_t crc = 0xffffffffu;
    ssize_t got;
    while ((got = read(fd, buf.data(), buf.size())) > 0)
        crc = crc32_update(crc, buf.data(), size_t(got));
    close(fd);
    *out = ~crc;
    return got == 0;
}

int open_file(Receiver &r, const uint8_t *data, size_t n, DWORD now, bool managed = false);

// Applies the management option before the file is opened: ZSKIP, a ZCRC
// request, or on to open_file. Resuming and appending keep their own rules.
int manage_file(Receiver &r, const uint8_t *data, size_t n, DWORD now)
{
    const char *p = reinterpret_cast<const char *>(data);
    size_t name_len = strnlen(p, n);
    uint8_t f1 = r.file_hdr.b[ZF1];
    uint8_t manage = f1 & ZMMASK;
    const XferOptions &o = r.s->options;
    char local[XFER_NAME_SIZE];
    if (name_len == 0 || name_len >= n || o.resume || r.file_hdr.b[ZF0] == ZCRESUM ||
        manage == ZMAPND || (f1 == 0) ||
        !xfer_safe_name(std::string(p, name_len).c_str(), o.keep_paths, local, sizeof local))
        return open_file(r, data, n, now, true);
    long long length = 0;
    unsigned long long mtime = 0;
    std::string info(p + name_len + 1, strnlen(p + name_len + 1, n - name_len - 1));
    sscanf(info.c_str(), "%lld %llo", &length, &mtime);
    struct stat st {};
    bool exists = stat(local, &st) == 0 && S_ISREG(st.st_mode);
    switch (manage_existing(f1, exists, st, length, mtime)) {
    case M_SKIP:
        xfer_message(r.s, "Skipped %s: the sender's file option keeps ours", local);
        return put_hex(r, make_header(ZSKIP));
    case M_ASK_CRC:
        if (!file_crc(local, &r.crc_local))
            return open_file(r, data, n, now, true);
        r.crc_wait = true;
        r.crc_file.assign(data, data + n);
        return put_hex(r, make_header(ZCRC, uint32_t(length)));
    case M_TAKE:
        break;
    }
    return open_file(r, data, n, now, true);
}

// The sender's CRC of the file we asked about: the same file is skipped.
int on_crc(Receiver &r, const Header &h, DWORD now)
{
    if (!r.crc_wait)
        return XFER_RUNNING;
    r.crc_wait = false;
    std::vector<uint8_t> file;
    file.swap(r.crc_file);
    if (header_pos(h) == r.crc_local) {
        xfer_message(r.s, "Skipped %s: the same file is here", reinterpret_cast<const char *>(file.data()));
        return put_hex(r, make_header(ZSKIP));
    }
    return open_file(r, file.data(), file.size(), now, true);
}

// The ZFILE subpacket: name NUL "length mtime mode ..." (decimal, octal, octal).
int open_file(Receiver &r, const uint8_t *data, size_t n, DWORD now, bool managed)
{
    if (!managed)
        return manage_file(r, data, n, now);
    const char *p = reinterpret_cast<const char *>(data);
    size_t name_len = strnlen(p, n);
    if (name_len == 0 || name_len >= n || name_len >= XFER_NAME_SIZE) {
        xfer_message(r.s, "ZFILE without a usable name");
        fail_file(r, QRX_XFER_BAD_NAME);
        return put_hex(r, make_header(ZSKIP));
    }
    std::string name(p, name_len);
    std::string info(p + name_len + 1, strnlen(p + name_len + 1, n - name_len - 1));
    long long length = 0;
    unsigned long long mtime = 0;
    sscanf(info.c_str(), "%lld %llo", &length, &mtime);
    if (length < 0 || length > (long long)UINT32_MAX)
        length = 0;
    const XferOptions &o = r.s->options;
    uint8_t conv = r.file_hdr.b[ZF0];
    uint8_t manage = r.file_hdr.b[ZF1] & ZMMASK;
    bool append = o.resume || conv == ZCRESUM || manage == ZMAPND;
    int fd = xfer_open_receive(r.s, name.c_str(), long(length), time_t(mtime),
                               append ? XFER_FILE_APPEND : XFER_FILE_CREATE);
    XFER *x = r.s->xfer;
    x->file_management = manage;
    x->block_length = int(BLOCK);
    if (fd < 0) {
        fail_file(r, fd);
        return put_hex(r, make_header(ZSKIP));
    }
    r.fd = fd;
    r.size = uint32_t(length);
    long have = append ? x->byte_count : 0;
    if (have < 0 || have > long(UINT32_MAX))
        have = 0;
    if (append && conv == ZCRESUM && r.size > 0 && uint32_t(have) >= r.size) {
        // ZCRESUM: the receiver already holds as much as the sender offers
        xfer_message(r.s, "%s is complete already", name.c_str());
        x->byte_count = have;
        int rc = close_file(r, true); // counts the file as done
        if (rc < 0)
            return rc;
        return put_hex(r, make_header(ZSKIP));
    }
    if (!append && lseek(fd, 0, SEEK_END) > 0) {
        // the open function gave an existing file without append: start it afresh
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
            close_file(r, false);
            fail_file(r, QRX_XFER_FILE_IO);
            return put_hex(r, make_header(ZSKIP));
        }
    }
    r.pos = uint32_t(have);
    x->byte_count = have;
    x->resume = have > 0;
    if (have > 0)
        xfer_message(r.s, "Resuming %s at %ld", name.c_str(), have);
    r.phase = R_DATA;
    r.tries = 1;
    return put_zrpos(r, now);
}

int on_data(Receiver &r, const Event &ev, DWORD now)
{
    XFER *x = r.s->xfer;
    switch (r.expect) {
    case X_SINIT:
        r.expect = X_NONE;
        r.attn.assign(ev.data, ev.data + strnlen(reinterpret_cast<const char *>(ev.data),
                                                 std::min(ev.len, MAX_ATTN)));
        return put_hex(r, make_header(ZACK, 1));
    case X_FILE:
        r.expect = X_NONE;
        if (r.fd >= 0) // a repeated ZFILE: our ZRPOS was lost
            return put_zrpos(r, now);
        return open_file(r, ev.data, ev.len, now);
    case X_COMMAND: // never run what a sender asks: report it as failed
        r.expect = X_NONE;
        return put_hex(r, make_header(ZCOMPL, 1));
    case X_DATA:
        break;
    case X_NONE:
        return XFER_RUNNING;
    }
    if (uint64_t(r.pos) + ev.len > UINT32_MAX)
        return abort_with(r, fail_file(r, QRX_XFER_PROTOCOL));
    r.wbuf.insert(r.wbuf.end(), ev.data, ev.data + ev.len);
    r.pos += uint32_t(ev.len);
    x->byte_count = long(r.pos);
    x->block_count++;
    r.deadline = now + r.t.answer_wait;
    r.tries = 1;
    if (r.wbuf.size() >= WRITE_CHUNK || ev.end == ZCRCW) {
        int rc = write_out(r);
        if (rc < 0)
            return abort_with(r, fail_file(r, rc));
    }
    if (ev.end == ZCRCE || ev.end == ZCRCW)
        r.expect = X_NONE;
    if (ev.end == ZCRCQ || ev.end == ZCRCW)
        return put_hex(r, make_header(ZACK, r.pos));
    return XFER_RUNNING;
}

int on_zeof(Receiver &r, const Header &h, DWORD now)
{
    if (r.phase != R_DATA || r.fd < 0) // a repeat after the file was closed
        return put_zrinit(r);
    if (header_pos(h) != r.pos) { // data is missing: say where we are
        if (r.resync)
            return XFER_RUNNING;
        return put_zrpos(r, now);
    }
    int rc = close_file(r, true);
    if (rc < 0)
        return abort_with(r, fail_file(r, rc));
    xfer_message(r.s, "Received %s", r.s->xfer->file_name);
    r.phase = R_INIT;
    r.deadline = now + r.t.init_interval;
    r.tries = 1;
    return put_zrinit(r);
}

int on_header(Receiver &r, const Event &ev, DWORD now)
{
    const Header &h = ev.hdr;
    r.expect = X_NONE;
    switch (h.type) {
    case ZRQINIT:
        if (r.phase == R_INIT)
            return put_zrinit(r);
        return XFER_RUNNING;
    case ZSINIT:
        if (h.b[ZF0] & TESCCTL)
            escaper_init(r.esc, true);
        r.expect = X_SINIT;
        decoder_expect_data(r.dec);
        return XFER_RUNNING;
    case ZFILE:
        r.file_hdr = h;
        r.crc_wait = false;
        r.expect = X_FILE;
        decoder_expect_data(r.dec);
        return XFER_RUNNING;
    case ZDATA:
        if (r.phase != R_DATA || r.fd < 0)
            return put_zrinit(r); // no file open: the sender must start with ZFILE
        if (header_pos(h) != r.pos) {
            if (r.resync) // old data still draining
                return XFER_RUNNING;
            r.s->xfer->error_count++;
            return put_zrpos(r, now);
        }
        r.resync = false;
        r.expect = X_DATA;
        decoder_expect_data(r.dec);
        r.deadline = now + r.t.answer_wait;
        return XFER_RUNNING;
    case ZEOF:
        return on_zeof(r, h, now);
    case ZFIN: {
        if (r.fd >= 0) // the sender ended inside a file
            fail_file(r, QRX_XFER_PROTOCOL);
        int rc = close_file(r, false);
        if (rc < 0)
            return rc;
        r.phase = R_OO;
        r.deadline = now + r.t.oo_wait;
        return put_hex(r, make_header(ZFIN));
    }
    case ZCRC:
        return on_crc(r, h, now);
    case ZFREECNT: // no quota of ours to report: "unlimited" is 0
        return put_hex(r, make_header(ZACK, 0));
    case ZCOMMAND:
        r.expect = X_COMMAND;
        decoder_expect_data(r.dec);
        return XFER_RUNNING;
    case ZABORT:
    case ZCAN:
        xfer_message(r.s, "The sender stopped the transfer");
        close_file(r, false);
        return QRX_XFER_REMOTE_CANCEL;
    default:
        return XFER_RUNNING;
    }
}

int finish(Receiver &r) { return r.failed < 0 ? r.failed : XFER_DONE; }

int handle(Receiver &r, const Event &ev, DWORD now)
{
    switch (ev.kind) {
    case EV_HEADER:
        return on_header(r, ev, now);
    case EV_DATA:
        return on_data(r, ev, now);
    case EV_BAD_CRC:
    case EV_BAD_FRAME:
        if (r.phase == R_DATA) {
            if (r.resync)
                return XFER_RUNNING;
            r.s->xfer->error_count++;
            return put_zrpos(r, now);
        }
        if (r.expect == X_FILE || r.phase == R_INIT) { // a damaged ZFILE: ask again
            r.expect = X_NONE;
            r.s->xfer->error_count++;
            return put_hex(r, make_header(ZNAK));
        }
        return XFER_RUNNING;
    case EV_CANCEL:
        xfer_message(r.s, "Cancelled by the sender");
        close_file(r, false);
        return QRX_XFER_REMOTE_CANCEL;
    case EV_NONE:
        break;
    }
    return XFER_RUNNING;
}

// ---- Engine entry points ----

void *receive_create(XferSession *s)
{
    Receiver *r = new (std::nothrow) Receiver;
    if (!r)
        return nullptr;
    r->s = s;
    decoder_init(r->dec);
    escaper_init(r->esc, false);
    r->wbuf.reserve(WRITE_CHUNK + MAX_SUBPACKET);
    s->xfer->protocol = QRX_PROTO_ZMODEM;
    s->xfer->sending = 0;
    return r;
}

int receive_start(void *state, DWORD now)
{
    Receiver &r = *static_cast<Receiver *>(state);
    r.phase = R_INIT;
    r.deadline = now + r.t.init_interval;
    r.tries = 1;
    return put_zrinit(r);
}

int receive_feed(void *state, const BYTE *data, size_t n, DWORD now)
{
    Receiver &r = *static_cast<Receiver *>(state);
    if (r.phase == R_OO) // whatever follows our ZFIN ("OO" or nothing) ends the call
        return finish(r);
    if (r.resync) // old data still draining: ask again only once the line is quiet
        r.deadline = now + r.t.resync_wait;
    size_t at = 0;
    while (at < n) {
        Event ev;
        at += decode(r.dec, data + at, n - at, ev);
        int rc = handle(r, ev, now);
        if (rc < 0)
            return rc;
        if (r.phase == R_OO && at < n)
            return finish(r);
    }
    return XFER_RUNNING;
}

int receive_tick(void *state, DWORD now)
{
    Receiver &r = *static_cast<Receiver *>(state);
    if (!due(now, r.deadline))
        return XFER_RUNNING;
    if (r.phase == R_OO)
        return finish(r);
    int limit = r.phase == R_INIT ? r.t.init_tries : r.t.tries;
    if (r.tries >= limit) {
        xfer_message(r.s, "No data from the sender");
        return abort_with(r, QRX_ERR_TIMEOUT);
    }
    r.tries++;
    r.s->xfer->error_count++;
    if (r.phase == R_INIT) {
        r.deadline = now + r.t.init_interval;
        return put_zrinit(r);
    }
    return put_zrpos(r, now);
}

void receive_cancel(void *state)
{
    Receiver &r = *static_cast<Receiver *>(state);
    abort_with(r, QRX_XFER_ABORTED);
}

void receive_destroy(void *state)
{
    Receiver *r = static_cast<Receiver *>(state);
    close_file(*r, false);
    delete r;
}

} // namespace

void set_receive_timing(void *state, const Timing &t) { static_cast<Receiver *>(state)->t = t; }

} // namespace zm

const XferEngine zmodem_receive_engine = {
    "ZMODEM receive", zm::receive_create, zm::receive_start, zm::receive_feed,
    zm::receive_tick, zm::receive_cancel, zm::receive_destroy,
};
