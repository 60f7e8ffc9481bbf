// XMODEM/YMODEM receiver. It follows what the sender does: 128- or 1024-byte
// blocks, checksum or CRC as negotiated, block 0 for a YMODEM batch.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "xmodem_engine.h"
#include "xmodem_frame.h"

namespace xmodem {
namespace {

enum class Rx {
  Await,   // waiting for a block start, EOT or CAN
  Block,   // collecting a block
  Purge,   // dropping a damaged block until the line is quiet
};

constexpr int kCancelBytes = 8;

struct Receiver {
  XferSession* s;
  Timing t;
  bool crc = true;
  bool g = false;
  Rx state = Rx::Await;
  DWORD deadline = 0;
  int tries = 0;           // start characters or NAKs without an answer
  int errors_in_row = 0;
  bool started = false;    // a block or EOT arrived: the check is settled
  bool ymodem = false;
  bool header_next = true; // the next block may be block 0
  uint8_t expected = 1;
  bool eot_once = false;
  int cans = 0;
  uint8_t frame[MAX_FRAME];
  size_t have = 0, need = 0;
  int fd = -1;
  bool has_size = false;
  uint64_t size = 0, written = 0;
  bool done = false;
};

long put(Receiver* r, uint8_t c) { return xfer_write(r->s, &c, 1); }

uint8_t start_char(const Receiver* r) {
  if (r->g) return WANT_G;
  return r->crc ? WANT_CRC : NAK;
}

int fail(Receiver* r, int code, const char* why) {
  xfer_message(r->s, "XMODEM: %s", why);
  if (r->fd >= 0) {
    xfer_close_receive(r->s, r->fd, FALSE);
    r->fd = -1;
  }
  return code;
}

int cancel_and_fail(Receiver* r, int code, const char* why) {
  uint8_t cans[kCancelBytes];
  std::memset(cans, CAN, sizeof cans);
  xfer_write(r->s, cans, sizeof cans);
  return fail(r, code, why);
}

int ask(Receiver* r, uint8_t c, DWORD now) {
  r->state = Rx::Await;
  r->deadline = now + (r->started ? r->t.block_wait : r->t.start_interval);
  return put(r, c) < 0 ? fail(r, QRX_ERR_IO, "the line failed") : XFER_RUNNING;
}

// XMODEM: the file is the one the caller named, which may be a full path
// (the sender's names of a batch go through xfer_open_receive's safe naming).
int open_given(XferSession* s) {
  const char* name = s->files ? s->files : "";
  if (name[0] != '/') return xfer_open_receive(s, name, 0, 0, XFER_FILE_CREATE);
  XFER* x = s->xfer;
  x->file_size = 0;
  x->file_time = 0;
  x->byte_count = 0;
  x->block_count = 0;
  x->resume = 0;
  std::snprintf(x->file_name, sizeof x->file_name, "%s", name);
  XFER_FILE_OPEN_FUNCTION open_fn = s->file_open ? s->file_open : _DEFAULTXFERFILEOPENFUNCTION;
  int fd = open_fn(x, name, s->options.replace ? XFER_FILE_REPLACE : XFER_FILE_CREATE);
  if (fd < 0) return fd == QRX_XFER_BAD_NAME ? fd : QRX_XFER_FILE_OPEN;
  xfer_message(s, "Opening file %s", x->file_name);
  return fd;
}

int open_file(Receiver* r, const char* name, long size, time_t mtime) {
  int fd = name ? xfer_open_receive(r->s, name, size, mtime, XFER_FILE_CREATE) : open_given(r->s);
  if (fd < 0) return cancel_and_fail(r, fd, "the file cannot be opened");
  r->fd = fd;
  r->written = 0;
  xfer_message(r->s, "xmodem: receiving %s", r->s->xfer->file_name);
  return XFER_RUNNING;
}

int store(Receiver* r, const uint8_t* data, size_t n) {
  if (r->has_size) {
    uint64_t left = r->size > r->written ? r->size - r->written : 0;
    if (n > left) n = static_cast<size_t>(left);  // YMODEM: the padding is not the file's
  }
  size_t off = 0;
  while (off < n) {
    ssize_t w = ::write(r->fd, data + off, n - off);
    if (w < 0) return cancel_and_fail(r, QRX_XFER_FILE_IO, "writing the file failed");
    off += static_cast<size_t>(w);
  }
  r->written += n;
  r->s->xfer->byte_count = static_cast<long>(r->written);
  return XFER_RUNNING;
}

// Block 0 of a batch: a new file, or the empty name that ends the batch.
int take_header(Receiver* r, const uint8_t* data, size_t n, DWORD now) {
  Header h;
  if (!parse_header(data, n, &h)) return cancel_and_fail(r, QRX_XFER_PROTOCOL, "malformed header block");
  r->ymodem = true;
  r->s->xfer->protocol = r->g ? QRX_PROTO_YMODEM_G : QRX_PROTO_YMODEM;
  if (h.name.empty()) {
    put(r, ACK);
    xfer_message(r->s, "XMODEM: end of batch");
    r->done = true;
    return XFER_DONE;
  }
  if (h.has_size && h.size > static_cast<uint64_t>(0x7FFFFFFF))
    return cancel_and_fail(r, QRX_XFER_PROTOCOL, "announced size too large");
  r->has_size = h.has_size;
  r->size = h.size;
  int rc = open_file(r, h.name.c_str(), h.has_size ? static_cast<long>(h.size) : 0,
                     h.has_mtime ? static_cast<time_t>(h.mtime) : 0);
  if (rc < 0) return rc;
  r->header_next = false;
  r->expected = 1;
  // In YMODEM-G block 0 goes unanswered; the next 'G' starts the data.
  if (!r->g && put(r, ACK) < 0) return fail(r, QRX_ERR_IO, "the line failed");
  return ask(r, start_char(r), now);
}

int take_data(Receiver* r, uint8_t number, const uint8_t* data, size_t n, DWORD now) {
  XFER* x = r->s->xfer;
  if (number == r->expected) {
    if (r->fd < 0) {  // plain XMODEM: the file is the one the caller named
      int rc = open_file(r, nullptr, 0, 0);
      if (rc < 0) return rc;
    }
    r->header_next = false;
    int rc = store(r, data, n);
    if (rc < 0) return rc;
    ++r->expected;
    ++x->block_count;
    x->block_length = static_cast<int>(n);
    if (n == LONG_BLOCK && x->protocol == QRX_PROTO_XMODEM) x->protocol = QRX_PROTO_XMODEM_1K;
  } else if (number != static_cast<uint8_t>(r->expected - 1)) {
    return cancel_and_fail(r, QRX_XFER_PROTOCOL, "block out of sequence");
  }
  // A repeat of the last block: our ACK was lost; ACK it again.
  if (r->g) {
    r->state = Rx::Await;
    r->deadline = now + r->t.block_wait;
    return XFER_RUNNING;
  }
  return ask(r, ACK, now);
}

int damaged(Receiver* r, const char* why, DWORD now) {
  ++r->s->xfer->error_count;
  if (r->g) return cancel_and_fail(r, QRX_XFER_PROTOCOL, why);  // streaming cannot repeat
  if (++r->errors_in_row > r->t.retries) return cancel_and_fail(r, QRX_XFER_TOO_MANY_ERRORS, why);
  xfer_message(r->s, "XMODEM: %s", why);
  r->state = Rx::Purge;
  r->deadline = now + r->t.purge_quiet;
  return XFER_RUNNING;
}

int take_frame(Receiver* r, DWORD now) {
  if (!frame_valid(r->frame, r->have, r->crc)) return damaged(r, "damaged block", now);
  r->errors_in_row = 0;
  r->eot_once = false;
  const uint8_t number = r->frame[1];
  const uint8_t* data = r->frame + HEADER_SIZE;
  const size_t n = r->frame[0] == STX ? LONG_BLOCK : SHORT_BLOCK;
  if (number == 0 && r->header_next && r->crc) return take_header(r, data, n, now);
  if (number == 0 && r->ymodem && r->expected == 1 && r->written == 0 && !r->g) {
    if (put(r, ACK) < 0) return fail(r, QRX_ERR_IO, "the line failed");  // block 0 again
    return ask(r, start_char(r), now);
  }
  return take_data(r, number, data, n, now);
}

// The end of a file. The first EOT is answered with NAK and only a second one
// ends the file, so that a damaged block start is never taken for the end
// (Forsberg, section 7.4).
int take_eot(Receiver* r, DWORD now) {
  r->started = true;
  if (!r->eot_once) {
    r->eot_once = true;
    return ask(r, NAK, now);
  }
  r->eot_once = false;
  if (put(r, ACK) < 0) return fail(r, QRX_ERR_IO, "the line failed");
  if (r->fd < 0 && !r->ymodem) {  // an empty XMODEM file
    int rc = open_file(r, nullptr, 0, 0);
    if (rc < 0) return rc;
  }
  if (r->fd >= 0) {
    if (r->has_size && r->written < r->size) return fail(r, QRX_XFER_PROTOCOL, "the file ended before its announced size");
    int rc = xfer_close_receive(r->s, r->fd, TRUE);
    r->fd = -1;
    if (rc < 0) return fail(r, rc, "closing the file failed");
    xfer_message(r->s, "XMODEM: received %s, %ld bytes", r->s->xfer->file_name, r->s->xfer->byte_count);
  }
  if (!r->ymodem) {
    r->done = true;
    return XFER_DONE;
  }
  // The next header block, or the empty one that ends the batch.
  r->header_next = true;
  r->has_size = false;
  r->expected = 1;
  r->tries = 0;
  return ask(r, start_char(r), now);
}

int take_await(Receiver* r, uint8_t c, DWORD now) {
  if (c == CAN) {
    if (++r->cans >= 2) return fail(r, QRX_XFER_REMOTE_CANCEL, "cancelled by the sender");
    return XFER_RUNNING;
  }
  r->cans = 0;
  if (c == EOT) return take_eot(r, now);
  size_t len = frame_length(c, r->crc);
  if (!len) return XFER_RUNNING;  // noise between blocks
  r->started = true;
  r->tries = 0;
  r->frame[0] = c;
  r->have = 1;
  r->need = len;
  r->state = Rx::Block;
  r->deadline = now + r->t.char_wait;
  return XFER_RUNNING;
}

int rx_feed(void* state, const BYTE* data, size_t n, DWORD now) {
  Receiver* r = static_cast<Receiver*>(state);
  for (size_t i = 0; i < n; ++i) {
    if (r->done) return XFER_DONE;
    int rc = XFER_RUNNING;
    switch (r->state) {
      case Rx::Await:
        rc = take_await(r, data[i], now);
        break;
      case Rx::Block: {
        size_t take = r->need - r->have;
        if (take > n - i) take = n - i;
        std::memcpy(r->frame + r->have, data + i, take);
        r->have += take;
        i += take - 1;
        r->deadline = now + r->t.char_wait;
        if (r->have == r->need) rc = take_frame(r, now);
        break;
      }
      case Rx::Purge:
        r->deadline = now + r->t.purge_quiet;
        break;
    }
    if (rc != XFER_RUNNING) return rc;
  }
  return r->done ? XFER_DONE : XFER_RUNNING;
}

int rx_tick(void* state, DWORD now) {
  Receiver* r = static_cast<Receiver*>(state);
  if (r->done) return XFER_DONE;
  if (static_cast<int32_t>(now - r->deadline) < 0) return XFER_RUNNING;
  switch (r->state) {
    case Rx::Purge:
      return ask(r, NAK, now);
    case Rx::Block:
      return damaged(r, "block cut short", now);
    case Rx::Await:
      break;
  }
  ++r->tries;
  if (!r->started) {
    if (r->tries >= r->t.start_tries) return cancel_and_fail(r, QRX_ERR_TIMEOUT, "no sender");
    // Senders that know only the checksum ignore 'C' (Forsberg, section 7.1).
    if (r->crc && !r->g && !r->s->options.ymodem && r->tries >= r->t.crc_tries) r->crc = false;
    return ask(r, start_char(r), now);
  }
  ++r->s->xfer->error_count;
  if (r->tries > r->t.retries) return cancel_and_fail(r, QRX_ERR_TIMEOUT, "the sender stopped");
  if (r->g) return cancel_and_fail(r, QRX_ERR_TIMEOUT, "the sender stopped");
  return ask(r, r->header_next && r->ymodem ? start_char(r) : NAK, now);
}

void* rx_create(XferSession* s) {
  Receiver* r = new (std::nothrow) Receiver();
  if (!r) return nullptr;
  r->s = s;
  r->g = s->options.xmodem_g || s->options.ymodem_g;
  r->crc = r->g || !s->options.checksum;
  return r;
}

int rx_start(void* state, DWORD now) {
  Receiver* r = static_cast<Receiver*>(state);
  r->s->xfer->sending = 0;
  return ask(r, start_char(r), now);
}

void rx_cancel(void* state) {
  Receiver* r = static_cast<Receiver*>(state);
  cancel_and_fail(r, QRX_XFER_ABORTED, "cancelled");
}

void rx_destroy(void* state) {
  Receiver* r = static_cast<Receiver*>(state);
  if (r->fd >= 0) xfer_close_receive(r->s, r->fd, FALSE);
  delete r;
}

}  // namespace

void set_receive_timing(void* state, const Timing& t) { static_cast<Receiver*>(state)->t = t; }

}  // namespace xmodem

extern "C" const XferEngine xmodem_receive_engine = {
    "XMODEM receive", xmodem::rx_create, xmodem::rx_start, xmodem::rx_feed,
    xmodem::rx_tick, xmodem::rx_cancel, xmodem::rx_destroy,
};
