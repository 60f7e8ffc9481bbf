// XMODEM and YMODEM against lrzsz (sx/rx, sb/rb) in both directions, over a
// socket pair and a pseudo-terminal pair.
#include <thread>

#include "../xmodem_engine.h"
#include "xmodem_harness.h"

using namespace xmtest;

namespace {

enum class Kind { Sockets, Ptys };

bool open_line(Line* line, Kind kind, const std::string& dir) {
  return kind == Kind::Sockets ? line->sockets() : line->ptys(dir);
}

const char* kind_name(Kind k) { return k == Kind::Sockets ? "sockets" : "ptys"; }

bool padded_equal(const std::string& got, const std::string& want) {
  if (got.size() < want.size() || got.size() - want.size() >= 1024) return false;
  if (got.compare(0, want.size(), want) != 0) return false;
  return got.find_first_not_of('\x1A', want.size()) == std::string::npos;
}

struct Content { const char* name; std::string data; };

// Every content goes over the socket pair; the slower pseudo-terminal pair,
// where lrzsz may lose its last ACK on exit, gets the hardest two.
std::vector<Content> contents(Kind kind) {
  std::vector<Content> all = {{"every byte.bin", every_byte(66000)},
                              {"controls", control_runs()},
                              {"tail", random_bytes(1000, 11)},
                              {"empty", ""}};
  if (kind == Kind::Ptys) all.resize(2);
  return all;
}

// Runs our end on line.a and the peer on line.b; returns the peer's exit code.
int run_with_peer(End* ours, const std::vector<std::string>& peer_argv, Line* line,
                  const std::string& peer_dir) {
  Peer peer;
  EXPECT_TRUE(peer.start(peer_argv, line->b, peer_dir));
  std::thread t([&] { run_end(ours, line->a); });
  int code = peer.wait(120000);
  t.join();
  if (code != 0) ADD_FAILURE() << "peer log: " << read_file(peer_dir + "/peer.log");
  return code;
}

// Each line kind is a test of its own: lrzsz's rx waits a second after the
// end of every file, and the two kinds run side by side.
struct XmodemLrzsz : ::testing::TestWithParam<Kind> {};

INSTANTIATE_TEST_SUITE_P(Line, XmodemLrzsz, ::testing::Values(Kind::Sockets, Kind::Ptys),
                         [](const ::testing::TestParamInfo<Kind>& i) {
                           return std::string(i.param == Kind::Sockets ? "Sockets" : "Ptys");
                         });

}  // namespace

TEST_P(XmodemLrzsz, OurSenderToRx) {
  struct Case { const char* name; std::vector<std::string> argv; bool one_k; };
  const Case cases[] = {
      {"checksum", {"rx", "-q", "got"}, false},
      {"crc", {"rx", "-q", "-c", "got"}, false},
      {"1k", {"rx", "-q", "-c", "got"}, true},
  };
  {
    const Kind kind = GetParam();
    for (const Case& c : cases) {
      for (const Content& f : contents(kind)) {
        if (f.data.empty()) continue;  // lrzsz rx makes no file for an empty transfer
        SCOPED_TRACE(std::string(kind_name(kind)) + " " + c.name + " " + f.name);
        TempDir in, out;
        write_file(in.file(f.name), f.data);
        Line line;
        ASSERT_TRUE(open_line(&line, kind, in.path()));
        End ours;
        ours.engine = &xmodem_send_engine;
        ours.files = in.file(f.name);
        ours.options.xmodem_1k = c.one_k;
        EXPECT_EQ(run_with_peer(&ours, c.argv, &line, out.path()), 0);
        EXPECT_EQ(ours.result, 0);
        EXPECT_TRUE(padded_equal(read_file(out.file("got")), f.data));
      }
    }
  }
}

TEST_P(XmodemLrzsz, SxToOurReceiver) {
  struct Case { const char* name; std::vector<std::string> extra; bool checksum; int protocol; };
  const Case cases[] = {
      {"checksum", {}, true, QRX_PROTO_XMODEM},
      {"crc", {}, false, QRX_PROTO_XMODEM},
      {"1k", {"-k"}, false, QRX_PROTO_XMODEM_1K},
  };
  {
    const Kind kind = GetParam();
    for (const Case& c : cases) {
      for (const Content& f : contents(kind)) {
        SCOPED_TRACE(std::string(kind_name(kind)) + " " + c.name + " " + f.name);
        TempDir in, out;
        write_file(in.file(f.name), f.data);
        Line line;
        ASSERT_TRUE(open_line(&line, kind, in.path()));
        End ours;
        ours.engine = &xmodem_receive_engine;
        ours.files = out.file("got");
        ours.dir = out.path();
        ours.options.checksum = c.checksum;
        std::vector<std::string> argv = {"sx", "-q"};
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());
        argv.push_back(f.name);
        EXPECT_EQ(run_with_peer(&ours, argv, &line, in.path()), 0);
        EXPECT_EQ(ours.result, 0);
        EXPECT_TRUE(padded_equal(read_file(out.file("got")), f.data));
        if (f.data.size() > 1024) {
          EXPECT_EQ(ours.xfer.protocol, c.protocol);
        }
      }
    }
  }
}

TEST_P(XmodemLrzsz, YmodemBatchesBothWays) {
  {
    const Kind kind = GetParam();
    for (bool we_send : {true, false}) {
      for (bool one_k : {false, true}) {
        SCOPED_TRACE(std::string(kind_name(kind)) + (we_send ? " send" : " receive") + (one_k ? " 1k" : ""));
        TempDir in, out;
        std::string list;
        std::vector<std::string> sb = {"sb", "-q"};
        if (one_k) sb.push_back("-k");
        for (const Content& f : contents(kind)) {
          write_file(in.file(f.name), f.data);
          list += (list.empty() ? "" : ",") + in.file(f.name);
          sb.push_back(f.name);
        }
        Line line;
        ASSERT_TRUE(open_line(&line, kind, in.path()));
        End ours;
        ours.options.ymodem = TRUE;
        if (we_send) {
          ours.engine = &xmodem_send_engine;
          ours.files = list;
          EXPECT_EQ(run_with_peer(&ours, {"rb", "-q", "-b"}, &line, out.path()), 0);
        } else {
          ours.engine = &xmodem_receive_engine;
          ours.dir = out.path();
          EXPECT_EQ(run_with_peer(&ours, sb, &line, in.path()), 0);
        }
        EXPECT_EQ(ours.result, 0);
        for (const Content& f : contents(kind)) EXPECT_EQ(read_file(out.file(f.name)), f.data) << f.name;
      }
    }
  }
}
