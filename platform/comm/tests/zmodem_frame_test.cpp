// ZMODEM framing: checks, escaping, headers and subpackets, and a decoder
// that never hands out bytes whose CRC did not match.
#include "zmodem_frame.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace zm;

namespace {

std::vector<uint8_t> bytes(const std::string &s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> every_byte_value()
{
    std::vector<uint8_t> v;
    for (int i = 0; i < 256; ++i)
        v.push_back(uint8_t(i));
    // runs that an escaper or a link could get wrong
    for (uint8_t c : {uint8_t(ZDLE), XON, XOFF, uint8_t(0x91), uint8_t(0x93), uint8_t(0xff), uint8_t(0x7f)})
        v.insert(v.end(), 40, c);
    v.push_back('@');
    v.push_back(CR);
    return v;
}

// Decodes all of `in`, collecting every event (subpacket bytes copied).
struct Collected {
    std::vector<Event> events;
    std::vector<std::vector<uint8_t>> data;
};

Collected decode_all(Decoder &d, const std::vector<uint8_t> &in, size_t step = 0)
{
    Collected c;
    size_t at = 0;
    while (at < in.size()) {
        size_t n = step ? std::min(step, in.size() - at) : in.size() - at;
        size_t end = at + n;
        while (at < end) {
            Event ev;
            at += decode(d, in.data() + at, end - at, ev);
            if (ev.kind == EV_NONE)
                continue;
            c.events.push_back(ev);
            c.data.emplace_back(ev.data, ev.data + ev.len);
            // a data header is followed by subpackets, as the engines arrange it
            if (ev.kind == EV_HEADER && ev.hdr.type == ZDATA)
                decoder_expect_data(d);
        }
    }
    return c;
}

uint32_t crc32_bitwise(const std::vector<uint8_t> &v)
{
    uint32_t c = 0xffffffffu;
    for (uint8_t b : v) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xedb88320u : c >> 1;
    }
    return ~c;
}

} // namespace

TEST(ZmodemCrc, CheckValuesAndEveryLength)
{
    auto nine = bytes("123456789");
    EXPECT_EQ(crc16_update(0, nine.data(), nine.size()), 0x31c3); // CRC-16/XMODEM check value
    EXPECT_EQ(crc32(nine.data(), nine.size()), 0xcbf43926u);       // CRC-32 check value
    // the sliced loop against the bitwise definition, across every tail length
    std::mt19937 rng(5);
    for (size_t n = 0; n < 70; ++n) {
        std::vector<uint8_t> v(n);
        for (auto &b : v)
            b = uint8_t(rng());
        EXPECT_EQ(crc32(v.data(), v.size()), crc32_bitwise(v)) << "length " << n;
    }
}

TEST(ZmodemHeader, HexHeadersAsOnTheWire)
{
    // the start lrzsz's sz sends: ZRQINIT with all flags zero
    std::vector<uint8_t> out;
    put_hex_header(out, make_header(ZRQINIT));
    EXPECT_EQ(out, bytes("**\x18" "B00000000000000\r\x8a\x11"));
    // ZACK and ZFIN end without XON; positions go low byte first
    out.clear();
    put_hex_header(out, make_header(ZACK, 0x04030201));
    ASSERT_EQ(out.size(), 20u);
    EXPECT_EQ(std::string(out.begin() + 4, out.begin() + 14), "0301020304");
    EXPECT_EQ(out.back(), 0x8a);
}

TEST(ZmodemHeader, RoundTripInEveryFormat)
{
    Header h = make_flags(ZFILE, ZCRESUM, ZMNEWL, 0x18, 0x11); // flags that need escaping
    for (int format : {ZHEX, ZBIN, ZBIN32}) {
        std::vector<uint8_t> out;
        Escaper e;
        escaper_init(e, false);
        if (format == ZHEX)
            put_hex_header(out, h);
        else
            put_bin_header(out, e, h, format == ZBIN32);
        Decoder d;
        decoder_init(d);
        auto c = decode_all(d, out, 1);
        ASSERT_EQ(c.events.size(), 1u) << format;
        EXPECT_EQ(c.events[0].kind, EV_HEADER);
        EXPECT_EQ(c.events[0].format, format);
        EXPECT_EQ(c.events[0].hdr.type, ZFILE);
        EXPECT_EQ(c.events[0].hdr.b[ZF0], ZCRESUM);
        EXPECT_EQ(c.events[0].hdr.b[ZF3], 0x11);
    }
    // parity set on a hex header (a 7-bit line) still reads
    std::vector<uint8_t> out;
    put_hex_header(out, make_header(ZRPOS, 1234));
    for (auto &b : out)
        if (b != ZDLE)
            b |= 0x80;
    Decoder d;
    decoder_init(d);
    auto c = decode_all(d, out);
    ASSERT_EQ(c.events.size(), 1u);
    EXPECT_EQ(c.events[0].kind, EV_HEADER);
    EXPECT_EQ(header_pos(c.events[0].hdr), 1234u);
}

TEST(ZmodemEscape, WhatGoesOnTheLine)
{
    auto data = every_byte_value();
    for (bool ctl : {false, true}) {
        Escaper e;
        escaper_init(e, ctl);
        std::vector<uint8_t> out;
        put_escaped(out, e, data.data(), data.size());
        for (size_t i = 0; i < out.size(); ++i) {
            uint8_t c = out[i];
            if (c == ZDLE) { // an escape: the next byte is never a raw special
                ++i;
                ASSERT_LT(i, out.size());
                EXPECT_EQ(out[i] & 0x60, 0x40) << "escape of " << int(out[i] ^ 0x40);
                continue;
            }
            uint8_t s = c & 0x7f;
            EXPECT_TRUE(s != XON && s != XOFF && s != DLE) << "raw " << int(c) << " ctl " << ctl;
            if (ctl) {
                EXPECT_NE(c & 0x60, 0) << "raw control " << int(c);
            }
        }
    }
    // CR is escaped only after '@'
    Escaper e;
    escaper_init(e, false);
    std::vector<uint8_t> out;
    auto in = bytes("A\r@\r");
    put_escaped(out, e, in.data(), in.size());
    EXPECT_EQ(out, bytes("A\r@\x18M"));
}

TEST(ZmodemSubpacket, EveryByteValueRoundTripsWithEveryEnd)
{
    auto data = every_byte_value();
    for (bool crc32 : {false, true})
        for (bool ctl : {false, true}) {
            Escaper e;
            escaper_init(e, ctl);
            std::vector<uint8_t> out;
            // two frames: G, Q, W; then an empty G and an E
            put_bin_header(out, e, make_header(ZDATA, 0), crc32);
            const uint8_t ends[] = {ZCRCG, ZCRCQ, ZCRCW, ZCRCG, ZCRCE};
            for (int k = 0; k < 3; ++k)
                put_subpacket(out, e, data.data(), data.size(), ends[k], crc32);
            put_bin_header(out, e, make_header(ZDATA, 3 * data.size()), crc32);
            put_subpacket(out, e, nullptr, 0, ZCRCG, crc32);
            put_subpacket(out, e, data.data(), data.size(), ZCRCE, crc32);
            put_hex_header(out, make_header(ZEOF, 99));
            for (size_t step : {size_t(0), size_t(1), size_t(7)}) {
                Decoder d;
                decoder_init(d);
                auto c = decode_all(d, out, step);
                ASSERT_EQ(c.events.size(), 8u) << crc32 << ctl << step;
                const int at[] = {1, 2, 3, 5, 6};
                for (int k = 0; k < 5; ++k) {
                    EXPECT_EQ(c.events[at[k]].kind, EV_DATA);
                    EXPECT_EQ(c.events[at[k]].end, ends[k]);
                    EXPECT_EQ(c.data[at[k]], k == 3 ? std::vector<uint8_t>{} : data);
                }
                EXPECT_EQ(c.events[4].hdr.type, ZDATA);
                EXPECT_EQ(c.events[7].hdr.type, ZEOF);
            }
        }
}

TEST(ZmodemDecoder, SubpacketAfterHexHeader)
{
    // lrzsz's sz -e sends ZSINIT as a hex header; its CR LF XON are not data
    Escaper e;
    escaper_init(e, true);
    std::vector<uint8_t> in;
    put_hex_header(in, make_flags(ZSINIT, TESCCTL));
    const uint8_t attn[] = {'\r', 0};
    put_subpacket(in, e, attn, 2, ZCRCW, false);
    Decoder d;
    decoder_init(d);
    Event ev;
    size_t used = decode(d, in.data(), in.size(), ev);
    ASSERT_EQ(ev.kind, EV_HEADER);
    decoder_expect_data(d);
    decode(d, in.data() + used, in.size() - used, ev);
    ASSERT_EQ(ev.kind, EV_DATA);
    EXPECT_EQ(std::vector<uint8_t>(ev.data, ev.data + ev.len), std::vector<uint8_t>(attn, attn + 2));
}

TEST(ZmodemDecoder, RubEscapesAndLineFlowControlIgnored)
{
    // ZRUB0/ZRUB1 stand for 0x7f and 0xff; raw XON/XOFF from the line are dropped
    std::vector<uint8_t> body = {'a', ZDLE, ZRUB0, XON, ZDLE, XOFF, ZRUB1, 0x93, 'b', ZDLE, ZCRCW};
    std::vector<uint8_t> payload = {'a', 0x7f, 0xff, 'b'};
    uint16_t crc = crc16_update(crc16_update(0, payload.data(), payload.size()), &ZCRCW, 1);
    body.push_back(uint8_t(crc >> 8));
    body.push_back(uint8_t(crc));
    Decoder d;
    decoder_init(d);
    decoder_expect_data(d);
    auto c = decode_all(d, body);
    ASSERT_EQ(c.events.size(), 1u);
    EXPECT_EQ(c.events[0].kind, EV_DATA);
    EXPECT_EQ(c.data[0], payload);
}

TEST(ZmodemDecoder, CorruptionNeverYieldsData)
{
    // One changed byte anywhere in header or subpacket: the decoder reports a
    // bad frame or CRC, or loses the frame, but never hands out wrong bytes.
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    for (bool crc32 : {false, true}) {
        Escaper e;
        escaper_init(e, false);
        std::vector<uint8_t> frame;
        put_bin_header(frame, e, make_header(ZDATA, 0), crc32);
        put_subpacket(frame, e, data.data(), data.size(), ZCRCW, crc32);
        for (size_t at = 0; at + 1 < frame.size(); ++at)
            for (uint8_t flip : {uint8_t(0x01), uint8_t(0x40), uint8_t(0x80)}) {
                auto bad = frame;
                bad[at] ^= flip;
                Decoder d;
                decoder_init(d);
                auto c = decode_all(d, bad);
                for (size_t k = 0; k < c.events.size(); ++k) {
                    if (c.events[k].kind == EV_DATA) {
                        EXPECT_EQ(c.data[k], data) << "byte " << at << " flip " << int(flip);
                    }
                }
            }
    }
}

TEST(ZmodemDecoder, FiveCanCancelFourDoNot)
{
    Decoder d;
    decoder_init(d);
    auto c = decode_all(d, {CAN, CAN, CAN, CAN, 'x'});
    EXPECT_TRUE(c.events.empty());
    c = decode_all(d, {CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN, BS, BS});
    ASSERT_FALSE(c.events.empty());
    EXPECT_EQ(c.events[0].kind, EV_CANCEL);
    // also in the middle of a subpacket
    decoder_expect_data(d);
    c = decode_all(d, {'a', 'b', CAN, CAN, CAN, CAN, CAN});
    ASSERT_EQ(c.events.size(), 1u);
    EXPECT_EQ(c.events[0].kind, EV_CANCEL);
}

TEST(ZmodemDecoder, OverlongSubpacketIsBadFrame)
{
    std::vector<uint8_t> big(MAX_SUBPACKET + 10, 'z');
    Decoder d;
    decoder_init(d);
    decoder_expect_data(d);
    auto c = decode_all(d, big, 1000);
    ASSERT_EQ(c.events.size(), 1u);
    EXPECT_EQ(c.events[0].kind, EV_BAD_FRAME);
    // and a hex header right after is still found
    std::vector<uint8_t> h;
    put_hex_header(h, make_header(ZRINIT));
    c = decode_all(d, h);
    ASSERT_EQ(c.events.size(), 1u);
    EXPECT_EQ(c.events[0].hdr.type, ZRINIT);
}
