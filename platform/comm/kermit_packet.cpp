#include "kermit_packet.h"

namespace kermit {

namespace {

int check_length(int type) { return type == 2 ? 2 : type == 3 ? 3 : 1; }

uint16_t crc_ccitt(const uint8_t* p, size_t n) {
  // The reflected CCITT CRC of the manual's appendix, four bits at a time.
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned c = p[i];
    unsigned q = (crc ^ c) & 017;
    crc = static_cast<uint16_t>((crc >> 4) ^ (q * 010201));
    q = (crc ^ (c >> 4)) & 017;
    crc = static_cast<uint16_t>((crc >> 4) ^ (q * 010201));
  }
  return crc;
}

bool is_control(uint8_t c) {
  uint8_t low = c & 0x7F;
  return low < 32 || low == 127;
}

}  // namespace

std::string block_check(int type, const uint8_t* data, size_t n) {
  std::string out;
  if (type == 3) {
    uint16_t crc = crc_ccitt(data, n);
    out += static_cast<char>(tochar((crc >> 12) & 017));
    out += static_cast<char>(tochar((crc >> 6) & 077));
    out += static_cast<char>(tochar(crc & 077));
    return out;
  }
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += data[i];
  if (type == 2) {
    s &= 07777;
    out += static_cast<char>(tochar((s >> 6) & 077));
    out += static_cast<char>(tochar(s & 077));
    return out;
  }
  out += static_cast<char>(tochar((s + ((s & 0300) >> 6)) & 077));
  return out;
}

std::string build_packet(const Packet& p, int check_type) {
  const int clen = check_length(check_type);
  std::string body;  // from LEN to the end of the data
  const int short_len = static_cast<int>(p.data.size()) + 2 + clen;
  if (short_len <= MAX_SHORT) {
    body += static_cast<char>(tochar(short_len));
    body += static_cast<char>(tochar(p.seq & 63));
    body += p.type;
  } else {
    const int lenx = static_cast<int>(p.data.size()) + clen;
    body += static_cast<char>(tochar(0));
    body += static_cast<char>(tochar(p.seq & 63));
    body += p.type;
    body += static_cast<char>(tochar(lenx / 95));
    body += static_cast<char>(tochar(lenx % 95));
    body += block_check(1, reinterpret_cast<const uint8_t*>(body.data()), body.size());
  }
  body += p.data;
  std::string out(1, static_cast<char>(MARK));
  out += body;
  out += block_check(check_type, reinterpret_cast<const uint8_t*>(body.data()), body.size());
  out += static_cast<char>(EOL);
  return out;
}

// buf holds LEN onwards. Returns the total of LEN..CHECK once known, 0 when
// more bytes are needed, SIZE_MAX for a bad header.
static size_t packet_size(const std::string& b) {
  if (b.empty()) return 0;
  int len = unchar(static_cast<uint8_t>(b[0]));
  if (len < 0 || len > MAX_SHORT) return SIZE_MAX;
  if (len >= 3) return static_cast<size_t>(len) + 1;
  if (len != 0) return SIZE_MAX;
  if (b.size() < 6) return 0;
  const uint8_t* h = reinterpret_cast<const uint8_t*>(b.data());
  if (block_check(1, h, 5)[0] != b[5]) return SIZE_MAX;
  int lenx = unchar(h[3]) * 95 + unchar(h[4]);
  if (unchar(h[3]) < 0 || unchar(h[3]) > 94 || unchar(h[4]) < 0 || unchar(h[4]) > 94 || lenx > MAX_LONG + 3)
    return SIZE_MAX;
  return 6 + static_cast<size_t>(lenx);
}

ReadResult read_byte(Reader* r, uint8_t c, int check_type, Packet* out) {
  if (c == MARK) {  // a MARK never occurs inside a packet: start again
    r->buf.clear();
    r->in_packet = true;
    r->want = 0;
    return ReadResult::None;
  }
  if (!r->in_packet) return ReadResult::None;
  r->buf += static_cast<char>(c);
  if (!r->want) {
    r->want = packet_size(r->buf);
    if (r->want == SIZE_MAX) {
      r->in_packet = false;
      out->seq = -1;
      return ReadResult::Bad;
    }
    if (!r->want) return ReadResult::None;
  }
  if (r->buf.size() < r->want) return ReadResult::None;
  r->in_packet = false;
  const std::string b = std::move(r->buf);
  r->buf.clear();
  const size_t clen = static_cast<size_t>(check_length(check_type));
  const bool is_long = unchar(static_cast<uint8_t>(b[0])) == 0;
  const size_t head = is_long ? 6 : 3;
  out->seq = unchar(static_cast<uint8_t>(b[1]));
  if (out->seq < 0 || out->seq > 63) out->seq = -1;
  if (b.size() < head + clen) return ReadResult::Bad;
  const size_t body = b.size() - clen;
  if (block_check(check_type, reinterpret_cast<const uint8_t*>(b.data()), body) != b.substr(body))
    return ReadResult::Bad;
  out->type = b[2];
  out->data = b.substr(head, body - head);
  return out->seq < 0 ? ReadResult::Bad : ReadResult::Packet;
}

std::string build_init(const Params& p) {
  std::string s;
  s += static_cast<char>(tochar(p.maxl));
  s += static_cast<char>(tochar(p.timeout));
  s += static_cast<char>(tochar(0));  // no padding
  s += static_cast<char>(ctl(0));
  s += static_cast<char>(tochar(p.eol));
  s += static_cast<char>(p.qctl);
  s += static_cast<char>(p.qbin);
  s += static_cast<char>('0' + p.check);
  s += static_cast<char>(p.rept);
  int capas = (p.long_packets ? 2 : 0) | (p.windows ? 4 : 0) | (p.attributes ? 8 : 0);
  s += static_cast<char>(tochar(capas));
  s += static_cast<char>(tochar(p.window));
  s += static_cast<char>(tochar(p.maxlx / 95));
  s += static_cast<char>(tochar(p.maxlx % 95));
  return s;
}

Params parse_init(const std::string& d) {
  Params p;
  p.long_packets = p.attributes = false;
  auto at = [&](size_t i) { return i < d.size() ? static_cast<uint8_t>(d[i]) : 0; };
  if (d.size() > 0) p.maxl = unchar(at(0));
  if (p.maxl < 10 || p.maxl > MAX_SHORT) p.maxl = 80;
  if (d.size() > 1) p.timeout = unchar(at(1));
  if (d.size() > 4) p.eol = static_cast<uint8_t>(unchar(at(4)));
  if (d.size() > 5 && at(5) > 32 && at(5) < 127) p.qctl = at(5);
  p.qbin = d.size() > 6 ? at(6) : 'N';
  p.check = d.size() > 7 && at(7) >= '1' && at(7) <= '3' ? at(7) - '0' : 1;
  p.rept = d.size() > 8 ? at(8) : ' ';
  // CAPAS: bytes with the low bit set are followed by more (section 6.5.2).
  size_t i = 9;
  int capas = d.size() > i ? unchar(at(i)) : 0;
  while (i < d.size() && (unchar(at(i)) & 1)) ++i;
  ++i;
  p.long_packets = capas & 2;
  p.windows = capas & 4;
  p.attributes = capas & 8;
  p.window = d.size() > i ? unchar(at(i)) : 1;
  if (d.size() > i + 2) p.maxlx = unchar(at(i + 1)) * 95 + unchar(at(i + 2));
  else if (p.long_packets) p.maxlx = 500;  // the manual's default
  return p;
}

static bool prefix_char(uint8_t c) { return (c > 32 && c < 63) || (c > 95 && c < 127); }

Agreed agree(const Params& mine, const Params& theirs) {
  Agreed a;
  a.check = mine.check == theirs.check ? mine.check : 1;
  a.qctl = theirs.qctl;  // each side's QCTL is what it sends; both use '#' in practice
  if (prefix_char(mine.qbin) && (theirs.qbin == 'Y' || theirs.qbin == mine.qbin)) a.qbin = mine.qbin;
  else if (prefix_char(theirs.qbin) && (mine.qbin == 'Y' || mine.qbin == theirs.qbin)) a.qbin = theirs.qbin;
  if (prefix_char(mine.rept) && mine.rept == theirs.rept && mine.rept != a.qbin) a.rept = mine.rept;
  a.max_data = theirs.maxl;
  if (mine.long_packets && theirs.long_packets && theirs.maxlx > MAX_SHORT) {
    int l = theirs.maxlx < mine.maxlx ? theirs.maxlx : mine.maxlx;
    a.max_data = l > MAX_LONG ? MAX_LONG : l;
  }
  a.attributes = mine.attributes && theirs.attributes;
  if (mine.windows && theirs.windows) {
    int w = mine.window < theirs.window ? mine.window : theirs.window;
    a.window = w < 1 ? 1 : w > 31 ? 31 : w;  // at most half the sequence space
  }
  return a;
}

static std::string encode_one(const Agreed& a, uint8_t c) {
  std::string out;
  if (a.qbin && (c & 0x80)) {
    out += static_cast<char>(a.qbin);
    c &= 0x7F;
  }
  if (is_control(c)) {
    out += static_cast<char>(a.qctl);
    out += static_cast<char>(ctl(c));
  } else if (c == a.qctl || (a.qbin && c == a.qbin) || (a.rept && c == a.rept) ||
             ((c & 0x7F) == a.qctl) || (a.qbin && (c & 0x7F) == a.qbin) || (a.rept && (c & 0x7F) == a.rept)) {
    out += static_cast<char>(a.qctl);
    out += static_cast<char>(c);
  } else {
    out += static_cast<char>(c);
  }
  return out;
}

std::string encode(const Agreed& a, const uint8_t* data, size_t n, size_t* pos, size_t room) {
  std::string out;
  while (*pos < n) {
    const uint8_t c = data[*pos];
    size_t run = 1;
    if (a.rept)
      while (*pos + run < n && data[*pos + run] == c && run < 94) ++run;
    std::string one = encode_one(a, c);
    std::string piece;
    if (run >= 3 || (run == 2 && one.size() > 1 && a.rept)) {
      piece = std::string(1, static_cast<char>(a.rept)) + static_cast<char>(tochar(static_cast<int>(run))) + one;
    } else {
      piece = one;
      run = 1;
    }
    if (out.size() + piece.size() > room) break;
    out += piece;
    *pos += run;
  }
  return out;
}

bool decode(const Agreed& a, const std::string& f, std::string* out) {
  size_t i = 0;
  const size_t n = f.size();
  while (i < n) {
    int count = 1;
    uint8_t c = static_cast<uint8_t>(f[i]);
    if (a.rept && c == a.rept) {
      if (i + 2 >= n) return false;
      count = unchar(static_cast<uint8_t>(f[i + 1]));
      if (count < 1 || count > 94) return false;
      i += 2;
      c = static_cast<uint8_t>(f[i]);
    }
    uint8_t high = 0;
    if (a.qbin && c == a.qbin) {
      if (++i >= n) return false;
      high = 0x80;
      c = static_cast<uint8_t>(f[i]);
    }
    if (c == a.qctl) {
      if (++i >= n) return false;
      c = static_cast<uint8_t>(f[i]);
      uint8_t low = c & 0x7F;
      if (low >= 63 && low <= 95) c = ctl(c);  // '?' through '_' are controls
    }
    out->append(static_cast<size_t>(count), static_cast<char>(c | high));
    ++i;
  }
  return true;
}

}  // namespace kermit
