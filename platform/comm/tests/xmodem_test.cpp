// XMODEM and YMODEM between our own two ends, and the exported calls' checks.
#include <sys/stat.h>

#include <thread>

#include "../xmodem_engine.h"
#include "xmodem_harness.h"

using namespace xmtest;

namespace {

void fast(void* state, bool sender) {
  xmodem::Timing t;
  t.start_interval = 300;
  t.block_wait = 1500;
  t.char_wait = 300;
  t.purge_quiet = 50;
  t.sender_start = 5000;
  t.end_wait = 300;
  (sender ? xmodem::set_send_timing : xmodem::set_receive_timing)(state, t);
}
void fast_send(void* s) { fast(s, true); }
void fast_receive(void* s) { fast(s, false); }

struct Variant {
  const char* name;
  void (*set)(XferOptions*);
  bool batch;
  int protocol;  // what the receiver reports
};

const Variant kVariants[] = {
    {"checksum", [](XferOptions* o) { o->checksum = TRUE; }, false, QRX_PROTO_XMODEM},
    {"crc", [](XferOptions*) {}, false, QRX_PROTO_XMODEM},
    {"1k", [](XferOptions* o) { o->xmodem_1k = TRUE; }, false, QRX_PROTO_XMODEM_1K},
    {"g", [](XferOptions* o) { o->xmodem_g = TRUE; }, false, QRX_PROTO_XMODEM_1K},
    {"ymodem", [](XferOptions* o) { o->ymodem = TRUE; }, true, QRX_PROTO_YMODEM},
    {"ymodem-g", [](XferOptions* o) { o->ymodem_g = TRUE; }, true, QRX_PROTO_YMODEM_G},
};

struct Pair {
  End tx, rx;
  void run() {
    int fds[2];
    ASSERT_TRUE(socket_pair(fds));
    std::thread a([&] { run_end(&tx, fds[0]); });
    std::thread b([&] { run_end(&rx, fds[1]); });
    a.join();
    b.join();
    ::close(fds[0]);
    ::close(fds[1]);
  }
};

Pair make_pair(const Variant& v, const std::string& files, const std::string& out_dir,
               const std::string& out_file) {
  Pair p;
  p.tx.engine = &xmodem_send_engine;
  p.tx.files = files;
  p.tx.tune = fast_send;
  p.rx.engine = &xmodem_receive_engine;
  p.rx.dir = out_dir;
  p.rx.files = out_file;
  p.rx.tune = fast_receive;
  v.set(&p.tx.options);
  v.set(&p.rx.options);
  p.tx.options.checksum = FALSE;  // a receiver's choice
  return p;
}

// XMODEM pads the last block with ^Z up to its block size.
bool padded_equal(const std::string& got, const std::string& want) {
  if (got.size() < want.size() || got.size() - want.size() >= 1024) return false;
  if (got.compare(0, want.size(), want) != 0) return false;
  return got.find_first_not_of('\x1A', want.size()) == std::string::npos;
}

}  // namespace

TEST(Xmodem, OurEndsAgreeOnEveryVariant) {
  struct Content { const char* name; std::string data; };
  const Content contents[] = {
      {"every byte.bin", every_byte(70000)},  // also 256 blocks of 128: numbers wrap
      {"controls.bin", control_runs()},
      {"empty", ""},
      {"odd.bin", random_bytes(1025, 7)},
  };
  for (const Variant& v : kVariants) {
    for (const Content& c : contents) {
      SCOPED_TRACE(std::string(v.name) + " " + c.name);
      TempDir in, out;
      write_file(in.file(c.name), c.data);
      Pair p = make_pair(v, in.file(c.name), out.path(), out.file("got"));
      p.run();
      EXPECT_EQ(p.tx.result, 0);
      ASSERT_EQ(p.rx.result, 0);
      if (v.batch) {
        EXPECT_EQ(read_file(out.file(c.name)), c.data);  // exact size from block 0
      } else {
        EXPECT_TRUE(padded_equal(read_file(out.file("got")), c.data));
      }
      if (!c.data.empty()) {
        EXPECT_EQ(p.rx.xfer.protocol, v.protocol);
      }
    }
  }
}

TEST(Xmodem, YmodemBatchCarriesNamesSizesAndDates) {
  for (const Variant& v : kVariants) {
    if (!v.batch) continue;
    SCOPED_TRACE(v.name);
    TempDir in, out;
    const std::string names[] = {"first file.txt", "second", "third.dat"};
    std::string list;
    for (int i = 0; i < 3; ++i) {
      write_file(in.file(names[i]), random_bytes(i * 3000 + 5, i));
      struct timespec times[2] = {{1000000000 + i, 0}, {1000000000 + i, 0}};
      utimensat(AT_FDCWD, in.file(names[i]).c_str(), times, 0);
      list += (i ? "," : "") + in.file(names[i]);
    }
    Pair p = make_pair(v, list, out.path(), "");
    p.run();
    ASSERT_EQ(p.tx.result, 0);
    ASSERT_EQ(p.rx.result, 0);
    EXPECT_EQ(p.rx.xfer.files_done, 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(read_file(out.file(names[i])), read_file(in.file(names[i])));
      struct stat st;
      ASSERT_EQ(stat(out.file(names[i]).c_str(), &st), 0);
      EXPECT_EQ(st.st_mtime, 1000000000 + i);
    }
  }
}

TEST(Xmodem, OneFileOnlyAndMissingFilesAreErrors) {
  TempDir in, out;
  write_file(in.file("a"), "aaa");
  write_file(in.file("b"), "bbb");
  Pair two = make_pair(kVariants[1], in.file("a") + "," + in.file("b"), out.path(), out.file("got"));
  two.run();
  EXPECT_LT(two.tx.result, 0);  // b would be lost without a word
  EXPECT_TRUE(padded_equal(read_file(out.file("got")), "aaa"));

  Pair none = make_pair(kVariants[1], in.file("missing"), out.path(), out.file("got2"));
  none.run();
  EXPECT_LT(none.tx.result, 0);
  EXPECT_LT(none.rx.result, 0);
}

TEST(Xmodem, ExistingFileIsNeverOverwritten) {
  TempDir in, out;
  write_file(in.file("data"), "new contents");
  write_file(out.file("data"), "old");
  Pair p = make_pair(kVariants[4], in.file("data"), out.path(), "");
  p.run();
  ASSERT_EQ(p.rx.result, 0);
  EXPECT_EQ(read_file(out.file("data")), "old");
  EXPECT_EQ(read_file(out.file("data.1")), "new contents");
}

namespace {
void CALLBACK abort_later(XFER* x) {
  if (x->block_count > 0) x->status = QRX_XFER_ABORTED;
}
}  // namespace

TEST(Xmodem, CancelFromEitherEndStopsBoth) {
  for (bool sender_cancels : {true, false}) {
    for (int vi : {1, 4, 5}) {
      SCOPED_TRACE(std::string(kVariants[vi].name) + (sender_cancels ? " sender" : " receiver"));
      TempDir in, out;
      write_file(in.file("big"), random_bytes(20'000'000, 3));
      Pair p = make_pair(kVariants[vi], in.file("big"), out.path(), out.file("got"));
      (sender_cancels ? p.tx : p.rx).idle = abort_later;
      p.run();
      EXPECT_EQ((sender_cancels ? p.tx : p.rx).result, QRX_XFER_ABORTED);
      EXPECT_EQ((sender_cancels ? p.rx : p.tx).result, QRX_XFER_REMOTE_CANCEL);
    }
  }
}

TEST(Xmodem, UnknownOptionFailsAtOnce) {
  EXPECT_EQ(_XMODEMSENDWITHOPTIONS(nullptr, "x", nullptr, nullptr, XFER_OPT_KERMIT, 0), QRX_ERR_INVALID_PARAMETER);
  EXPECT_EQ(_XMODEMRECEIVEWITHOPTIONS(nullptr, "x", nullptr, nullptr, XFER_OPT_EMPTY, XFER_OPT_KERMIT, 0),
            QRX_ERR_INVALID_PARAMETER);
  EXPECT_EQ(_XMODEMSENDWITHOPTIONS(nullptr, "x", nullptr, nullptr, XFER_OPT_RESUME, 0), QRX_ERR_INVALID_PARAMETER);
  EXPECT_EQ(_XMODEMSENDWITHOPTIONS(nullptr, "x", nullptr, nullptr, XFER_OPT_EMPTY, 0), QRX_ERR_BAD_PORT);
}

namespace {
std::string g_receive_dir;  // where the exported receive call stores files
int g_seen_protocol[2] = {-1, -1};
int CALLBACK open_in_receive_dir(XFER* x, LPCSTR name, int mode) {
  if (mode == XFER_FILE_READ) return _DEFAULTXFERFILEOPENFUNCTION(x, name, mode);
  char safe[XFER_NAME_SIZE];
  if (!xfer_safe_name(name, FALSE, safe, sizeof safe)) return QRX_XFER_BAD_NAME;
  return _DEFAULTXFERFILEOPENFUNCTION(x, (g_receive_dir + "/" + safe).c_str(), mode);
}
void CALLBACK note_protocol(XFER* x) {
  if (x->block_count > 0) g_seen_protocol[x->sending ? 1 : 0] = x->protocol;
}
}  // namespace

// The exported calls on real port objects, as the program makes them (the
// file is long enough for FT_IDLE to see the record mid-transfer).
TEST(Xmodem, ExportedCallsOnPorts) {
  TempDir in, out;
  g_receive_dir = out.path();
  write_file(in.file("one file"), every_byte(2000000));
  SETXFERFILEOPENFUNCTIONPTR(open_in_receive_dir);
  int fds[2];
  ASSERT_TRUE(socket_pair(fds));
  PORT* a = QrxOpenFdPort(fds[0], fds[0], TRUE);
  PORT* b = QrxOpenFdPort(fds[1], fds[1], TRUE);
  int sent = 1, received = 1;
  std::thread t([&] {
    received = _XMODEMRECEIVEWITHOPTIONS(b, "", nullptr, note_protocol, XFER_OPT_EMPTY, 0);
  });
  sent = _XMODEMSENDWITHOPTIONS(a, in.file("one file").c_str(), nullptr, note_protocol, XFER_OPT_YMODEM, 0);
  t.join();
  SETXFERFILEOPENFUNCTIONPTR(nullptr);
  _FREEPORT(a);
  _FREEPORT(b);
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(received, 0);
  EXPECT_EQ(read_file(out.file("one file")), every_byte(2000000));
  EXPECT_EQ(g_seen_protocol[1], QRX_PROTO_YMODEM);
  EXPECT_EQ(g_seen_protocol[0], QRX_PROTO_YMODEM);  // the receiver followed the sender
}
