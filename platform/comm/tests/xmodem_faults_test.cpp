// XMODEM and YMODEM over a line that drops and damages bytes: every run ends
// with the whole file or with a failure, never a short or wrong file reported
// as received.
#include <thread>

#include "../xmodem_engine.h"
#include "xmodem_harness.h"

using namespace xmtest;

namespace {

void fast(void* state, bool sender) {
  xmodem::Timing t;
  t.start_interval = 200;
  t.block_wait = 400;
  t.char_wait = 100;
  t.purge_quiet = 30;
  t.sender_start = 3000;
  t.end_wait = 300;
  t.retries = 15;
  (sender ? xmodem::set_send_timing : xmodem::set_receive_timing)(state, t);
}
void fast_send(void* s) { fast(s, true); }
void fast_receive(void* s) { fast(s, false); }

}  // namespace

// `recovers`: the variant has retries, so most damaged runs still end whole
// (the G variants stop at the first damaged block).
struct Variant { const char* name; bool checksum, one_k, ymodem, g, recovers; };

// Each variant is a test of its own: the damaged line runs in real time.
struct XmodemFaults : ::testing::TestWithParam<Variant> {};

INSTANTIATE_TEST_SUITE_P(Variants, XmodemFaults,
                         ::testing::Values(Variant{"checksum", true, false, false, false, true},
                                           Variant{"crc", false, false, false, false, true},
                                           Variant{"1k", false, true, false, false, true},
                                           Variant{"ymodem", false, false, true, false, true},
                                           Variant{"ymodemG", false, false, true, true, false}),
                         [](const ::testing::TestParamInfo<Variant>& i) { return std::string(i.param.name); });

TEST_P(XmodemFaults, DamagedLineNeverYieldsAWrongFileReportedAsReceived) {
  const Variant& v = GetParam();
  const std::string data = random_bytes(12000, 5) + control_runs();
  int whole = 0;
  {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::string(v.name) + " seed " + std::to_string(seed));
      TempDir in, out;
      write_file(in.file("f"), data);
      FaultyLine line(seed, 3000);
      End tx, rx;
      tx.engine = &xmodem_send_engine;
      tx.files = in.file("f");
      tx.tune = fast_send;
      rx.engine = &xmodem_receive_engine;
      rx.files = out.file("got");
      rx.dir = out.path();
      rx.tune = fast_receive;
      rx.options.checksum = v.checksum;
      tx.options.xmodem_1k = v.one_k;
      for (End* e : {&tx, &rx}) {
        e->options.ymodem = v.ymodem && !v.g;
        e->options.ymodem_g = v.ymodem && v.g;
      }
      std::thread a([&] { run_end(&tx, line.our_a); });
      std::thread b([&] { run_end(&rx, line.our_b); });
      a.join();
      b.join();
      const std::string got = read_file(out.file(v.ymodem ? "f" : "got"));
      if (rx.result == 0) {
        ++whole;
        if (v.ymodem) {
          EXPECT_EQ(got, data);
        } else {
          ASSERT_GE(got.size(), data.size());
          EXPECT_EQ(got.substr(0, data.size()), data);
          EXPECT_EQ(got.find_first_not_of('\x1A', data.size()), std::string::npos);
        }
      }
      // A sender that saw every block acknowledged may report success even if
      // the receiver missed the end: the data must all be there.
      if (tx.result == 0 && !v.g) {
        EXPECT_EQ(got.substr(0, data.size()), data);
      }
    }
  }
  if (v.recovers) EXPECT_GT(whole, 2) << "whole " << whole;  // the retries do recover from most faults
}
