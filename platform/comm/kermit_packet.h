// Kermit packets: framing, block checks 1-3, the Send-Init parameters and the
// data encoding with control, 8-bit and repeat prefixes (Frank da Cruz,
// "Kermit Protocol Manual", 6th edition, 1986). Pure functions, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kermit {

constexpr uint8_t MARK = 0x01;  // SOH starts every packet
constexpr uint8_t EOL = 0x0D;
constexpr int MAX_SHORT = 94;
constexpr int MAX_LONG = 9024;  // 95 * 95 - 1 - room for the check

inline uint8_t tochar(int x) { return static_cast<uint8_t>(x + 32); }
inline int unchar(uint8_t c) { return static_cast<int>(c) - 32; }
inline uint8_t ctl(uint8_t c) { return static_cast<uint8_t>(c ^ 64); }

// The block check of `type` (1, 2 or 3) over data, as printable characters.
std::string block_check(int type, const uint8_t* data, size_t n);

struct Packet {
  int seq = 0;
  char type = 0;
  std::string data;
};

// The whole packet from MARK to EOL. Long form when the data does not fit
// a short packet.
std::string build_packet(const Packet& p, int check_type);

// Byte-fed packet reader: hunts for MARK, checks length and block check.
struct Reader {
  std::string buf;
  bool in_packet = false;
  size_t want = 0;  // total length once known
};
enum class ReadResult { None, Packet, Bad };
// Takes one byte; on Packet fills *out; Bad: a damaged packet (its sequence
// number in out->seq when readable, else -1).
ReadResult read_byte(Reader* r, uint8_t c, int check_type, Packet* out);

// Negotiated settings (both ends' Send-Init).
struct Params {
  int maxl = 80;          // short packet length limit
  int timeout = 10;       // seconds
  uint8_t eol = EOL;
  uint8_t qctl = '#';
  uint8_t qbin = 'Y';     // 'Y' willing, 'N' no, else the prefix asked for
  int check = 1;
  uint8_t rept = '~';     // ' ' none
  bool long_packets = true;
  bool windows = false;
  bool attributes = true;
  int window = 1;
  int maxlx = 0;          // long packet length, 0 none
};

std::string build_init(const Params& p);
Params parse_init(const std::string& data);

// What both ends agreed (Kermit Protocol Manual, section 6.5).
struct Agreed {
  int check = 1;
  uint8_t qctl = '#';
  uint8_t qbin = 0;   // 0: no 8-bit prefixing
  uint8_t rept = 0;   // 0: no repeat counts
  int max_data = 80;  // longest packet the other end takes
  bool attributes = false;
  int window = 1;     // packets that may wait for their ACK at once
};
Agreed agree(const Params& mine, const Params& theirs);

// Encodes bytes from data[*pos] into at most `room` characters; advances *pos.
std::string encode(const Agreed& a, const uint8_t* data, size_t n, size_t* pos, size_t room);
// Decodes a data field. False for a malformed field (a prefix at the end).
bool decode(const Agreed& a, const std::string& field, std::string* out);

}  // namespace kermit
