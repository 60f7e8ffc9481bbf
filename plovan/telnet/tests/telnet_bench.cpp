// Throughput of telnetReceive on terminal text cut into socket-sized blocks,
// beside a plain copy of the same bytes for scale.
#include <benchmark/benchmark.h>
#include <string.h>

#include <memory>
#include <vector>

#include "telnet.h"

namespace {

enum { kBlock = 4096, kTotal = 1 << 22 };

std::vector<uint8_t> text(bool withCommands)
{
    std::vector<uint8_t> out;
    const char line[] = "drwxr-xr-x  2 user user  4096 Dec 18 14:20 directory-name\r\n";
    while (out.size() < kTotal) {
        out.insert(out.end(), line, line + sizeof line - 1);
        if (withCommands) {
            const uint8_t extra[] = {0xFF, 0xFF, '\r', 0, 0xFF, 0xF1, 0x1B, '[', 'm'};
            out.insert(out.end(), extra, extra + sizeof extra);
        }
    }
    out.resize(kTotal);
    return out;
}

uint8_t g_sink[TELNET_RX_SIZE];

void keep(void *, const uint8_t *d, int n)
{
    memcpy(g_sink, d, (size_t)n);
    benchmark::DoNotOptimize(g_sink);
}

void run(benchmark::State &state, bool withCommands)
{
    std::vector<uint8_t> data = text(withCommands);
    auto t = std::make_unique<TelnetInfo>();
    memset(t.get(), 0, sizeof(TelnetInfo));
    t->sink.toTerminal = keep;
    telnetReset(t.get());
    for (auto _ : state) {
        for (size_t at = 0; at < data.size(); at += kBlock)
            telnetReceive(t.get(), data.data() + at, kBlock);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kTotal);
}

void BM_TelnetPlainText(benchmark::State &state) { run(state, false); }
void BM_TelnetTextWithCommands(benchmark::State &state) { run(state, true); }

void BM_CopyForScale(benchmark::State &state)
{
    std::vector<uint8_t> data = text(false);
    for (auto _ : state) {
        for (size_t at = 0; at < data.size(); at += kBlock)
            keep(nullptr, data.data() + at, kBlock);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kTotal);
}

BENCHMARK(BM_TelnetPlainText);
BENCHMARK(BM_TelnetTextWithCommands);
BENCHMARK(BM_CopyForScale);

}  // namespace

BENCHMARK_MAIN();
