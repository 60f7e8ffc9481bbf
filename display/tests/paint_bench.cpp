// Speed of painting: full-screen refreshes in runs, and the whole path from
// host bytes through the emulator into the off-screen window.
#include "terminal_fixture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void fill(Terminal &t, bool alternate)
{
    for (int r = 0; r < t.tty->rows; ++r)
        for (int c = 0; c < t.tty->cols; ++c)
            t.put(r, c, std::string(1, char('a' + (r + c) % 26)), alternate && c % 2 ? 0x70 : 0x07);
}

void BM_FullRefresh(benchmark::State &state)
{
    Terminal t;
    fill(t, state.range(0) != 0);
    for (auto _ : state)
        DOREFRESH(t.tty, 0, t.tty->rows, 0, t.tty->cols);
    state.counters["cells/s"] =
        benchmark::Counter(double(state.iterations()) * t.tty->rows * t.tty->cols, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRefresh)->Arg(0)->Arg(1)->ArgNames({"alternating"});

void BM_WriteScreen(benchmark::State &state)
{
    Terminal t;
    int n = 0;
    for (auto _ : state) {
        t.tty->caret_row = SHORT(n / 80 % 24);
        t.tty->caret_col = SHORT(n % 80);
        WRITESCREEN('x', 0x07, t.tty);
        ++n;
    }
    state.counters["cells/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteScreen);

// Plain scrolling text through SETEMULATORDATA with the real painter.
void BM_ScrollingText(benchmark::State &state)
{
    Terminal t;
    t.tty->online = 1;
    SETEMULATORDEFAULTS(t.tty, 0x07, t.tty->rows, t.tty->cols, 1000);
    SETEMULATORMODE(t.st, EMU_VT100);
    t.st->fast_scroll = int(state.range(1)); // repaint once per call instead of per scroll
    std::string text;
    for (int i = 0; text.size() < size_t(state.range(0)); ++i)
        text += "The quick brown fox jumps over the lazy dog, line " + std::to_string(i) + " of the stream.\r\n";
    for (auto _ : state)
        SETEMULATORDATA(t.tty, reinterpret_cast<const BYTE *>(text.data()), int(text.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    CLOSEEMULATORSCREEN(t.st);
}
BENCHMARK(BM_ScrollingText)->Args({4096, 0})->Args({4096, 1})->Args({65536, 1})->ArgNames({"bytes", "fast"});

} // namespace

BENCHMARK_MAIN();
