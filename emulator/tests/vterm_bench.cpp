// The emulator alone (interpreting into the screen buffer and history, no
// painting) against libvterm's vterm_input_write on the same streams; prints
// MB/s of both and their ratio, measured in the same run. Then the whole
// path with painting into the off-screen window, in calls of 1 KB, 4 KB and
// 64 KB as a socket would hand them over.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <vterm.h>

#include "emufixture.h"
#include "replay.h"

namespace {

const int kRows = 24, kCols = 80;
const double kSeconds = 0.25; // one round
const int kRounds = 5;        // the two sides alternate; the best round of each counts

std::string plain_text()
{
    std::mt19937 rng(1);
    std::string s;
    while (s.size() < (1 << 20)) {
        int n = 20 + (int)(rng() % 60);
        for (int i = 0; i < n; i++)
            s += "abcdefghijklmnopqrstuvwxyz ,."[rng() % 29];
        s += "\r\n";
    }
    return s;
}

std::string addressing_with_colour()
{
    std::mt19937 rng(2);
    std::string s;
    char buf[64];
    while (s.size() < (1 << 20)) {
        snprintf(buf, sizeof buf, "\x1b[%u;%uH\x1b[%u;%um", unsigned(1 + rng() % kRows), unsigned(1 + rng() % kCols),
                 unsigned(30 + rng() % 8), unsigned(40 + rng() % 8));
        s += buf;
        int n = 1 + (int)(rng() % 12);
        for (int i = 0; i < n; i++)
            s += (char)('A' + rng() % 26);
    }
    return s + "\x1b[0m";
}

std::string dense_editing()
{
    std::mt19937 rng(3);
    const char *ops[] = {"L", "M", "@", "P", "K", "1K", "X", "J"};
    std::string s;
    char buf[64];
    while (s.size() < (1 << 20)) {
        snprintf(buf, sizeof buf, "\x1b[%u;%uH\x1b[%u%s", unsigned(1 + rng() % kRows), unsigned(1 + rng() % kCols),
                 unsigned(1 + rng() % 4), ops[rng() % 8]);
        s += buf;
        s += "text";
    }
    return s;
}

template <typename F> double mb_per_s(const std::string &data, F feed)
{
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    double bytes = 0, elapsed = 0;
    do {
        feed(data);
        bytes += (double)data.size();
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < kSeconds);
    return bytes / elapsed / 1e6;
}

// libvterm with its screen layer and a scroll-back that keeps the lines, as
// our history does.
struct Vterm {
    VTerm *vt;
    VTermScreen *screen;
    std::vector<VTermScreenCell> lines;
    size_t next = 0;
    VTermScreenCallbacks cb{};

    static int push(int cols, const VTermScreenCell *cells, void *user)
    {
        Vterm *self = (Vterm *)user;
        memcpy(&self->lines[(self->next++ % 1000) * kCols], cells, sizeof(VTermScreenCell) * (size_t)std::min(cols, kCols));
        return 1;
    }

    Vterm() : lines((size_t)1000 * kCols)
    {
        vt = vterm_new(kRows, kCols);
        vterm_set_utf8(vt, 0);
        screen = vterm_obtain_screen(vt);
        cb.sb_pushline = push;
        vterm_screen_set_callbacks(screen, &cb, this);
        vterm_screen_reset(screen, 1);
    }
    ~Vterm() { vterm_free(vt); }
};

} // namespace

// With an argument, only the streams whose name contains it.
int main(int argc, char **argv)
{
    const char *only = argc > 1 ? argv[1] : nullptr;
    struct Stream {
        const char *name;
        std::string data;
        double alone;
    } streams[] = {{"plain scrolling text", plain_text(), 0},
                   {"cursor addressing with colours", addressing_with_colour(), 0},
                   {"dense CSI editing", dense_editing(), 0}};
    printf("emulator alone\n%-32s %10s %10s %8s\n", "stream", "ours MB/s", "vterm MB/s", "ratio");
    for (Stream &s : streams) {
        if (only && !strstr(s.name, only))
            continue;
        EmuFixture f(EMU_VT102, kRows, kCols, 1000);
        f.st->fast_scroll = 1;
        Vterm v;
        double theirs = 0;
        for (int r = 0; r < kRounds; r++) {
            s.alone = std::max(s.alone, mb_per_s(s.data, [&](const std::string &d) { f.feed(d); }));
            theirs = std::max(theirs, mb_per_s(s.data, [&](const std::string &d) {
                                  vterm_input_write(v.vt, d.data(), d.size());
                              }));
        }
        printf("%-32s %10.1f %10.1f %8.2f\n", s.name, s.alone, theirs, s.alone / theirs);
    }
    printf("\npainted into the off-screen window\n%-32s %10s %10s %10s %14s\n", "stream", "1 KB calls",
           "4 KB calls", "64 KB calls", "4 KB / alone");
    for (const Stream &s : streams) {
        if (only && !strstr(s.name, only))
            continue;
        ReplayOptions o;
        o.emulation = EMU_VT102;
        double rate[3];
        const int chunks[3] = {1024, 4096, 65536};
        for (int i = 0; i < 3; i++) {
            o.chunk = chunks[i];
            rate[i] = 0;
            for (int r = 0; r < 3; r++)
                rate[i] = std::max(rate[i], replay_bench(o, s.data, kSeconds * 2));
        }
        printf("%-32s %10.1f %10.1f %10.1f %14.2f\n", s.name, rate[0], rate[1], rate[2], rate[1] / s.alone);
    }
    return 0;
}
