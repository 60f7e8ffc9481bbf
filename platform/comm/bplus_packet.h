// CompuServe B+ packets: framing, masking of control characters, and the two
// check values. After R. Ranshaw, "The CompuServe B Plus Protocol" (1993):
// a packet is DLE 'B' <seq '0'-'9'> <type> <data> ETX <check>; the check
// covers seq, type, data (unmasked) and ETX; masked bytes travel as DLE and
// a printable form (0x00-0x1F as 0x40-0x5F, 0x80-0x9F as 0x60-0x7F).
#ifndef BPLUS_PACKET_H
#define BPLUS_PACKET_H

#include <cstddef>

#include "qrxengine.h"

constexpr BYTE BP_ETX = 0x03;
constexpr BYTE BP_ENQ = 0x05;
constexpr BYTE BP_DLE = 0x10;
constexpr BYTE BP_XON = 0x11;
constexpr BYTE BP_XOFF = 0x13;
constexpr BYTE BP_NAK = 0x15;
constexpr BYTE BP_LEAD = 'B';  // DLE 'B' opens a packet

constexpr int BP_CHECK_SUM = 0;    // the B protocol's rotating checksum (1 byte)
constexpr int BP_CHECK_CRC16 = 1;  // XMODEM-style CRC-16, high byte first

// Data of one packet: the largest block (B+ block size 8 x 128) and room
// for a T packet's name.
constexpr size_t BP_MAX_DATA = 1024 + 64;
// Worst case on the line: every byte masked, plus the frame.
constexpr size_t BP_MAX_WIRE = 2 * (BP_MAX_DATA + 1) + 16;

// The characters masked on the line: one bit per character of 0x00-0x1F
// (bytes 0-3) and 0x80-0x9F (bytes 4-7), as the '+' packet carries it.
struct BpQuoteSet {
    BYTE bits[8];
};

// ETX ENQ DLE XON XOFF NAK: always masked (the protocol's own controls).
void bp_quote_minimum(BpQuoteSet *q);
BOOL bp_is_quoted(const BpQuoteSet *q, BYTE c);
void bp_quote_add(BpQuoteSet *q, BYTE c);

unsigned bp_checksum_add(unsigned sum, BYTE c);
unsigned bp_crc16_add(unsigned crc, BYTE c);
constexpr unsigned BP_CRC_INIT = 0xFFFF;

// Writes the packet into out (BP_MAX_WIRE bytes): its length, or 0 when the
// data is too long or seq not 0-9.
size_t bp_encode(BYTE *out, int seq, BYTE type, const BYTE *data, size_t n, int check,
                 const BpQuoteSet *quote);

// What the decoder recognised in the byte stream.
enum BpEvent {
    BP_EV_NONE = 0,
    BP_EV_PACKET,  // a whole packet with a good check: seq, type, data, length
    BP_EV_BAD,     // a packet that failed its check or was malformed
    BP_EV_ACK,     // DLE <digit>: seq
    BP_EV_ENQ,
    BP_EV_NAK,
    BP_EV_WAIT,    // DLE ';': the other end is busy, keep waiting
};

struct BpDecoder {
    int state;
    int check;      // BP_CHECK_ of incoming packets
    unsigned sum;   // running check
    unsigned got;   // check bytes received
    int got_count;
    int seq;
    BYTE type;
    BYTE data[BP_MAX_DATA];
    size_t length;
};

void bp_decoder_init(BpDecoder *d, int check);
// Starts as if DLE 'B' had just arrived (the program's preamble reads them
// before the call; the rest of that packet still decodes).
void bp_decoder_after_lead(BpDecoder *d);
// One byte: a BP_EV_ code. For a packet, d->seq, d->type, d->data and
// d->length hold it until the next call.
int bp_decode(BpDecoder *d, BYTE c);

#endif
