// ZMODEM speed against lrzsz, in one run: sz -> rz as the reference, our
// sender -> rz, sz -> our receiver and our two ends together, over a socket
// pair and a pty pair.
// Prints each pairing's speed as a ratio to the reference on the same line.
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "commtest.h"
#include "zmodem_frame.h"

namespace {

enum Pairing { SZ_RZ, OURS_RZ, SZ_OURS, OURS_OURS };
enum LineKind { SOCKETS, PTYS };

const char *pairing_name[] = {"sz -> rz", "ours -> rz", "sz -> ours", "ours -> ours"};
const char *line_name[] = {"socket pair", "pty pair"};

constexpr size_t kFileSize = 32u << 20;

std::map<std::pair<int, int>, double> g_seconds; // best time per pairing and line

struct Fixture {
    TempDir tmp;
    std::string in, out, file;
    Fixture()
    {
        in = tmp.file("in");
        out = tmp.file("out");
        mkdir(in.c_str(), 0700);
        mkdir(out.c_str(), 0700);
        file = make_file(in, "bench.bin", Fill::Random, kFileSize, 2);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// One transfer; false when something failed.
bool run_once(Pairing p, LineKind l)
{
    Fixture &f = fixture();
    unlink((f.out + "/bench.bin").c_str());
    int fds[2] = {-1, -1};
    PtyPair pty;
    int ours_fd = -1, peer_fd = -1;
    PORT *port = nullptr;
    if (l == SOCKETS) {
        if (!socket_pair(fds))
            return false;
        ours_fd = fds[0];
        peer_fd = fds[1];
    } else {
        if (!pty.start(f.tmp.path()))
            return false;
        ours_fd = open_raw_tty(pty.a);
        peer_fd = open_raw_tty(pty.b);
    }
    bool ok = true;
    Peer a, b;
    if (p == SZ_RZ) {
        ok = a.start({peer_path("sz"), "-b", "bench.bin"}, ours_fd, f.in) &&
             b.start({peer_path("rz"), "-b", "-y"}, peer_fd, f.out);
        ok = ok && a.wait(120000) == 0;
        ok = b.wait(120000) == 0 && ok;
    } else {
        port = l == SOCKETS ? QrxOpenFdPort(ours_fd, ours_fd, FALSE)
                            : QrxOpenDevicePort(pty.a.c_str(), 115200, 'N', 8, 1);
        if (p == OURS_OURS) {
            PORT *tx = l == SOCKETS ? QrxOpenFdPort(peer_fd, peer_fd, FALSE)
                                    : QrxOpenDevicePort(pty.b.c_str(), 115200, 'N', 8, 1);
            int sent = -1;
            std::thread sender([&] { sent = _ZMODEMSENDWITHOPTIONS(tx, f.file.c_str(), nullptr, nullptr, 0); });
            char old[4096];
            ok = getcwd(old, sizeof old) && chdir(f.out.c_str()) == 0;
            ok = _ZMODEMRECEIVEWITHOPTIONS(port, nullptr, nullptr, 0) == 0 && ok;
            ok = chdir(old) == 0 && ok;
            sender.join();
            ok = ok && sent == 0;
            _FREEPORT(tx);
        } else if (p == OURS_RZ) {
            ok = b.start({peer_path("rz"), "-b", "-y"}, peer_fd, f.out);
            ok = ok && _ZMODEMSENDWITHOPTIONS(port, f.file.c_str(), nullptr, nullptr, 0) == 0;
            ok = b.wait(120000) == 0 && ok;
        } else {
            ok = a.start({peer_path("sz"), "-b", "bench.bin"}, peer_fd, f.in);
            char old[4096];
            ok = ok && getcwd(old, sizeof old) && chdir(f.out.c_str()) == 0;
            ok = ok && _ZMODEMRECEIVEWITHOPTIONS(port, nullptr, nullptr, 0) == 0;
            ok = ok && chdir(old) == 0;
            ok = a.wait(120000) == 0 && ok;
        }
        _FREEPORT(port);
    }
    for (int fd : {ours_fd, peer_fd})
        if (fd >= 0)
            close(fd);
    struct stat st;
    return ok && stat((f.out + "/bench.bin").c_str(), &st) == 0 && size_t(st.st_size) == kFileSize;
}

void BM_Zmodem(benchmark::State &state)
{
    Pairing p = Pairing(state.range(0));
    LineKind l = LineKind(state.range(1));
    state.SetLabel(std::string(pairing_name[p]) + ", " + line_name[l]);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (!run_once(p, l)) {
            state.SkipWithError("transfer failed");
            return;
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        auto key = std::make_pair(int(p), int(l));
        if (!g_seconds.count(key) || s < g_seconds[key])
            g_seconds[key] = s;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

BENCHMARK(BM_Zmodem)
    ->ArgsProduct({{SZ_RZ, OURS_RZ, SZ_OURS, OURS_OURS}, {SOCKETS, PTYS}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The framing alone, without a line: what one core can encode and decode.
std::vector<uint8_t> framed(size_t n)
{
    std::string data = make_data(Fill::Random, n, 3);
    zm::Escaper e;
    zm::escaper_init(e, false);
    std::vector<uint8_t> out;
    zm::put_bin_header(out, e, zm::make_header(zm::ZDATA, 0), true);
    for (size_t at = 0; at < n; at += 1024)
        zm::put_subpacket(out, e, reinterpret_cast<const uint8_t *>(data.data()) + at,
                          std::min<size_t>(1024, n - at), zm::ZCRCG, true);
    return out;
}

void BM_Encode(benchmark::State &state)
{
    std::string data = make_data(Fill::Random, 1 << 20, 3);
    zm::Escaper e;
    zm::escaper_init(e, false);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        for (size_t at = 0; at < data.size(); at += 1024)
            zm::put_subpacket(out, e, reinterpret_cast<const uint8_t *>(data.data()) + at, 1024,
                              zm::ZCRCG, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Encode);

void BM_Decode(benchmark::State &state)
{
    std::vector<uint8_t> in = framed(1 << 20);
    zm::Decoder d;
    zm::decoder_init(d);
    for (auto _ : state) {
        zm::decoder_hunt(d);
        size_t at = 0, got = 0;
        while (at < in.size()) {
            zm::Event ev;
            at += zm::decode(d, in.data() + at, in.size() - at, ev);
            if (ev.kind == zm::EV_HEADER)
                zm::decoder_expect_data(d);
            got += ev.len;
        }
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_Decode);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // speed ratio = reference time / our time (above 1: faster than sz -> rz)
    for (int l : {SOCKETS, PTYS}) {
        auto ref = g_seconds.find({SZ_RZ, l});
        if (ref == g_seconds.end())
            continue;
        printf("%s: sz -> rz %.1f MB/s\n", line_name[l], kFileSize / ref->second / 1e6);
        for (int p : {OURS_RZ, SZ_OURS, OURS_OURS}) {
            auto it = g_seconds.find({p, l});
            if (it != g_seconds.end())
                printf("  %-12s %.1f MB/s, speed ratio to sz -> rz %.2f\n", pairing_name[p],
                       kFileSize / it->second / 1e6, ref->second / it->second);
        }
    }
    return 0;
}
