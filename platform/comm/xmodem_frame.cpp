#include "xmodem_frame.h"

#include <cstdio>
#include <cstring>

namespace xmodem {

namespace {

struct CrcTable {
  uint16_t v[256];
  constexpr CrcTable() : v() {
    for (int i = 0; i < 256; ++i) {
      uint16_t c = static_cast<uint16_t>(i << 8);
      for (int b = 0; b < 8; ++b)
        c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ 0x1021) : static_cast<uint16_t>(c << 1);
      v[i] = c;
    }
  }
};

constexpr CrcTable kCrc;

// Reads digits of `base` from data[*pos], skipping leading blanks. False when
// there is no digit.
bool read_number(const uint8_t* data, size_t n, size_t* pos, unsigned base, uint64_t* out) {
  size_t i = *pos;
  while (i < n && data[i] == ' ') ++i;
  uint64_t v = 0;
  size_t start = i;
  while (i < n && data[i] >= '0' && data[i] < '0' + base) {
    uint64_t next = v * base + (data[i] - '0');
    if (next < v) return false;  // overflow: not a size we can honour
    v = next;
    ++i;
  }
  if (i == start) return false;
  *pos = i;
  *out = v;
  return true;
}

}  // namespace

uint16_t crc16(const uint8_t* data, size_t n, uint16_t crc) {
  for (size_t i = 0; i < n; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ kCrc.v[((crc >> 8) ^ data[i]) & 0xFF]);
  return crc;
}

uint8_t checksum8(const uint8_t* data, size_t n) {
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += data[i];
  return static_cast<uint8_t>(s);
}

size_t build_block(uint8_t* out, uint8_t number, const uint8_t* data, size_t len,
                   bool crc, bool long_block, uint8_t pad) {
  const size_t size = long_block ? LONG_BLOCK : SHORT_BLOCK;
  if (len > size) len = size;
  out[0] = long_block ? STX : SOH;
  out[1] = number;
  out[2] = static_cast<uint8_t>(~number);
  uint8_t* body = out + HEADER_SIZE;
  if (len) std::memcpy(body, data, len);
  std::memset(body + len, pad, size - len);
  size_t n = HEADER_SIZE + size;
  if (crc) {
    uint16_t c = crc16(body, size);
    out[n++] = static_cast<uint8_t>(c >> 8);
    out[n++] = static_cast<uint8_t>(c);
  } else {
    out[n++] = checksum8(body, size);
  }
  return n;
}

size_t frame_length(uint8_t start, bool crc) {
  const size_t check = crc ? 2 : 1;
  if (start == SOH) return HEADER_SIZE + SHORT_BLOCK + check;
  if (start == STX) return HEADER_SIZE + LONG_BLOCK + check;
  return 0;
}

bool frame_valid(const uint8_t* f, size_t n, bool crc) {
  if (n == 0 || n != frame_length(f[0], crc)) return false;
  if (static_cast<uint8_t>(f[1] + f[2]) != 0xFF) return false;
  const uint8_t* body = f + HEADER_SIZE;
  const size_t size = f[0] == STX ? LONG_BLOCK : SHORT_BLOCK;
  if (crc) {
    uint16_t c = crc16(body, size);
    return f[n - 2] == static_cast<uint8_t>(c >> 8) && f[n - 1] == static_cast<uint8_t>(c);
  }
  return f[n - 1] == checksum8(body, size);
}

size_t build_header(uint8_t* out, const Header& h) {
  std::memset(out, 0, LONG_BLOCK);
  if (h.name.empty()) return SHORT_BLOCK;
  if (h.name.size() + 1 >= LONG_BLOCK || h.name.find('\0') != std::string::npos) return 0;
  std::memcpy(out, h.name.data(), h.name.size());
  size_t pos = h.name.size() + 1;
  char fields[64] = "";
  if (h.has_size && h.has_mtime)
    std::snprintf(fields, sizeof fields, "%llu %llo", static_cast<unsigned long long>(h.size),
                  static_cast<unsigned long long>(h.mtime));
  else if (h.has_size)
    std::snprintf(fields, sizeof fields, "%llu", static_cast<unsigned long long>(h.size));
  size_t flen = std::strlen(fields);
  if (pos + flen + 1 > LONG_BLOCK) return 0;
  std::memcpy(out + pos, fields, flen);
  // A header that leaves no NUL at the end of a short block goes as 1K.
  return pos + flen + 1 <= SHORT_BLOCK ? SHORT_BLOCK : LONG_BLOCK;
}

bool parse_header(const uint8_t* data, size_t n, Header* h) {
  *h = Header{};
  const void* nul = std::memchr(data, 0, n);
  if (!nul) return false;
  size_t name_len = static_cast<const uint8_t*>(nul) - data;
  h->name.assign(reinterpret_cast<const char*>(data), name_len);
  if (name_len == 0) return true;
  size_t pos = name_len + 1;
  h->has_size = read_number(data, n, &pos, 10, &h->size);
  if (h->has_size) h->has_mtime = read_number(data, n, &pos, 8, &h->mtime);
  return true;
}

}  // namespace xmodem
