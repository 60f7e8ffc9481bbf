// XMODEM/YMODEM sender. The receiver's first character picks the check:
// NAK the checksum, 'C' the CRC, 'G' streaming without ACKs.
#include <unistd.h>

#include <cstring>
#include <new>

#include "xmodem_engine.h"
#include "xmodem_frame.h"

namespace xmodem {
namespace {

enum class Tx {
  WaitStart,      // for the receiver's NAK, 'C' or 'G' before a file or header
  WaitHeaderAck,  // block 0 sent
  WaitDataStart,  // block 0 acknowledged; the receiver's 'C' starts the data
  WaitAck,        // a data block sent
  WaitEotAck,
  WaitEndAck,     // the empty block 0 that ends a batch
};

constexpr int kCancelBytes = 8;
// With 1K blocks, a tail of up to seven short blocks costs less padding.
constexpr uint64_t kShortTail = 7 * SHORT_BLOCK;

struct Sender {
  XferSession* s;
  Timing t;
  bool batch = false;
  bool long_ok = false;
  bool crc = false;
  bool g = false;
  bool negotiated = false;
  Tx state = Tx::WaitStart;
  DWORD deadline = 0;
  int tries = 0;
  int cans = 0;
  XferSendFile file{};
  bool have_file = false;
  uint64_t sent = 0;
  uint8_t number = 1;
  uint8_t frame[MAX_FRAME];
  size_t frame_len = 0;
  bool streaming = false;  // G: blocks go out without waiting
};

int fail(Sender* x, int code, const char* why) {
  xfer_message(x->s, "XMODEM: %s", why);
  if (x->have_file) {
    xfer_close_send_file(x->s, &x->file);
    x->have_file = false;
  }
  return code;
}

int cancel_and_fail(Sender* x, int code, const char* why) {
  uint8_t cans[kCancelBytes];
  std::memset(cans, CAN, sizeof cans);
  xfer_write(x->s, cans, sizeof cans);
  return fail(x, code, why);
}

int emit(Sender* x, Tx next, DWORD wait, DWORD now) {
  x->state = next;
  x->deadline = now + wait;
  if (xfer_write(x->s, x->frame, x->frame_len) < 0) return fail(x, QRX_ERR_IO, "the line failed");
  return XFER_RUNNING;
}

int send_byte(Sender* x, uint8_t c, Tx next, DWORD wait, DWORD now) {
  x->frame[0] = c;
  x->frame_len = 1;
  return emit(x, next, wait, now);
}

// Reads the next block of the file; 0 bytes at its end.
long read_block(Sender* x, uint8_t* buf, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(x->file.fd, buf + got, size - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<long>(got);
}

int next_block(Sender* x, DWORD now) {
  const uint64_t left = x->file.size > 0 && static_cast<uint64_t>(x->file.size) > x->sent
                            ? static_cast<uint64_t>(x->file.size) - x->sent
                            : 0;
  const bool long_block = x->long_ok && x->crc && left > kShortTail;
  uint8_t data[LONG_BLOCK];
  long n = read_block(x, data, long_block ? LONG_BLOCK : SHORT_BLOCK);
  if (n < 0) return cancel_and_fail(x, QRX_XFER_FILE_IO, "reading the file failed");
  if (n == 0) {
    x->tries = 0;
    return send_byte(x, EOT, Tx::WaitEotAck, x->t.end_wait, now);
  }
  // A 1K block that the file does not fill still goes as 1K (the size was known).
  x->frame_len = build_block(x->frame, x->number, data, static_cast<size_t>(n), x->crc, long_block);
  XFER* r = x->s->xfer;
  r->block_length = long_block ? static_cast<int>(LONG_BLOCK) : static_cast<int>(SHORT_BLOCK);
  x->sent += static_cast<uint64_t>(n);
  x->tries = 0;
  int rc = emit(x, Tx::WaitAck, x->t.block_wait, now);
  if (rc < 0) return rc;
  ++x->number;
  ++r->block_count;
  if (x->g) {
    // Streaming: the count is what went out; an error ends the transfer.
    r->byte_count = static_cast<long>(x->sent);
    return XFER_BUSY;
  }
  return XFER_RUNNING;
}

int open_next(Sender* x) {
  int rc = xfer_next_send_file(x->s, &x->file);
  if (rc < 0) return rc;
  x->have_file = rc == 1;
  x->sent = 0;
  x->number = 1;
  if (x->have_file) xfer_message(x->s, "xmodem: sending %s, %ld bytes", x->file.name, x->file.size);
  return rc;
}

int send_header(Sender* x, DWORD now) {
  Header h;
  if (x->have_file) {
    h.name = x->file.name;
    h.has_size = true;
    h.size = static_cast<uint64_t>(x->file.size);
    h.has_mtime = x->file.mtime > 0;
    h.mtime = static_cast<uint64_t>(x->file.mtime);
  }
  uint8_t data[LONG_BLOCK];
  size_t size = build_header(data, h);
  if (size == 0) return cancel_and_fail(x, QRX_XFER_BAD_NAME, "the name does not fit a header block");
  x->frame_len = build_block(x->frame, 0, data, size, true, size == LONG_BLOCK, 0);
  x->tries = 0;
  if (!x->have_file) return emit(x, Tx::WaitEndAck, x->t.end_wait, now);
  return emit(x, Tx::WaitHeaderAck, x->t.block_wait, now);
}

int file_finished(Sender* x, DWORD now) {
  xfer_message(x->s, "XMODEM: sent %s", x->file.name);
  xfer_close_send_file(x->s, &x->file);
  x->have_file = false;
  ++x->s->xfer->files_done;
  x->s->xfer->byte_count = static_cast<long>(x->sent);
  if (x->batch) {
    x->state = Tx::WaitStart;
    x->deadline = now + x->t.block_wait;
    return XFER_RUNNING;
  }
  // XMODEM carries one file; more in the list would be lost without a word.
  int rc = open_next(x);
  if (rc == 1) return fail(x, QRX_ERR_INVALID_PARAMETER, "XMODEM sends one file: the others were not sent");
  return rc < 0 ? fail(x, rc, "the list names a file that cannot be sent") : XFER_DONE;
}

// The receiver asked for a file: its first character chooses the check.
int take_start(Sender* x, uint8_t c, DWORD now) {
  if (c != NAK && c != WANT_CRC && c != WANT_G) return XFER_RUNNING;
  if (!x->negotiated) {
    x->negotiated = true;
    x->crc = c != NAK;
    x->g = c == WANT_G;
    if (x->g) {
      x->long_ok = true;
      x->s->xfer->protocol = x->batch ? QRX_PROTO_YMODEM_G : QRX_PROTO_XMODEM_G;
    }
  }
  if (!x->batch) {
    int rc = open_next(x);
    if (rc < 0) return cancel_and_fail(x, rc, "no file to send");
    if (rc == 0) return cancel_and_fail(x, QRX_XFER_NO_FILES, "no file to send");
    return next_block(x, now);
  }
  int rc = open_next(x);
  if (rc < 0) return cancel_and_fail(x, rc, "a file of the list cannot be sent");
  return send_header(x, now);
}

int take_ack(Sender* x, uint8_t c, DWORD now) {
  if (x->g) return XFER_RUNNING;  // streaming: nothing to wait for
  if (c == ACK) {
    x->s->xfer->byte_count = static_cast<long>(x->sent);
    return next_block(x, now);
  }
  // 'C' after block 1: the receiver had not seen it yet (Forsberg, section 7.3).
  if (c == NAK || (c == WANT_CRC && x->number == 2)) {
    ++x->s->xfer->error_count;
    if (++x->tries > x->t.retries) return cancel_and_fail(x, QRX_XFER_TOO_MANY_ERRORS, "too many errors");
    return emit(x, Tx::WaitAck, x->t.block_wait, now);
  }
  return XFER_RUNNING;
}

int take_byte(Sender* x, uint8_t c, DWORD now) {
  if (c == CAN) {
    if (++x->cans >= 2) return fail(x, QRX_XFER_REMOTE_CANCEL, "cancelled by the receiver");
    return XFER_RUNNING;
  }
  x->cans = 0;
  switch (x->state) {
    case Tx::WaitStart:
      return take_start(x, c, now);
    case Tx::WaitHeaderAck:
      if (x->g && c == WANT_G) return next_block(x, now);
      if (c == ACK) {
        x->state = Tx::WaitDataStart;
        x->deadline = now + x->t.block_wait;
      } else if (c == NAK || c == WANT_CRC) {
        ++x->s->xfer->error_count;
        return emit(x, Tx::WaitHeaderAck, x->t.block_wait, now);
      }
      return XFER_RUNNING;
    case Tx::WaitDataStart:
      return c == WANT_CRC || c == WANT_G ? next_block(x, now) : XFER_RUNNING;
    case Tx::WaitAck:
      return take_ack(x, c, now);
    case Tx::WaitEotAck:
      if (c == ACK) return file_finished(x, now);
      if (c == NAK) return emit(x, Tx::WaitEotAck, x->t.block_wait, now);
      return XFER_RUNNING;
    case Tx::WaitEndAck:
      if (c == ACK) return XFER_DONE;
      if (c == WANT_CRC || c == WANT_G) return emit(x, Tx::WaitEndAck, x->t.end_wait, now);
      return XFER_RUNNING;
  }
  return XFER_RUNNING;
}

int tx_feed(void* state, const BYTE* data, size_t n, DWORD now) {
  Sender* x = static_cast<Sender*>(state);
  int rc = XFER_RUNNING;
  for (size_t i = 0; i < n; ++i) {
    rc = take_byte(x, data[i], now);
    if (rc < 0 || rc == XFER_DONE) return rc;
  }
  return rc;
}

int tx_tick(void* state, DWORD now) {
  Sender* x = static_cast<Sender*>(state);
  if (x->g && x->state == Tx::WaitAck) return next_block(x, now);
  if (static_cast<int32_t>(now - x->deadline) < 0) return XFER_RUNNING;
  switch (x->state) {
    case Tx::WaitStart:
      return cancel_and_fail(x, QRX_ERR_TIMEOUT, "no receiver");
    case Tx::WaitEndAck:
      if (++x->tries >= x->t.end_tries) {
        xfer_message(x->s, "XMODEM: the end of the batch was not acknowledged");
        return XFER_DONE;  // every file was acknowledged before
      }
      return emit(x, Tx::WaitEndAck, x->t.end_wait, now);
    case Tx::WaitEotAck:
      if (!x->g && x->tries >= x->t.end_tries) {
        // Every block was acknowledged; lrzsz can lose its last ACK on exit.
        xfer_message(x->s, "XMODEM: the end of the file was not acknowledged");
        return file_finished(x, now);
      }
      break;
    case Tx::WaitHeaderAck:
    case Tx::WaitDataStart:
    case Tx::WaitAck:
      break;
  }
  ++x->s->xfer->error_count;
  if (++x->tries > x->t.retries) return cancel_and_fail(x, QRX_ERR_TIMEOUT, "the receiver stopped answering");
  if (x->state == Tx::WaitDataStart) {
    x->deadline = now + x->t.block_wait;
    return XFER_RUNNING;
  }
  DWORD wait = x->state == Tx::WaitEotAck ? x->t.end_wait : x->t.block_wait;
  return emit(x, x->state, wait, now);
}

void* tx_create(XferSession* s) {
  Sender* x = new (std::nothrow) Sender();
  if (!x) return nullptr;
  x->s = s;
  const XferOptions& o = s->options;
  x->batch = o.ymodem || o.ymodem_g;
  x->long_ok = o.xmodem_1k || o.ymodem || o.xmodem_g || o.ymodem_g;
  return x;
}

int tx_start(void* state, DWORD now) {
  Sender* x = static_cast<Sender*>(state);
  x->s->xfer->sending = 1;
  x->state = Tx::WaitStart;
  x->deadline = now + x->t.sender_start;
  return XFER_RUNNING;
}

void tx_cancel(void* state) {
  Sender* x = static_cast<Sender*>(state);
  cancel_and_fail(x, QRX_XFER_ABORTED, "cancelled");
}

void tx_destroy(void* state) {
  Sender* x = static_cast<Sender*>(state);
  if (x->have_file) xfer_close_send_file(x->s, &x->file);
  delete x;
}

}  // namespace

void set_send_timing(void* state, const Timing& t) { static_cast<Sender*>(state)->t = t; }

}  // namespace xmodem

extern "C" const XferEngine xmodem_send_engine = {
    "XMODEM send", xmodem::tx_create, xmodem::tx_start, xmodem::tx_feed,
    xmodem::tx_tick, xmodem::tx_cancel, xmodem::tx_destroy,
};
