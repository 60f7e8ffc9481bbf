// ZMODEM headers and subpackets (write-up sections 7.2 and 7.3).
#include "zmodem_frame.h"

#include <cstring>

namespace zm {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// Escape table values.
constexpr uint8_t ESC_NO = 0;
constexpr uint8_t ESC_YES = 1;
constexpr uint8_t ESC_AFTER_AT = 2; // CR after '@'

inline bool is_flow(uint8_t c) { return (c & 0x7f) == XON || (c & 0x7f) == XOFF; }

void put_hex_byte(std::vector<uint8_t> &out, uint8_t b)
{
    out.push_back(uint8_t(hex_digits[b >> 4]));
    out.push_back(uint8_t(hex_digits[b & 15]));
}

int hex_value(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void put_crc(std::vector<uint8_t> &out, Escaper &e, uint32_t crc, bool crc32)
{
    uint8_t c[4];
    if (crc32) { // low byte first (write-up section 7.3.3)
        c[0] = uint8_t(crc);
        c[1] = uint8_t(crc >> 8);
        c[2] = uint8_t(crc >> 16);
        c[3] = uint8_t(crc >> 24);
        put_escaped(out, e, c, 4);
    } else { // high byte first
        c[0] = uint8_t(crc >> 8);
        c[1] = uint8_t(crc);
        put_escaped(out, e, c, 2);
    }
}

} // namespace

Header make_header(uint8_t type, uint32_t pos)
{
    Header h;
    h.type = type;
    h.b[0] = uint8_t(pos);
    h.b[1] = uint8_t(pos >> 8);
    h.b[2] = uint8_t(pos >> 16);
    h.b[3] = uint8_t(pos >> 24);
    return h;
}

Header make_flags(uint8_t type, uint8_t f0, uint8_t f1, uint8_t f2, uint8_t f3)
{
    Header h;
    h.type = type;
    h.b[ZF0] = f0;
    h.b[ZF1] = f1;
    h.b[ZF2] = f2;
    h.b[ZF3] = f3;
    return h;
}

uint32_t header_pos(const Header &h)
{
    return uint32_t(h.b[0]) | uint32_t(h.b[1]) << 8 | uint32_t(h.b[2]) << 16 | uint32_t(h.b[3]) << 24;
}

// ---- Sending ----

void escaper_init(Escaper &e, bool escape_ctl)
{
    for (int i = 0; i < 256; ++i) {
        uint8_t v = ESC_NO;
        if (escape_ctl && (i & 0x60) == 0)
            v = ESC_YES;
        switch (i & 0x7f) {
        case ZDLE:
        case DLE:
        case XON:
        case XOFF:
            v = ESC_YES;
            break;
        case CR:
            if (v == ESC_NO)
                v = ESC_AFTER_AT;
            break;
        default:
            break;
        }
        e.table[i] = v;
    }
    e.last = 0;
}

void put_escaped(std::vector<uint8_t> &out, Escaper &e, const uint8_t *p, size_t n)
{
    // Worst case doubles every byte; one resize keeps the loop free of checks.
    size_t at = out.size();
    out.resize(at + 2 * n);
    uint8_t *o = out.data() + at;
    uint8_t last = e.last;
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = p[i];
        uint8_t v = e.table[c];
        if (v == ESC_YES || (v == ESC_AFTER_AT && (last & 0x7f) == '@')) {
            *o++ = ZDLE;
            *o++ = c ^ 0x40;
        } else {
            *o++ = c;
        }
        last = c;
    }
    e.last = last;
    out.resize(size_t(o - out.data()));
}

void put_hex_header(std::vector<uint8_t> &out, const Header &h)
{
    out.push_back(ZPAD);
    out.push_back(ZPAD);
    out.push_back(ZDLE);
    out.push_back(ZHEX);
    uint8_t raw[5] = {h.type, h.b[0], h.b[1], h.b[2], h.b[3]};
    for (uint8_t b : raw)
        put_hex_byte(out, b);
    uint16_t crc = crc16_update(0, raw, 5);
    put_hex_byte(out, uint8_t(crc >> 8));
    put_hex_byte(out, uint8_t(crc));
    out.push_back(CR);
    out.push_back(LF | 0x80);
    if (h.type != ZFIN && h.type != ZACK)
        out.push_back(XON);
}

void put_bin_header(std::vector<uint8_t> &out, Escaper &e, const Header &h, bool crc32)
{
    out.push_back(ZPAD);
    out.push_back(ZDLE);
    out.push_back(crc32 ? ZBIN32 : ZBIN);
    uint8_t raw[5] = {h.type, h.b[0], h.b[1], h.b[2], h.b[3]};
    put_escaped(out, e, raw, 5);
    uint32_t crc = crc32 ? zm::crc32(raw, 5) : crc16_update(0, raw, 5);
    put_crc(out, e, crc, crc32);
}

void put_subpacket(std::vector<uint8_t> &out, Escaper &e, const uint8_t *p, size_t n,
                   uint8_t end, bool crc32)
{
    put_escaped(out, e, p, n);
    out.push_back(ZDLE);
    out.push_back(end);
    uint32_t crc;
    if (crc32)
        crc = ~crc32_update(crc32_update(0xffffffffu, p, n), &end, 1);
    else
        crc = crc16_update(crc16_update(0, p, n), &end, 1);
    put_crc(out, e, crc, crc32);
    if (end == ZCRCW)
        out.push_back(XON);
}

// ---- Receiving ----

namespace {

enum State {
    S_HUNT,   // waiting for ZPAD
    S_PAD,    // ZPAD seen, waiting for more ZPAD or ZDLE
    S_FORMAT, // ZPAD ZDLE seen, waiting for the format letter
    S_HEX,    // hex digits of a hex header
    S_BIN,    // escaped bytes of a binary header
    S_SUB,    // escaped bytes of a subpacket
    S_SUBCRC, // escaped CRC bytes after a subpacket end
};

// Results of unescaping one byte besides a plain value 0..255.
constexpr int U_MORE = -1;  // byte used (ZDLE or flow control), no value yet
constexpr int U_BAD = -2;   // not a valid escape
constexpr int U_END = -3;   // subpacket end, kept in d.end

int unescape(Decoder &d, uint8_t c)
{
    if (!d.escaped) {
        if (c == ZDLE) {
            d.escaped = true;
            return U_MORE;
        }
        if (is_flow(c)) // flow control from the line, never data (data has them escaped)
            return U_MORE;
        return c;
    }
    if (c == CAN) // part of a cancel: stay escaped, the CAN counter decides
        return U_MORE;
    if (is_flow(c))
        return U_MORE;
    d.escaped = false;
    switch (c) {
    case ZCRCE:
    case ZCRCG:
    case ZCRCQ:
    case ZCRCW:
        d.end = c;
        return U_END;
    case ZRUB0:
        return 0x7f;
    case ZRUB1:
        return 0xff;
    default:
        break;
    }
    if ((c & 0x60) == 0x40)
        return c ^ 0x40;
    return U_BAD;
}

void to_hunt(Decoder &d)
{
    d.state = S_HUNT;
    d.escaped = false;
    d.count = 0;
}

bool finish_header(Decoder &d, Event &ev)
{
    const uint8_t *r = d.raw;
    bool good;
    if (d.format == ZBIN32) {
        uint32_t want = uint32_t(r[5]) | uint32_t(r[6]) << 8 | uint32_t(r[7]) << 16 | uint32_t(r[8]) << 24;
        good = crc32(r, 5) == want;
    } else {
        good = crc16_update(0, r, 5) == (uint16_t(r[5]) << 8 | r[6]);
    }
    to_hunt(d);
    if (!good) {
        ev.kind = EV_BAD_CRC;
        return true;
    }
    d.hdr.type = r[0];
    for (int i = 0; i < 4; ++i)
        d.hdr.b[i] = r[1 + i];
    d.sub_crc32 = d.format == ZBIN32;
    d.hex_tail = d.format == ZHEX ? 2 : 0;
    ev.kind = EV_HEADER;
    ev.hdr = d.hdr;
    ev.format = d.format;
    return true;
}

void finish_subpacket(Decoder &d, Event &ev)
{
    const uint8_t *r = d.raw;
    bool good;
    if (d.sub_crc32) {
        uint32_t want = uint32_t(r[0]) | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 24;
        good = ~crc32_update(crc32_update(0xffffffffu, d.buf.data(), d.len), &d.end, 1) == want;
    } else {
        uint16_t crc = crc16_update(crc16_update(0, d.buf.data(), d.len), &d.end, 1);
        good = crc == (uint16_t(r[0]) << 8 | r[1]);
    }
    if (!good) {
        to_hunt(d);
        d.len = 0;
        ev.kind = EV_BAD_CRC;
        return;
    }
    ev.kind = EV_DATA;
    ev.end = d.end;
    ev.data = d.buf.data();
    ev.len = d.len;
    d.len = 0;
    d.count = 0;
    d.state = (d.end == ZCRCG || d.end == ZCRCQ) ? S_SUB : S_HUNT;
}

// Takes the run of plain bytes at p into the subpacket buffer; returns how
// many it took. Plain means not ZDLE and not flow control.
struct PlainTable {
    bool special[256] = {};
    constexpr PlainTable()
    {
        for (int c : {int(ZDLE), int(XON), int(XOFF), XON | 0x80, XOFF | 0x80})
            special[c] = true;
    }
};
constexpr PlainTable plain_table;

// Whether any of eight bytes is special: ZDLE exactly, XON and XOFF with
// or without parity. The classic test for a zero byte in a word (Hacker's
// Delight, section 6-1) is exact about "any", so a word without specials is
// skipped whole and the byte loop finds the one that stopped the scan.
inline bool word_has_special(uint64_t w)
{
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto zero_byte = [](uint64_t v) { return (v - ones) & ~v & highs; };
    uint64_t low7 = w & 0x7f7f7f7f7f7f7f7full;
    return (zero_byte(w ^ (ones * ZDLE)) | zero_byte(low7 ^ (ones * XON)) |
            zero_byte(low7 ^ (ones * XOFF))) != 0;
}

size_t take_plain(Decoder &d, const uint8_t *p, size_t n)
{
    size_t room = d.buf.size() - d.len;
    size_t lim = n < room ? n : room;
    size_t i = 0;
    for (uint64_t w; i + 8 <= lim; i += 8) {
        std::memcpy(&w, p + i, 8);
        if (word_has_special(w))
            break;
    }
    while (i < lim && !plain_table.special[p[i]])
        ++i;
    std::memcpy(d.buf.data() + d.len, p, i);
    d.len += i;
    return i;
}

} // namespace

void decoder_init(Decoder &d)
{
    d = Decoder{};
    d.buf.resize(MAX_SUBPACKET);
}

void decoder_hunt(Decoder &d)
{
    to_hunt(d);
    d.len = 0;
}

void decoder_expect_data(Decoder &d)
{
    d.state = S_SUB;
    d.escaped = false;
    d.count = 0;
    d.len = 0;
}

size_t decode(Decoder &d, const uint8_t *p, size_t n, Event &ev)
{
    ev = Event{};
    size_t i = 0;
    while (i < n) {
        if (d.hex_tail > 0) { // a subpacket may follow a hex header (lrzsz's ZSINIT)
            uint8_t s = p[i] & 0x7f;
            if (s == CR || s == LF) {
                --d.hex_tail;
                ++i;
                continue;
            }
            d.hex_tail = 0;
        }
        if (d.state == S_SUB && !d.escaped) {
            size_t took = take_plain(d, p + i, n - i);
            i += took;
            if (took)
                d.cans = 0;
            if (i == n)
                break;
            if (d.len == d.buf.size()) {
                to_hunt(d);
                d.len = 0;
                ev.kind = EV_BAD_FRAME;
                return i;
            }
        }
        uint8_t c = p[i++];
        if (c == CAN) {
            if (++d.cans >= 5) {
                d.cans = 0;
                decoder_hunt(d);
                ev.kind = EV_CANCEL;
                return i;
            }
        } else {
            d.cans = 0;
        }
        switch (d.state) {
        case S_HUNT:
            if ((c & 0x7f) == ZPAD)
                d.state = S_PAD;
            break;
        case S_PAD:
            if (c == ZDLE)
                d.state = S_FORMAT;
            else if ((c & 0x7f) != ZPAD)
                d.state = S_HUNT;
            break;
        case S_FORMAT:
            c &= 0x7f; // a 7-bit line may set parity on a hex header
            d.format = c;
            d.count = 0;
            if (c == ZHEX) {
                d.state = S_HEX;
            } else if (c == ZBIN || c == ZBIN32) {
                d.state = S_BIN;
                d.escaped = false;
            } else if (c != ZDLE) {
                // ZDLE ZDLE may be the start of a cancel; anything else is noise
                d.state = S_HUNT;
            }
            break;
        case S_HEX: {
            uint8_t s = c & 0x7f;
            if (s == XON || s == XOFF)
                break;
            int v = hex_value(s);
            if (v < 0) {
                to_hunt(d);
                ev.kind = EV_BAD_FRAME;
                return i;
            }
            if (d.count % 2 == 0)
                d.raw[d.count / 2] = uint8_t(v << 4);
            else
                d.raw[d.count / 2] |= uint8_t(v);
            if (++d.count == 14 && finish_header(d, ev))
                return i;
            break;
        }
        case S_BIN: {
            int v = unescape(d, c);
            if (v == U_MORE)
                break;
            if (v < 0) {
                to_hunt(d);
                ev.kind = EV_BAD_FRAME;
                return i;
            }
            d.raw[d.count++] = uint8_t(v);
            int need = d.format == ZBIN32 ? 9 : 7;
            if (d.count == need && finish_header(d, ev))
                return i;
            break;
        }
        case S_SUB: {
            int v = unescape(d, c);
            if (v == U_MORE)
                break;
            if (v == U_END) {
                d.state = S_SUBCRC;
                d.count = 0;
                break;
            }
            if (v < 0 || d.len == d.buf.size()) {
                to_hunt(d);
                d.len = 0;
                ev.kind = EV_BAD_FRAME;
                return i;
            }
            d.buf[d.len++] = uint8_t(v);
            break;
        }
        case S_SUBCRC: {
            int v = unescape(d, c);
            if (v == U_MORE)
                break;
            if (v < 0) {
                to_hunt(d);
                d.len = 0;
                ev.kind = EV_BAD_FRAME;
                return i;
            }
            d.raw[d.count++] = uint8_t(v);
            if (d.count == (d.sub_crc32 ? 4 : 2)) {
                finish_subpacket(d, ev);
                return i;
            }
            break;
        }
        default:
            to_hunt(d);
            break;
        }
    }
    return i;
}

} // namespace zm
