// Kermit sender and receiver: Send-Init negotiation, file header, attribute
// packets (exact size '1' and date '#'), data, end of file and of batch
// (Kermit Protocol Manual, chapters 5 to 9).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <array>
#include <ctime>
#include <deque>
#include <new>

#include "kermit_engine.h"
#include "kermit_packet.h"

namespace kermit {
namespace {

constexpr int kWindow = 8;

enum class St { Init, File, Attr, Data, Eof, Break, Done };

// A data packet sent and not yet acknowledged (sliding windows, chapter 9).
struct Slot {
  int seq;
  std::string packet;
  bool acked;
  long bytes;
};

struct Engine {
  XferSession* s;
  bool sender;
  Timing t;
  Reader reader;
  Params mine;
  Agreed agreed;
  int check = 1;       // block check now in force
  int seq = 0;         // sender: the packet waiting for its ACK; receiver: the one expected
  std::string last;    // the packet to send again
  DWORD deadline = 0;
  int tries = 0;
  St st = St::Init;
  // Files.
  XferSendFile file{};
  bool have_file = false;
  int out_fd = -1;
  bool has_size = false;
  long size = 0;
  long moved = 0;
  std::string pending;  // sender: bytes read but not yet packed
  bool eof = false;
  bool refused = false; // a file the receiver turned down
  std::deque<Slot> window;
  int last_seq = 0;      // sender: the newest data packet sent
  int nak_sent_for = -1; // receiver: the lost packet already asked for
  int last_put_seq = -1; // the sequence number of `last`
  // Receiver: data packets that came ahead of a lost one, inside the window,
  // acknowledged and kept until the gap is filled (chapter 9).
  std::array<std::string, 64> held;
  std::array<bool, 64> held_has{};
};

void report_agreement(Engine* e) {
  xfer_message(e->s, "Kermit: block check %d, packets up to %d, window %d%s", e->agreed.check,
               e->agreed.max_data, e->agreed.window, e->agreed.qbin ? ", 8-bit prefix" : "");
}

int put(Engine* e, char type, const std::string& data, DWORD now) {
  Packet p;
  p.seq = e->seq;
  p.type = type;
  p.data = data;
  e->last_put_seq = p.seq;
  // The Send-Init exchange always uses check 1 (section 6.5).
  e->last = build_packet(p, type == 'S' || (type == 'Y' && e->st == St::Init) ? 1 : e->check);
  e->deadline = now + e->t.packet_wait;
  if (xfer_write(e->s, e->last.data(), e->last.size()) < 0) return QRX_ERR_IO;
  return XFER_RUNNING;
}

int resend(Engine* e, DWORD now) {
  e->deadline = now + e->t.packet_wait;
  return xfer_write(e->s, e->last.data(), e->last.size()) < 0 ? QRX_ERR_IO : XFER_RUNNING;
}

void close_files(Engine* e, bool complete) {
  if (e->have_file) {
    xfer_close_send_file(e->s, &e->file);
    e->have_file = false;
  }
  if (e->out_fd >= 0) {
    xfer_close_receive(e->s, e->out_fd, complete);
    e->out_fd = -1;
  }
}

int fail(Engine* e, int code, const char* why, bool tell_peer) {
  xfer_message(e->s, "Kermit: %s", why);
  if (tell_peer) {
    Packet p;
    p.seq = e->seq;
    p.type = 'E';
    p.data = why;
    std::string pk = build_packet(p, e->check);
    xfer_write(e->s, pk.data(), pk.size());
  }
  close_files(e, false);
  e->st = St::Done;
  return code;
}

// ---- Sender ---------------------------------------------------------------

std::string attributes(const Engine* e) {
  std::string a;
  char size[32];
  std::snprintf(size, sizeof size, "%ld", e->file.size);
  a += '1';
  a += static_cast<char>(tochar(static_cast<int>(std::strlen(size))));
  a += size;
  if (e->file.mtime > 0) {
    struct tm tm;
    time_t t = e->file.mtime;
    gmtime_r(&t, &tm);
    char date[32];
    std::strftime(date, sizeof date, "%Y%m%d %H:%M:%S", &tm);
    a += '#';
    a += static_cast<char>(tochar(static_cast<int>(std::strlen(date))));
    a += date;
  }
  return a;
}

size_t data_room(const Engine* e) {
  const int clen = e->check == 3 ? 3 : e->check;
  int room = e->agreed.max_data > MAX_SHORT ? e->agreed.max_data - clen - 6 : e->agreed.max_data - clen - 2;
  return room < 8 ? 8 : static_cast<size_t>(room);
}

int next_file(Engine* e, DWORD now) {
  e->seq = (e->seq + 1) & 63;
  int rc = xfer_next_send_file(e->s, &e->file);
  if (rc < 0) return fail(e, rc, "a file of the list cannot be sent", true);
  if (rc == 0) {
    e->st = St::Break;
    return put(e, 'B', "", now);
  }
  e->have_file = true;
  e->pending.clear();
  e->eof = false;
  e->moved = 0;
  xfer_message(e->s, "Opening file %s", e->s->xfer->file_name);
  e->st = St::File;
  size_t pos = 0;
  const std::string name = e->file.name;
  return put(e, 'F', encode(e->agreed, reinterpret_cast<const uint8_t*>(name.data()), name.size(), &pos, 1000), now);
}

// Sends data packets until the window is full; the end of file once every
// packet of the file is acknowledged.
int fill_window(Engine* e, DWORD now) {
  const size_t room = data_room(e);
  XFER* x = e->s->xfer;
  while (e->window.size() < static_cast<size_t>(e->agreed.window)) {
    // Encoding takes up to 3 characters a byte (and less with repeat
    // counts): read enough that one packet can be filled.
    while (!e->eof && e->pending.size() < room * 2) {
      char buf[16384];
      ssize_t n = ::read(e->file.fd, buf, sizeof buf);
      if (n < 0) return fail(e, QRX_XFER_FILE_IO, "reading the file failed", true);
      if (n == 0) e->eof = true;
      e->pending.append(buf, static_cast<size_t>(n));
    }
    if (e->pending.empty()) break;
    size_t pos = 0;
    Packet p;
    p.seq = e->last_seq = (e->last_seq + 1) & 63;
    p.type = 'D';
    p.data = encode(e->agreed, reinterpret_cast<const uint8_t*>(e->pending.data()), e->pending.size(), &pos, room);
    e->pending.erase(0, pos);
    e->window.push_back(Slot{p.seq, build_packet(p, e->check), false, static_cast<long>(pos)});
    ++x->block_count;
    x->block_length = static_cast<int>(p.data.size());
    if (xfer_write(e->s, e->window.back().packet.data(), e->window.back().packet.size()) < 0)
      return fail(e, QRX_ERR_IO, "the line failed", false);
  }
  e->deadline = now + e->t.packet_wait;
  if (!e->window.empty()) return XFER_RUNNING;
  e->seq = (e->last_seq + 1) & 63;
  e->st = St::Eof;
  return put(e, 'Z', "", now);
}

int start_data(Engine* e, DWORD now) {
  e->last_seq = e->seq;
  e->window.clear();
  e->st = St::Data;
  return fill_window(e, now);
}

Slot* find_slot(Engine* e, int seq) {
  for (Slot& s : e->window)
    if (s.seq == seq) return &s;
  return nullptr;
}

int data_answer(Engine* e, const Packet& p, DWORD now) {
  Slot* slot = find_slot(e, p.seq);
  if (p.type == 'Y' && slot) {
    if (!p.data.empty() && (p.data[0] == 'X' || p.data[0] == 'Z'))
      return fail(e, QRX_XFER_REMOTE_CANCEL, "the receiver stopped the file", false);
    slot->acked = true;
    e->tries = 0;
  } else if (p.type == 'N' && slot) {
    ++e->s->xfer->error_count;
    if (++e->tries > e->t.retries) return fail(e, QRX_XFER_TOO_MANY_ERRORS, "too many errors", true);
    e->deadline = now + e->t.packet_wait;
    return xfer_write(e->s, slot->packet.data(), slot->packet.size()) < 0 ? QRX_ERR_IO : XFER_RUNNING;
  } else if (p.type == 'N' && p.seq == ((e->last_seq + 1) & 63)) {
    for (Slot& s : e->window) s.acked = true;  // a NAK of the next packet acknowledges all before it
  } else {
    return XFER_RUNNING;
  }
  while (!e->window.empty() && e->window.front().acked) {
    e->moved += e->window.front().bytes;
    e->window.pop_front();
  }
  e->s->xfer->byte_count = e->moved;
  return fill_window(e, now);
}

int sender_ack(Engine* e, const Packet& p, DWORD now) {
  XFER* x = e->s->xfer;
  switch (e->st) {
    case St::Init: {
      Params theirs = parse_init(p.data);
      e->agreed = agree(e->mine, theirs);
      e->check = e->agreed.check;
      report_agreement(e);
      return next_file(e, now);
    }
    case St::File:
      if (e->agreed.attributes) {
        e->seq = (e->seq + 1) & 63;
        e->st = St::Attr;
        return put(e, 'A', attributes(e), now);
      }
      return start_data(e, now);
    case St::Attr:
      if (!p.data.empty() && p.data[0] == 'N') {  // the receiver refuses the file
        xfer_message(e->s, "Kermit: the receiver refused %s", e->file.name);
        e->refused = true;
        xfer_close_send_file(e->s, &e->file);
        e->have_file = false;
        return next_file(e, now);
      }
      return start_data(e, now);
    case St::Data:
      break;
    case St::Eof:
      xfer_message(e->s, "Kermit: sent %s", e->file.name);
      xfer_close_send_file(e->s, &e->file);
      e->have_file = false;
      ++x->files_done;
      return next_file(e, now);
    case St::Break:
      e->st = St::Done;
      return e->refused ? QRX_XFER_REMOTE_CANCEL : XFER_DONE;
    case St::Done:
      break;
  }
  return XFER_DONE;
}

int sender_packet(Engine* e, const Packet& p, DWORD now) {
  if (p.type == 'E') return fail(e, QRX_XFER_REMOTE_CANCEL, "the receiver gave up", false);
  if (e->st == St::Data) return data_answer(e, p, now);
  // A NAK of the next packet acknowledges this one (section 7.1).
  if (p.type == 'Y' && p.seq == e->seq) {
    e->tries = 0;
    return sender_ack(e, p, now);
  }
  if (p.type == 'N' && p.seq == ((e->seq + 1) & 63) && e->st != St::Init) {
    e->tries = 0;
    return sender_ack(e, Packet{}, now);
  }
  if (p.type == 'N') {
    ++e->s->xfer->error_count;
    if (++e->tries > e->t.retries) return fail(e, QRX_XFER_TOO_MANY_ERRORS, "too many errors", true);
    return resend(e, now);
  }
  return XFER_RUNNING;
}

// ---- Receiver ---------------------------------------------------------------

int ack(Engine* e, const std::string& data, DWORD now) { return put(e, 'Y', data, now); }

int nak(Engine* e, DWORD now) {
  ++e->s->xfer->error_count;
  if (++e->tries > e->t.retries) return fail(e, QRX_XFER_TOO_MANY_ERRORS, "too many errors", true);
  Packet p;
  p.seq = e->seq;
  p.type = 'N';
  std::string pk = build_packet(p, e->st == St::Init ? 1 : e->check);
  e->deadline = now + e->t.packet_wait;
  return xfer_write(e->s, pk.data(), pk.size()) < 0 ? QRX_ERR_IO : XFER_RUNNING;
}

void take_attributes(Engine* e, const std::string& a) {
  XFER* x = e->s->xfer;
  size_t i = 0;
  while (i + 1 < a.size()) {
    char tag = a[i];
    int len = unchar(static_cast<uint8_t>(a[i + 1]));
    if (len < 0 || i + 2 + static_cast<size_t>(len) > a.size()) break;
    std::string v = a.substr(i + 2, static_cast<size_t>(len));
    if (tag == '1') {
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      if (end && *end == '\0' && n >= 0) {
        e->has_size = true;
        e->size = n;
        x->file_size = n;
      }
    } else if (tag == '#') {
      struct tm tm {};
      // "yyyymmdd hh:mm:ss" or "yymmdd ..." (section 8.3.2); taken as UTC.
      if (strptime(v.c_str(), "%Y%m%d %H:%M:%S", &tm) || strptime(v.c_str(), "%Y%m%d", &tm))
        x->file_time = static_cast<long>(timegm(&tm));
    }
    i += 2 + static_cast<size_t>(len);
  }
}

int ack_seq(Engine* e, int seq) {
  Packet y;
  y.seq = seq;
  y.type = 'Y';
  std::string pk = build_packet(y, e->check);
  return xfer_write(e->s, pk.data(), pk.size()) < 0 ? QRX_ERR_IO : XFER_RUNNING;
}

int write_data(Engine* e, const std::string& field) {
  size_t off = 0;
  while (off < field.size()) {
    ssize_t w = ::write(e->out_fd, field.data() + off, field.size() - off);
    if (w < 0) return fail(e, QRX_XFER_FILE_IO, "writing the file failed", true);
    off += static_cast<size_t>(w);
  }
  XFER* x = e->s->xfer;
  e->moved += static_cast<long>(field.size());
  x->byte_count = e->moved;
  ++x->block_count;
  x->block_length = static_cast<int>(field.size());
  return XFER_RUNNING;
}

// A data packet ahead of the one expected (that one was lost): kept and
// acknowledged when it lies inside the window, so only the lost packet comes
// again; the expected one is asked for once.
int hold_ahead(Engine* e, const Packet& p, DWORD now) {
  const int ahead = (p.seq - e->seq) & 63;
  std::string field;
  if (p.type == 'D' && e->out_fd >= 0 && ahead < e->agreed.window && decode(e->agreed, p.data, &field)) {
    if (!e->held_has[p.seq]) {
      e->held[p.seq] = std::move(field);
      e->held_has[p.seq] = true;
    }
    int rc = ack_seq(e, p.seq);
    if (rc != XFER_RUNNING || e->nak_sent_for == e->seq) return rc;
    e->nak_sent_for = e->seq;
    return nak(e, now);
  }
  if (e->nak_sent_for == e->seq) return XFER_RUNNING;
  e->nak_sent_for = e->seq;
  return nak(e, now);
}

// After the expected packet: the ones held behind it, in order.
int take_held(Engine* e) {
  while (e->held_has[e->seq]) {
    e->held_has[e->seq] = false;
    std::string field = std::move(e->held[e->seq]);
    e->held[e->seq].clear();
    int rc = write_data(e, field);
    if (rc != XFER_RUNNING) return rc;
    e->seq = (e->seq + 1) & 63;
  }
  return XFER_RUNNING;
}

void drop_held(Engine* e) {
  for (int i = 0; i < 64; ++i) {
    e->held_has[i] = false;
    e->held[i].clear();
  }
}

int receiver_packet(Engine* e, const Packet& p, DWORD now) {
  if (p.type == 'E') return fail(e, QRX_XFER_REMOTE_CANCEL, "the sender gave up", false);
  if (e->st != St::Init && p.seq != e->seq) {
    const int behind = (e->seq - p.seq) & 63;
    // Our ACK was lost: the last one again when it is that packet's (it may
    // carry data), else a plain one.
    if (behind == 1 && e->last_put_seq == p.seq) return resend(e, now);
    if (behind <= e->agreed.window) return ack_seq(e, p.seq);  // an older packet of the window again
    return hold_ahead(e, p, now);
  }
  if (p.seq != e->seq) return nak(e, now);
  e->tries = 0;
  XFER* x = e->s->xfer;
  if (p.type == 'S' && e->st == St::Init) {
    Params theirs = parse_init(p.data);
    e->agreed = agree(e->mine, theirs);
    report_agreement(e);
    int rc = ack(e, build_init(e->mine), now);
    e->check = e->agreed.check;
    e->st = St::File;
    e->seq = (e->seq + 1) & 63;
    return rc;
  }
  if (e->st == St::Init) return nak(e, now);
  std::string field;
  if (!decode(e->agreed, p.data, &field)) return nak(e, now);
  int rc = XFER_RUNNING;
  switch (p.type) {
    case 'F':
      if (e->out_fd >= 0) return fail(e, QRX_XFER_PROTOCOL, "a file header inside a file", true);
      rc = xfer_open_receive(e->s, field.c_str(), 0, 0, XFER_FILE_CREATE);
      if (rc < 0) return fail(e, rc, "the file cannot be stored", true);
      e->out_fd = rc;
      e->has_size = false;
      e->moved = 0;
      rc = ack(e, "", now);
      break;
    case 'A':
      take_attributes(e, p.data);
      rc = ack(e, "Y", now);
      break;
    case 'D': {
      if (e->out_fd < 0) return fail(e, QRX_XFER_PROTOCOL, "data before a file header", true);
      rc = write_data(e, field);
      if (rc != XFER_RUNNING) return rc;
      rc = ack(e, "", now);
      if (rc != XFER_RUNNING) return rc;
      e->seq = (e->seq + 1) & 63;
      e->nak_sent_for = -1;
      return take_held(e);
    }
    case 'Z': {
      if (e->out_fd < 0) return fail(e, QRX_XFER_PROTOCOL, "end of file without a file", true);
      drop_held(e);
      const bool discard = !field.empty() && field[0] == 'D';
      if (discard || (e->has_size && e->moved != e->size)) {
        rc = ack(e, "", now);
        return fail(e, QRX_XFER_PROTOCOL, discard ? "the sender discarded the file" : "the file does not have its announced size", false);
      }
      int crc = xfer_close_receive(e->s, e->out_fd, TRUE);
      e->out_fd = -1;
      if (crc < 0) return fail(e, crc, "closing the file failed", true);
      xfer_message(e->s, "Kermit: received %s, %ld bytes", x->file_name, e->moved);
      rc = ack(e, "", now);
      break;
    }
    case 'B':
      ack(e, "", now);
      e->st = St::Done;
      return XFER_DONE;
    default:
      return fail(e, QRX_XFER_PROTOCOL, "unexpected packet", true);
  }
  e->seq = (e->seq + 1) & 63;
  e->nak_sent_for = -1;
  return rc;
}

// ---- Both -------------------------------------------------------------------

int k_feed(void* state, const BYTE* data, size_t n, DWORD now) {
  Engine* e = static_cast<Engine*>(state);
  for (size_t i = 0; i < n; ++i) {
    if (e->st == St::Done) return XFER_DONE;
    Packet p;
    ReadResult r = read_byte(&e->reader, data[i], e->st == St::Init ? 1 : e->check, &p);
    if (r == ReadResult::None) continue;
    int rc;
    if (r == ReadResult::Bad) rc = e->sender ? XFER_RUNNING : nak(e, now);
    else rc = e->sender ? sender_packet(e, p, now) : receiver_packet(e, p, now);
    if (rc != XFER_RUNNING) return rc;
  }
  return XFER_RUNNING;
}

int k_tick(void* state, DWORD now) {
  Engine* e = static_cast<Engine*>(state);
  if (e->st == St::Done) return XFER_DONE;
  if (static_cast<int32_t>(now - e->deadline) < 0) return XFER_RUNNING;
  if (!e->sender && e->st == St::Init) {
    if (++e->tries * e->t.packet_wait > e->t.first_wait) return fail(e, QRX_ERR_TIMEOUT, "no sender", false);
    e->deadline = now + e->t.packet_wait;
    return XFER_RUNNING;
  }
  if (!e->sender) return nak(e, now);
  ++e->s->xfer->error_count;
  if (++e->tries > e->t.retries) return fail(e, QRX_ERR_TIMEOUT, "the receiver stopped answering", true);
  if (e->st == St::Data) {
    for (Slot& s : e->window) {
      if (s.acked) continue;
      e->deadline = now + e->t.packet_wait;
      return xfer_write(e->s, s.packet.data(), s.packet.size()) < 0 ? QRX_ERR_IO : XFER_RUNNING;
    }
  }
  return resend(e, now);
}

void* k_create(XferSession* s, bool sender) {
  Engine* e = new (std::nothrow) Engine();
  if (!e) return nullptr;
  e->s = s;
  e->sender = sender;
  e->mine.maxl = MAX_SHORT;
  e->mine.check = 3;
  e->mine.maxlx = s->options.kermit_classic ? 0 : 4000;
  e->mine.long_packets = !s->options.kermit_classic;
  e->mine.windows = !s->options.kermit_classic;
  e->mine.window = s->options.kermit_classic ? 1 : kWindow;
  e->mine.timeout = static_cast<int>(e->t.packet_wait / 1000);
  return e;
}
void* k_create_send(XferSession* s) { return k_create(s, true); }
void* k_create_receive(XferSession* s) { return k_create(s, false); }

int k_start(void* state, DWORD now) {
  Engine* e = static_cast<Engine*>(state);
  e->s->xfer->sending = e->sender;
  e->s->xfer->protocol = QRX_PROTO_KERMIT;
  if (!e->sender) {
    e->deadline = now + e->t.packet_wait;
    return XFER_RUNNING;
  }
  return put(e, 'S', build_init(e->mine), now);
}

void k_cancel(void* state) {
  Engine* e = static_cast<Engine*>(state);
  fail(e, QRX_XFER_ABORTED, "cancelled", true);
}

void k_destroy(void* state) {
  Engine* e = static_cast<Engine*>(state);
  close_files(e, false);
  delete e;
}

}  // namespace

void set_timing(void* state, const Timing& t) { static_cast<Engine*>(state)->t = t; }

}  // namespace kermit

extern "C" const XferEngine kermit_send_engine = {
    "Kermit send", kermit::k_create_send, kermit::k_start, kermit::k_feed,
    kermit::k_tick, kermit::k_cancel, kermit::k_destroy,
};
extern "C" const XferEngine kermit_receive_engine = {
    "Kermit receive", kermit::k_create_receive, kermit::k_start, kermit::k_feed,
    kermit::k_tick, kermit::k_cancel, kermit::k_destroy,
};
