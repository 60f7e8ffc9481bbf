// B+ framing. The packet layout, masking and check values follow Ranshaw's
// description of the protocol (sections C.1-C.3).
#include "bplus_packet.h"

#include <cstring>
#include <initializer_list>

namespace {

enum DecoderState {
    kIdle,
    kAfterDle,
    kSeq,
    kType,
    kBody,
    kBodyDle,
    kCheck,
    kCheckDle,
};

// Masked form of a control byte: DLE then a printable character.
BYTE mask_of(BYTE c) { return c < 0x20 ? BYTE(c + 0x40) : BYTE(c - 0x80 + 0x60); }

// The byte a masked character stands for, or -1 when it is not a mask.
int unmask(BYTE c) {
    if (c >= 0x40 && c <= 0x5F) return c - 0x40;
    if (c >= 0x60 && c <= 0x7F) return c - 0x60 + 0x80;
    return -1;
}

unsigned check_add(int check, unsigned sum, BYTE c) {
    return check == BP_CHECK_CRC16 ? bp_crc16_add(sum, c) : bp_checksum_add(sum, c);
}

unsigned check_init(int check) { return check == BP_CHECK_CRC16 ? BP_CRC_INIT : 0; }

int check_length(int check) { return check == BP_CHECK_CRC16 ? 2 : 1; }

void put(BYTE *out, size_t *at, BYTE c, const BpQuoteSet *quote) {
    if (bp_is_quoted(quote, c)) {
        out[(*at)++] = BP_DLE;
        out[(*at)++] = mask_of(c);
    } else {
        out[(*at)++] = c;
    }
}

int finish_packet(BpDecoder *d) {
    unsigned want = d->sum & (d->check == BP_CHECK_CRC16 ? 0xFFFF : 0xFF);
    d->state = kIdle;
    return d->got == want ? BP_EV_PACKET : BP_EV_BAD;
}

int take_check_byte(BpDecoder *d, BYTE c) {
    d->got = (d->got << 8) | c;
    if (++d->got_count < check_length(d->check)) {
        d->state = kCheck;
        return BP_EV_NONE;
    }
    return finish_packet(d);
}

int body_byte(BpDecoder *d, BYTE c) {
    if (d->length >= BP_MAX_DATA) {
        d->state = kIdle;
        return BP_EV_BAD;
    }
    d->data[d->length++] = c;
    d->sum = check_add(d->check, d->sum, c);
    d->state = kBody;
    return BP_EV_NONE;
}

// Bytes outside a packet: the control sequences of section D.
int idle_byte(BpDecoder *d, BYTE c) {
    switch (c) {
    case BP_DLE:
        d->state = kAfterDle;
        return BP_EV_NONE;
    case BP_ENQ:
        return BP_EV_ENQ;
    case BP_NAK:
        return BP_EV_NAK;
    default:
        return BP_EV_NONE;
    }
}

int after_dle(BpDecoder *d, BYTE c) {
    d->state = kIdle;
    if (c == BP_LEAD) {
        bp_decoder_after_lead(d);
        return BP_EV_NONE;
    }
    if (c >= '0' && c <= '9') {
        d->seq = c - '0';
        return BP_EV_ACK;
    }
    if (c == ';') return BP_EV_WAIT;
    return idle_byte(d, c);
}

// A broken packet: reported, and the byte that broke it read again as the
// start of what follows (a DLE may open the next packet).
int bad_then_idle(BpDecoder *d, BYTE c) {
    d->state = kIdle;
    if (c == BP_DLE) d->state = kAfterDle;
    return BP_EV_BAD;
}

}  // namespace

void bp_quote_minimum(BpQuoteSet *q) {
    std::memset(q->bits, 0, sizeof q->bits);
    for (BYTE c : {BP_ETX, BP_ENQ, BP_DLE, BP_XON, BP_XOFF, BP_NAK}) bp_quote_add(q, c);
}

static int quote_index(BYTE c) {
    if (c < 0x20) return c;
    if (c >= 0x80 && c < 0xA0) return c - 0x80 + 32;
    return -1;
}

BOOL bp_is_quoted(const BpQuoteSet *q, BYTE c) {
    int i = quote_index(c);
    return i >= 0 && (q->bits[i / 8] & (0x80 >> (i % 8))) != 0;
}

void bp_quote_add(BpQuoteSet *q, BYTE c) {
    int i = quote_index(c);
    if (i >= 0) q->bits[i / 8] |= BYTE(0x80 >> (i % 8));
}

// Section C.3.a: shift left with the carry brought round, then add with the
// carry brought round.
unsigned bp_checksum_add(unsigned sum, BYTE c) {
    sum <<= 1;
    if (sum > 0xFF) sum = (sum & 0xFF) + 1;
    sum += c;
    if (sum > 0xFF) sum = (sum & 0xFF) + 1;
    return sum;
}

// CCITT polynomial 0x1021, most significant bit first (as XMODEM's).
unsigned bp_crc16_add(unsigned crc, BYTE c) {
    crc ^= unsigned(c) << 8;
    for (int i = 0; i < 8; i++) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    return crc & 0xFFFF;
}

size_t bp_encode(BYTE *out, int seq, BYTE type, const BYTE *data, size_t n, int check,
                 const BpQuoteSet *quote) {
    if (n > BP_MAX_DATA || seq < 0 || seq > 9) return 0;
    BpQuoteSet least;
    if (!quote) {
        bp_quote_minimum(&least);
        quote = &least;
    }
    size_t at = 0;
    out[at++] = BP_DLE;
    out[at++] = BP_LEAD;
    BYTE s = BYTE('0' + seq);
    out[at++] = s;
    out[at++] = type;
    unsigned sum = check_add(check, check_init(check), s);
    sum = check_add(check, sum, type);
    for (size_t i = 0; i < n; i++) {
        put(out, &at, data[i], quote);
        sum = check_add(check, sum, data[i]);
    }
    out[at++] = BP_ETX;
    sum = check_add(check, sum, BP_ETX);
    if (check == BP_CHECK_CRC16) put(out, &at, BYTE(sum >> 8), quote);
    put(out, &at, BYTE(sum), quote);
    return at;
}

void bp_decoder_init(BpDecoder *d, int check) {
    std::memset(d, 0, sizeof *d);
    d->state = kIdle;
    d->check = check;
}

void bp_decoder_after_lead(BpDecoder *d) {
    d->state = kSeq;
    d->length = 0;
    d->got = 0;
    d->got_count = 0;
}

int bp_decode(BpDecoder *d, BYTE c) {
    switch (d->state) {
    case kIdle:
        return idle_byte(d, c);
    case kAfterDle:
        return after_dle(d, c);
    case kSeq:
        if (c < '0' || c > '9') {
            // Not a packet after all (a lead eaten by the preamble that
            // was not one): read the byte as ordinary input.
            d->state = kIdle;
            return idle_byte(d, c);
        }
        d->seq = c - '0';
        d->sum = check_add(d->check, check_init(d->check), c);
        d->state = kType;
        return BP_EV_NONE;
    case kType:
        if (c == BP_DLE || c == BP_ENQ || c == BP_ETX) return bad_then_idle(d, c);
        d->type = c;
        d->sum = check_add(d->check, d->sum, c);
        d->state = kBody;
        return BP_EV_NONE;
    case kBody:
        if (c == BP_ETX) {
            d->sum = check_add(d->check, d->sum, c);
            d->state = kCheck;
            return BP_EV_NONE;
        }
        if (c == BP_DLE) {
            d->state = kBodyDle;
            return BP_EV_NONE;
        }
        if (c == BP_ENQ) {
            // The sender gave up on this packet and asks where we are.
            d->state = kIdle;
            return BP_EV_ENQ;
        }
        return body_byte(d, c);
    case kBodyDle: {
        int v = unmask(c);
        if (v < 0) return bad_then_idle(d, c);
        return body_byte(d, BYTE(v));
    }
    case kCheck:
        if (c == BP_DLE) {
            d->state = kCheckDle;
            return BP_EV_NONE;
        }
        return take_check_byte(d, c);
    case kCheckDle: {
        int v = unmask(c);
        if (v < 0) return bad_then_idle(d, c);
        return take_check_byte(d, BYTE(v));
    }
    default:
        d->state = kIdle;
        return BP_EV_NONE;
    }
}
