// Transfer speed of our XMODEM-family and Kermit engines beside the peers
// doing the same transfer between themselves, measured in the same run.
// Prints bytes per second and, at the end, our figure over the peers'.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "../kermit_engine.h"
#include "../xmodem_engine.h"
#include "xmodem_harness.h"

using namespace xmtest;

namespace {

constexpr size_t kSize = 4 << 20;
std::map<std::string, double> g_rate;  // bytes per second by benchmark name

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void record(benchmark::State& state, const char* name, double secs, bool ok) {
  state.SetIterationTime(secs);
  state.counters["MB/s"] = kSize / secs / 1e6;
  if (!ok) state.SkipWithError("transfer failed");
  g_rate[name] = kSize / secs;
}

// A peer sending to our receiver, or to its own receiver.
void run(benchmark::State& state, const char* name, bool pty, const std::vector<std::string>& sender,
         const std::vector<std::string>* peer_receiver, const XferEngine* ours, bool ymodem) {
  for (auto _ : state) {
    TempDir in, out;
    write_file(in.file("data"), random_bytes(kSize, 1));
    Line line;
    if (!(pty ? line.ptys(in.path()) : line.sockets())) state.SkipWithError("no line");
    int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    auto t0 = std::chrono::steady_clock::now();
    Peer tx;
    tx.start(sender, pty ? null_fd : line.b, in.path());
    bool ok;
    if (peer_receiver) {
      Peer rx;
      rx.start(*peer_receiver, pty ? null_fd : line.a, out.path());
      ok = rx.wait(300000) == 0;
    } else {
      End e;
      e.engine = ours;
      e.dir = out.path();
      e.options.ymodem = ymodem;
      run_end(&e, line.a, false);
      ok = e.result == 0;
    }
    ok = tx.wait(300000) == 0 && ok;
    double secs = seconds_since(t0);
    ::close(null_fd);
    std::string got = read_file(out.file("data"));
    if (got.empty()) got = read_file(out.file("DATA"));
    record(state, name, secs, ok && got.size() == kSize);
  }
}

const std::vector<std::string> kSb = {"sb", "-q", "-k", "data"};
const std::vector<std::string> kRb = {"rb", "-q", "-b"};

void BM_YmodemSbToOurs(benchmark::State& s) { run(s, "ymodem ours", false, kSb, nullptr, &xmodem_receive_engine, true); }
void BM_YmodemSbToRb(benchmark::State& s) { run(s, "ymodem lrzsz", false, kSb, &kRb, nullptr, true); }

std::vector<std::string> ckermit(const char* tty, const char* action) {
  return {"kermit", "-Y", "-i", "-l", tty, "-b", "115200", "-v", "8", "-e", "4000", action};
}

void BM_KermitCkermitToOurs(benchmark::State& s) {
  for (auto _ : s) {
    TempDir in, out;
    write_file(in.file("data"), random_bytes(kSize, 2));
    Line line;
    if (!line.ptys(in.path())) s.SkipWithError("no line");
    ::close(line.b);
    line.b = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    std::vector<std::string> argv = ckermit(in.file("ttyB").c_str(), "-s");
    argv.push_back("data");
    auto t0 = std::chrono::steady_clock::now();
    Peer tx;
    tx.start(argv, line.b, in.path());
    End e;
    e.engine = &kermit_receive_engine;
    e.dir = out.path();
    run_end(&e, line.a, false);
    bool ok = tx.wait(300000) == 0 && e.result == 0;
    record(s, "kermit ours", seconds_since(t0), ok && read_file(out.file("DATA")).size() == kSize);
  }
}

void BM_KermitCkermitToCkermit(benchmark::State& s) {
  for (auto _ : s) {
    TempDir in, out;
    write_file(in.file("data"), random_bytes(kSize, 2));
    Line line;
    if (!line.ptys(in.path())) s.SkipWithError("no line");
    ::close(line.a);
    ::close(line.b);
    line.a = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    line.b = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    std::vector<std::string> send = ckermit(in.file("ttyB").c_str(), "-s");
    send.push_back("data");
    auto t0 = std::chrono::steady_clock::now();
    Peer rx, tx;
    rx.start(ckermit(in.file("ttyA").c_str(), "-r"), line.a, out.path());
    tx.start(send, line.b, in.path());
    bool ok = tx.wait(300000) == 0;
    ok = rx.wait(300000) == 0 && ok;
    // C-Kermit sends the name in capitals and its receiver turns it back.
    record(s, "kermit ckermit", seconds_since(t0), ok && read_file(out.file("data")).size() == kSize);
  }
}

}  // namespace

BENCHMARK(BM_YmodemSbToOurs)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YmodemSbToRb)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KermitCkermitToOurs)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KermitCkermitToCkermit)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  auto ratio = [](const char* ours, const char* peer) {
    if (g_rate.count(ours) && g_rate.count(peer))
      std::printf("%s / %s: %.2f\n", ours, peer, g_rate[ours] / g_rate[peer]);
  };
  ratio("ymodem ours", "ymodem lrzsz");
  ratio("kermit ours", "kermit ckermit");
  return 0;
}
