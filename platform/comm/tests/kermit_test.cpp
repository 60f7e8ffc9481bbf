// Kermit: packets and encoding, our two ends, and gkermit / C-Kermit in both
// directions.
#include <sys/stat.h>

#include <thread>

#include "../comm.h"
#include "../kermit_engine.h"
#include "../kermit_packet.h"
#include "xmodem_harness.h"

using namespace xmtest;
using namespace kermit;

TEST(KermitPacket, ChecksAndFramesOfTheManual) {
  // The Send-Init of the manual's example session, with check 1.
  Packet p;
  p.seq = 0;
  p.type = 'S';
  p.data = "~* @-#Y3~";
  std::string pk = build_packet(p, 1);
  EXPECT_EQ(pk.substr(0, 4), std::string("\x01") + ", S");
  for (int check : {1, 2, 3}) {
    for (size_t len : {size_t{0}, size_t{50}, size_t{91}, size_t{92}, size_t{3000}}) {
      SCOPED_TRACE(std::to_string(check) + " " + std::to_string(len));
      Packet d;
      d.seq = 63;
      d.type = 'D';
      d.data = std::string(len, 'x');
      std::string f = build_packet(d, check);
      Packet got;
      Reader r2;
      ReadResult last = ReadResult::None;
      for (size_t i = 0; i + 1 < f.size(); ++i) last = read_byte(&r2, static_cast<uint8_t>(f[i]), check, &got);
      ASSERT_EQ(last, ReadResult::Packet);
      EXPECT_EQ(got.seq, 63);
      EXPECT_EQ(got.data, d.data);
      // Any damaged byte after the mark is caught.
      for (size_t at : {size_t{2}, f.size() / 2, f.size() - 2}) {
        std::string bad = f;
        bad[at] ^= 0x01;
        Reader r3;
        ReadResult lr = ReadResult::None;
        for (size_t i = 0; i + 1 < bad.size() && lr == ReadResult::None; ++i) lr = read_byte(&r3, static_cast<uint8_t>(bad[i]), check, &got);
        EXPECT_NE(lr, ReadResult::Packet) << "byte " << at;
      }
    }
  }
  // CRC-16 of the manual's kind: "123456789" gives 0x2189 (CRC-16/KERMIT).
  const uint8_t digits[] = "123456789";
  std::string c3 = block_check(3, digits, 9);
  EXPECT_EQ((unchar(c3[0]) << 12) | (unchar(c3[1]) << 6) | unchar(c3[2]), 0x2189);
}

TEST(KermitPacket, EncodingRoundTripsWithEveryPrefixChoice) {
  std::string data = every_byte(512) + control_runs() + std::string(200, '#') + std::string(5, '~') + "&&";
  struct Case { uint8_t qbin, rept; };
  const Case cases[] = {{0, 0}, {'&', 0}, {0, '~'}, {'&', '~'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("qbin ") + static_cast<char>(c.qbin ? c.qbin : '-') + " rept " + static_cast<char>(c.rept ? c.rept : '-'));
    Agreed a;
    a.qbin = c.qbin;
    a.rept = c.rept;
    std::string back;
    size_t pos = 0;
    while (pos < data.size()) {
      std::string field = encode(a, reinterpret_cast<const uint8_t*>(data.data()), data.size(), &pos, 90);
      ASSERT_LE(field.size(), 90u);
      ASSERT_FALSE(field.empty());
      for (char ch : field) {
        uint8_t u = static_cast<uint8_t>(ch);
        ASSERT_TRUE(c.qbin ? (u >= 32 && u < 127) : ((u & 0x7F) >= 32 && (u & 0x7F) < 127)) << int(u);
      }
      ASSERT_TRUE(decode(a, field, &back));
    }
    EXPECT_EQ(back, data);
  }
  Agreed a;
  a.rept = '~';
  std::string out;
  EXPECT_FALSE(decode(a, "ab#", &out));
  EXPECT_FALSE(decode(a, "~", &out));
}

TEST(KermitPacket, NegotiationTakesTheCommonGround) {
  Params mine;
  mine.check = 3;
  mine.maxlx = 4000;
  Params theirs = parse_init(build_init(mine));
  EXPECT_EQ(theirs.check, 3);
  EXPECT_EQ(theirs.maxlx, 4000);
  EXPECT_TRUE(theirs.long_packets && theirs.attributes);
  Agreed a = agree(mine, theirs);
  EXPECT_EQ(a.check, 3);
  EXPECT_EQ(a.max_data, 4000);
  EXPECT_EQ(a.rept, '~');
  EXPECT_EQ(a.qbin, 0);  // both only willing
  // A minimal peer: only MAXL and the rest absent.
  Agreed b = agree(mine, parse_init(std::string(1, static_cast<char>(tochar(60)))));
  EXPECT_EQ(b.check, 1);
  EXPECT_EQ(b.max_data, 60);
  EXPECT_EQ(b.rept, 0);
  EXPECT_FALSE(b.attributes);
  Params wants8 = mine;
  wants8.qbin = '&';
  EXPECT_EQ(agree(mine, wants8).qbin, '&');
}

namespace {

void fast(void* state) {
  Timing t;
  t.packet_wait = 1000;
  t.first_wait = 10000;
  set_timing(state, t);
}

struct Content { const char* name; std::string data; };
std::vector<Content> contents() {
  return {{"every byte.bin", every_byte(70000)}, {"controls", control_runs()}, {"empty", ""},
          {"noise", random_bytes(30011, 9)}};
}

std::string make_files(const TempDir& in, std::string* list, std::vector<std::string>* names) {
  for (const Content& f : contents()) {
    write_file(in.file(f.name), f.data);
    struct timespec times[2] = {{1200000000, 0}, {1200000000, 0}};
    utimensat(AT_FDCWD, in.file(f.name).c_str(), times, 0);
    *list += (list->empty() ? "" : ",") + in.file(f.name);
    if (names) names->push_back(f.name);
  }
  return *list;
}

// C-Kermit converts names by default: blanks to '_', and upper case when it
// sends; `convert` gives the name it uses.
void expect_files(const TempDir& out, std::string (*convert)(std::string) = nullptr) {
  for (const Content& f : contents()) {
    const std::string got = read_file(out.file(convert ? convert(f.name) : f.name));
    EXPECT_TRUE(got == f.data) << f.name << ": " << got.size() << " bytes, want " << f.data.size();
  }
}

bool said(const End& e, const std::string& text) {
  for (const std::string& m : e.messages)
    if (m.find(text) != std::string::npos) return true;
  return false;
}

int run_with_peer(End* ours, const std::vector<std::string>& argv, int ours_fd, int peer_fd,
                  const std::string& peer_dir) {
  Peer peer;
  EXPECT_TRUE(peer.start(argv, peer_fd, peer_dir));
  std::thread t([&] { run_end(ours, ours_fd); });
  int code = peer.wait(120000);
  t.join();
  if (code != 0) ADD_FAILURE() << "peer log: " << read_file(peer_dir + "/peer.log");
  return code;
}

}  // namespace

TEST(Kermit, OurEndsLongAndClassicPackets) {
  for (bool classic : {false, true}) {
    SCOPED_TRACE(classic ? "classic" : "long");
    TempDir in, out;
    std::string list;
    make_files(in, &list, nullptr);
    Line line;
    ASSERT_TRUE(line.sockets());
    End tx, rx;
    tx.engine = &kermit_send_engine;
    tx.files = list;
    tx.tune = fast;
    rx.engine = &kermit_receive_engine;
    rx.dir = out.path();
    rx.tune = fast;
    tx.options.kermit_classic = rx.options.kermit_classic = classic;
    std::thread a([&] { run_end(&tx, line.a); });
    std::thread b([&] { run_end(&rx, line.b); });
    a.join();
    b.join();
    EXPECT_EQ(tx.result, 0);
    EXPECT_EQ(rx.result, 0);
    expect_files(out);
    EXPECT_EQ(rx.xfer.files_done, 4);
    struct stat st;
    ASSERT_EQ(stat(out.file("controls").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1200000000);  // from the attribute packet
    EXPECT_LE(rx.xfer.block_length, classic ? 94 : 4000);
    EXPECT_TRUE(said(tx, classic ? "window 1" : "window 8"));
  }
}

TEST(Kermit, GkermitBothWays) {
  for (bool we_send : {true, false}) {
    SCOPED_TRACE(we_send ? "send" : "receive");
    TempDir in, out;
    std::string list;
    std::vector<std::string> names;
    make_files(in, &list, &names);
    Line line;
    ASSERT_TRUE(line.sockets());
    End ours;
    ours.tune = fast;
    if (we_send) {
      ours.engine = &kermit_send_engine;
      ours.files = list;
      EXPECT_EQ(run_with_peer(&ours, {"gkermit", "-i", "-w", "-r"}, line.a, line.b, out.path()), 0);
    } else {
      ours.engine = &kermit_receive_engine;
      ours.dir = out.path();
      std::vector<std::string> argv = {"gkermit", "-i", "-P", "-s"};
      argv.insert(argv.end(), names.begin(), names.end());
      EXPECT_EQ(run_with_peer(&ours, argv, line.a, line.b, in.path()), 0);
    }
    EXPECT_EQ(ours.result, 0);
    expect_files(out);
  }
}

TEST(Kermit, CKermitBothWaysOnALine) {
  for (bool we_send : {true, false}) {
    SCOPED_TRACE(we_send ? "send" : "receive");
    TempDir in, out;
    std::string list;
    std::vector<std::string> names;
    make_files(in, &list, &names);
    Line line;
    ASSERT_TRUE(line.ptys(in.path()));
    ::close(line.b);
    line.b = ::open("/dev/null", O_RDWR | O_CLOEXEC);  // C-Kermit talks on the line itself
    End ours;
    ours.tune = fast;
    std::vector<std::string> argv = {"kermit", "-Y", "-i", "-l", in.file("ttyB"), "-b", "115200"};
    if (we_send) {
      ours.engine = &kermit_send_engine;
      ours.files = list;
      argv.push_back("-r");
      EXPECT_EQ(run_with_peer(&ours, argv, line.a, line.b, out.path()), 0);
    } else {
      ours.engine = &kermit_receive_engine;
      ours.dir = out.path();
      argv.push_back("-s");
      argv.insert(argv.end(), names.begin(), names.end());
      EXPECT_EQ(run_with_peer(&ours, argv, line.a, line.b, in.path()), 0);
    }
    EXPECT_EQ(ours.result, 0);
    EXPECT_TRUE(said(ours, "packets up to 3999, window 8"));  // C-Kermit's long packets and windows
    expect_files(out, we_send ? [](std::string n) {
      for (char& c : n) c = c == ' ' ? '_' : c;
      return n;
    } : [](std::string n) {
      for (char& c : n) c = c == ' ' ? '_' : static_cast<char>(toupper(static_cast<unsigned char>(c)));
      return n;
    });
  }
}

TEST(Kermit, UnknownOptionFailsAtOnce) {
  EXPECT_EQ(_KERMITSENDWITHOPTIONS(nullptr, "x", nullptr, nullptr, XFER_OPT_YMODEM, 0), QRX_ERR_INVALID_PARAMETER);
  EXPECT_EQ(_KERMITRECEIVEWITHOPTIONS(nullptr, nullptr, nullptr, XFER_OPT_RESUME, 0), QRX_ERR_INVALID_PARAMETER);
  EXPECT_EQ(_KERMITRECEIVEWITHOPTIONS(nullptr, nullptr, nullptr, XFER_OPT_KERMIT, 0), QRX_ERR_BAD_PORT);
}

TEST(Kermit, DamagedLineNeverYieldsAWrongFileReportedAsReceived) {
  const std::string data = random_bytes(20000, 4) + control_runs();
  int whole = 0;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    for (bool classic : {false, true}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (classic ? " classic" : " long"));
      TempDir in, out;
      write_file(in.file("f"), data);
      FaultyLine line(seed, classic ? 3000 : 6000);
      End tx, rx;
      tx.engine = &kermit_send_engine;
      tx.files = in.file("f");
      rx.engine = &kermit_receive_engine;
      rx.dir = out.path();
      tx.tune = rx.tune = [](void* s) {
        Timing t;
        t.packet_wait = 300;
        t.first_wait = 5000;
        t.retries = 20;
        set_timing(s, t);
      };
      tx.options.kermit_classic = rx.options.kermit_classic = classic;
      std::thread a([&] { run_end(&tx, line.our_a); });
      std::thread b([&] { run_end(&rx, line.our_b); });
      a.join();
      b.join();
      if (rx.result == 0) {
        ++whole;
        EXPECT_TRUE(read_file(out.file("f")) == data);
      }
    }
  }
  EXPECT_GT(whole, 8);  // the retries do recover from most faults
}

namespace {

// A receiver driven packet by packet: what it writes is parsed back.
struct HandDriven {
  TempDir dir;
  XFER xfer{};
  XferSession s{};
  XferFileList list;
  std::string out;
  void* state = nullptr;
  Agreed a;
  char old_cwd[4096] = {};

  static long capture(void* ctx, const BYTE* p, size_t n) {
    static_cast<HandDriven*>(ctx)->out.append(reinterpret_cast<const char*>(p), n);
    return static_cast<long>(n);
  }
  HandDriven() {
    EXPECT_TRUE(getcwd(old_cwd, sizeof old_cwd));
    EXPECT_EQ(0, chdir(dir.path().c_str()));
    s.xfer = &xfer;
    s.sink = XferSink{this, capture, nullptr};
    s.list = &list;
    xfer.session = &s;
    state = kermit_receive_engine.create(&s);
    kermit_receive_engine.start(state, 0);
  }
  ~HandDriven() {
    kermit_receive_engine.destroy(state);
    EXPECT_EQ(0, chdir(old_cwd));
  }
  int feed(int seq, char type, const std::string& data, int check) {
    Packet p;
    p.seq = seq;
    p.type = type;
    p.data = data;
    std::string pk = build_packet(p, check);
    return kermit_receive_engine.feed(state, reinterpret_cast<const BYTE*>(pk.data()), pk.size(), 0);
  }
  int send_data(int seq, const std::string& bytes) {
    size_t pos = 0;
    return feed(seq, 'D', encode(a, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &pos, 4000), a.check);
  }
  // The answers written since the last call, as "Y3 N4 ...".
  std::string answers() {
    std::string r;
    Reader rd;
    for (char c : out) {
      Packet p;
      if (read_byte(&rd, static_cast<uint8_t>(c), a.check, &p) == ReadResult::Packet)
        r += (r.empty() ? "" : " ") + std::string(1, p.type) + std::to_string(p.seq);
    }
    out.clear();
    return r;
  }
};

}  // namespace

// Packets that arrive after a lost one, inside the window, are kept and
// acknowledged; the lost one is asked for once and then everything is
// written in order.
TEST(Kermit, ReceiverKeepsPacketsAheadOfALostOneInsideTheWindow) {
  HandDriven r;
  Params theirs;
  theirs.maxl = MAX_SHORT;
  theirs.check = 3;
  theirs.maxlx = 4000;
  theirs.windows = true;
  theirs.window = 4;
  ASSERT_EQ(XFER_RUNNING, r.feed(0, 'S', build_init(theirs), 1));
  Reader rd;
  Packet init_ack;
  for (char c : r.out)
    if (read_byte(&rd, static_cast<uint8_t>(c), 1, &init_ack) == ReadResult::Packet) break;
  ASSERT_EQ('Y', init_ack.type);
  Params mine = parse_init(init_ack.data);
  r.a = agree(theirs, mine);
  r.out.clear();
  ASSERT_EQ(4, r.a.window);
  ASSERT_EQ(XFER_RUNNING, r.feed(1, 'F', "got", r.a.check));
  EXPECT_EQ("Y1", r.answers());

  std::string chunk[8];
  for (int i = 0; i < 8; ++i) chunk[i] = random_bytes(500, 20 + i);
  // 2 arrives, 3 is lost, 4 and 5 arrive; 8 is beyond the window.
  ASSERT_EQ(XFER_RUNNING, r.send_data(2, chunk[0]));
  ASSERT_EQ(XFER_RUNNING, r.send_data(4, chunk[2]));
  ASSERT_EQ(XFER_RUNNING, r.send_data(5, chunk[3]));
  ASSERT_EQ(XFER_RUNNING, r.send_data(5, chunk[3]));  // again: its ACK was lost
  EXPECT_EQ("Y2 Y4 N3 Y5 Y5", r.answers());
  ASSERT_EQ(XFER_RUNNING, r.send_data(3, chunk[1]));
  EXPECT_EQ("Y3", r.answers());
  ASSERT_EQ(XFER_RUNNING, r.send_data(4, chunk[2]));  // a held one resent: acknowledged, not written twice
  EXPECT_EQ("Y4", r.answers());
  ASSERT_EQ(XFER_RUNNING, r.send_data(6, chunk[4]));
  ASSERT_EQ(XFER_RUNNING, r.send_data(7, chunk[5]));
  EXPECT_EQ("Y6 Y7", r.answers());
  ASSERT_EQ(XFER_RUNNING, r.feed(8, 'Z', "", r.a.check));
  ASSERT_EQ(XFER_DONE, r.feed(9, 'B', "", r.a.check));
  EXPECT_EQ(chunk[0] + chunk[1] + chunk[2] + chunk[3] + chunk[4] + chunk[5], read_file(r.dir.file("got")));
}

namespace {
void CALLBACK abort_after_data(XFER* x) {
  if (x->block_count > 0) x->status = QRX_XFER_ABORTED;
}
}  // namespace

TEST(Kermit, CancelFromEitherEndStopsBoth) {
  for (bool sender_cancels : {true, false}) {
    SCOPED_TRACE(sender_cancels ? "sender" : "receiver");
    TempDir in, out;
    write_file(in.file("big"), random_bytes(30'000'000, 3));
    Line line;
    ASSERT_TRUE(line.sockets());
    End tx, rx;
    tx.engine = &kermit_send_engine;
    tx.files = in.file("big");
    tx.tune = fast;
    rx.engine = &kermit_receive_engine;
    rx.dir = out.path();
    rx.tune = fast;
    (sender_cancels ? tx : rx).idle = abort_after_data;
    std::thread a([&] { run_end(&tx, line.a); });
    std::thread b([&] { run_end(&rx, line.b); });
    a.join();
    b.join();
    EXPECT_EQ((sender_cancels ? tx : rx).result, QRX_XFER_ABORTED);
    EXPECT_EQ((sender_cancels ? rx : tx).result, QRX_XFER_REMOTE_CANCEL);  // the E packet
  }
}
