// Block framing shared by the XMODEM and YMODEM engines: checks, block
// layout and the YMODEM header block (block 0). Pure functions, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace xmodem {

// Control bytes (Forsberg, "XMODEM/YMODEM Protocol Reference", 1988).
constexpr uint8_t SOH = 0x01;   // 128-byte block follows
constexpr uint8_t STX = 0x02;   // 1024-byte block follows
constexpr uint8_t EOT = 0x04;
constexpr uint8_t ACK = 0x06;
constexpr uint8_t NAK = 0x15;
constexpr uint8_t CAN = 0x18;
constexpr uint8_t CPMEOF = 0x1A;  // padding of the last block
constexpr uint8_t WANT_CRC = 'C';
constexpr uint8_t WANT_G = 'G';

constexpr size_t SHORT_BLOCK = 128;
constexpr size_t LONG_BLOCK = 1024;
constexpr size_t HEADER_SIZE = 3;    // start byte, number, complement
constexpr size_t MAX_FRAME = HEADER_SIZE + LONG_BLOCK + 2;

// CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection.
uint16_t crc16(const uint8_t* data, size_t n, uint16_t crc = 0);
// The original XMODEM check: the sum of the data bytes modulo 256.
uint8_t checksum8(const uint8_t* data, size_t n);

// Writes start byte, number, complement, data (padded with `pad` up to the
// block size chosen by `len`: 128 when len <= 128, else 1024) and the check.
// `out` holds MAX_FRAME bytes. Returns the frame length.
size_t build_block(uint8_t* out, uint8_t number, const uint8_t* data, size_t len,
                   bool crc, bool long_block, uint8_t pad = CPMEOF);

// Length of the frame that starts with `start`, or 0 when it is no block start.
size_t frame_length(uint8_t start, bool crc);

// Checks a whole frame (as frame_length says): number complement and check.
bool frame_valid(const uint8_t* frame, size_t n, bool crc);

// The YMODEM header block: "name NUL size [mtime [mode]]" in decimal and
// octal, the rest NUL (Forsberg, section 6.1).
struct Header {
  std::string name;        // empty: the end of the batch
  bool has_size = false;
  uint64_t size = 0;
  bool has_mtime = false;
  uint64_t mtime = 0;      // seconds since 1970, UTC
};

// Builds the data of block 0 into `out` (LONG_BLOCK bytes). Returns 128 when
// the header fits a short block, 1024 otherwise, 0 when the name does not fit.
size_t build_header(uint8_t* out, const Header& h);

// Parses the data of block 0. False when no NUL ends the name; fields that
// hold no number are taken as absent (senders differ in what they add).
bool parse_header(const uint8_t* data, size_t n, Header* h);

}  // namespace xmodem
