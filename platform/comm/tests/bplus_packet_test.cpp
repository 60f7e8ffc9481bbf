// B+ framing against packets built by hand from the published description,
// and round trips through the decoder with every byte value and damage.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bplus_packet.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes encode(int seq, BYTE type, const Bytes &data, int check, const BpQuoteSet &q) {
    Bytes out(BP_MAX_WIRE);
    size_t n = bp_encode(out.data(), seq, type, data.data(), data.size(), check, &q);
    out.resize(n);
    return out;
}

// Feeds bytes; returns the events seen (the last packet's data in `last`,
// every packet's in `all`).
std::vector<int> decode_all(BpDecoder &d, const Bytes &wire, Bytes *last = nullptr,
                            std::vector<Bytes> *all = nullptr) {
    std::vector<int> events;
    for (BYTE c : wire) {
        int e = bp_decode(&d, c);
        if (e == BP_EV_NONE) continue;
        events.push_back(e);
        if (e != BP_EV_PACKET) continue;
        if (last) last->assign(d.data, d.data + d.length);
        if (all) all->emplace_back(d.data, d.data + d.length);
    }
    return events;
}

BpQuoteSet minimum() {
    BpQuoteSet q;
    bp_quote_minimum(&q);
    return q;
}

TEST(BplusPacket, ChecksumPacketMatchesHandBuiltBytes) {
    // seq '1', type 'N', data "A": the rotating sum over '1' 'N' 'A' ETX is
    // 0x31 -> 0xB0 -> 0xA2 -> 0x48 (carries brought round twice).
    Bytes want = {0x10, 'B', '1', 'N', 'A', 0x03, 0x48};
    EXPECT_EQ(encode(1, 'N', {'A'}, BP_CHECK_SUM, minimum()), want);

    BpDecoder d;
    bp_decoder_init(&d, BP_CHECK_SUM);
    Bytes got;
    EXPECT_EQ(decode_all(d, want, &got), std::vector<int>{BP_EV_PACKET});
    EXPECT_EQ(d.seq, 1);
    EXPECT_EQ(d.type, 'N');
    EXPECT_EQ(got, Bytes{'A'});
}

TEST(BplusPacket, CrcIsCcittWithItsStandardCheckValue) {
    unsigned crc = BP_CRC_INIT;
    for (char c : std::string("123456789")) crc = bp_crc16_add(crc, BYTE(c));
    EXPECT_EQ(crc, 0x29B1u);
}

TEST(BplusPacket, MaskedBytesTravelAsDleAndPrintableForm) {
    // ETX, DLE, 0x91 (XON with the high bit, added to the set) in the data.
    BpQuoteSet q = minimum();
    bp_quote_add(&q, 0x91);
    Bytes wire = encode(0, 'N', {0x03, 0x10, 0x91, 0x20}, BP_CHECK_SUM, q);
    Bytes body(wire.begin() + 4, wire.begin() + 11);
    EXPECT_EQ(body, (Bytes{0x10, 0x43, 0x10, 0x50, 0x10, 0x71, 0x20}));
    EXPECT_FALSE(bp_is_quoted(&q, 0x92));
    EXPECT_FALSE(bp_is_quoted(&q, 0x41));
}

TEST(BplusPacket, ControlSequences) {
    struct Case {
        Bytes wire;
        int event;
        int seq;
    } cases[] = {
        {{0x10, '7'}, BP_EV_ACK, 7},
        {{0x05}, BP_EV_ENQ, -1},
        {{0x15}, BP_EV_NAK, -1},
        {{0x10, ';'}, BP_EV_WAIT, -1},
        {{'x', 0x10, 0x10, '0'}, BP_EV_ACK, 0},  // noise and a doubled DLE
    };
    for (const Case &c : cases) {
        BpDecoder d;
        bp_decoder_init(&d, BP_CHECK_SUM);
        EXPECT_EQ(decode_all(d, c.wire), std::vector<int>{c.event});
        if (c.seq >= 0) {
            EXPECT_EQ(d.seq, c.seq);
        }
    }
}

TEST(BplusPacket, PacketWhoseLeadWasAlreadyRead) {
    Bytes wire = encode(3, '+', {1, 1, 4, 1}, BP_CHECK_SUM, minimum());
    BpDecoder d;
    bp_decoder_init(&d, BP_CHECK_SUM);
    bp_decoder_after_lead(&d);
    Bytes got;
    EXPECT_EQ(decode_all(d, Bytes(wire.begin() + 2, wire.end()), &got),
              std::vector<int>{BP_EV_PACKET});
    EXPECT_EQ(got, (Bytes{1, 1, 4, 1}));
    // Without a packet behind it, the next byte counts as ordinary input.
    bp_decoder_after_lead(&d);
    EXPECT_EQ(decode_all(d, {0x05}), std::vector<int>{BP_EV_ENQ});
}

TEST(BplusPacket, EveryByteValueRoundTripsWithBothChecks) {
    Bytes all(256);
    for (int i = 0; i < 256; i++) all[i] = BYTE(i);
    BpQuoteSet full;
    for (BYTE &b : full.bits) b = 0xFF;
    for (int check : {BP_CHECK_SUM, BP_CHECK_CRC16}) {
        for (const BpQuoteSet &q : {minimum(), full}) {
            Bytes wire = encode(9, 'N', all, check, q);
            // Nothing of the set appears raw after the lead.
            for (size_t i = 2; i < wire.size(); i++)
                if (wire[i] != BP_DLE && wire[i] != BP_ETX) {
                    EXPECT_FALSE(bp_is_quoted(&q, wire[i])) << i;
                }
            BpDecoder d;
            bp_decoder_init(&d, check);
            Bytes got;
            EXPECT_EQ(decode_all(d, wire, &got), std::vector<int>{BP_EV_PACKET});
            EXPECT_EQ(got, all);
        }
    }
}

TEST(BplusPacket, DamageNeverYieldsAWrongPacket) {
    // Random packets, each byte in turn changed: the decoder recovers for
    // the resent copy, and with the CRC never passes other data.
    std::mt19937 rng(5);
    for (int check : {BP_CHECK_SUM, BP_CHECK_CRC16}) {
        for (int round = 0; round < 40; round++) {
            Bytes data(rng() % 40);
            for (BYTE &b : data) b = BYTE(rng());
            Bytes wire = encode(int(rng() % 10), 'N', data, check, minimum());
            for (size_t i = 0; i < wire.size(); i++) {
                Bytes bad = wire;
                bad[i] ^= BYTE(1 << (rng() % 8));
                // Then the resent copies: a damaged end may swallow the first.
                for (int copy = 0; copy < 2; copy++) bad.insert(bad.end(), wire.begin(), wire.end());
                BpDecoder d;
                bp_decoder_init(&d, check);
                Bytes got;
                std::vector<Bytes> packets;
                std::vector<int> ev = decode_all(d, bad, &got, &packets);
                ASSERT_FALSE(ev.empty());
                EXPECT_EQ(ev.back(), BP_EV_PACKET) << "the good copy after damage at " << i;
                EXPECT_EQ(got, data);
                if (check == BP_CHECK_CRC16) {
                    for (const Bytes &p : packets) EXPECT_EQ(p, data) << i;
                }
            }
        }
    }
}

TEST(BplusPacket, OverlongAndMalformedInputIsRefused) {
    Bytes big(BP_MAX_DATA + 1, 'a');
    Bytes out(BP_MAX_WIRE);
    EXPECT_EQ(bp_encode(out.data(), 1, 'N', big.data(), big.size(), BP_CHECK_SUM, nullptr), 0u);
    EXPECT_EQ(bp_encode(out.data(), 10, 'N', big.data(), 1, BP_CHECK_SUM, nullptr), 0u);

    BpDecoder d;
    bp_decoder_init(&d, BP_CHECK_SUM);
    Bytes wire = {0x10, 'B', '1', 'N'};
    wire.insert(wire.end(), BP_MAX_DATA + 10, 'a');
    std::vector<int> ev = decode_all(d, wire);
    EXPECT_EQ(ev, std::vector<int>{BP_EV_BAD});
    // A DLE followed by a byte that is no mask.
    EXPECT_EQ(decode_all(d, {0x10, 'B', '1', 'N', 0x10, 0x21, 0x03, 0}), std::vector<int>{BP_EV_BAD});
}

}  // namespace
