// The strings the host sends for the main program: device control strings
// of each kind, host-command text, status and window texts, TVI/Wyse labels.
// Each is cut at its buffer with the rest still consumed, whole or in pieces.
#include <gtest/gtest.h>

#include "emufixture.h"

namespace {

std::string text(const BYTE *p) { return std::string((const char *)p); }

TEST(Strings, DeviceControlStringKindsAndParameters)
{
    struct {
        const char *in;
        int kind, p0, p1;
        const char *text;
    } rows[] = {
        {"\x1bP1;2$abc\x1b\\", 1, 1, 2, "abc"},
        {"\x1bP0;1|17/41\x1b\\", 2, 0, 1, "17/41"},
        {"\x1bP{x\x1b\\", 3, -1, -1, "x"},
        {"\x1bP5!y\x1b\\", 4, 5, -1, "y"},
        {"\x1bPpz\x1b\\", 5, -1, -1, "z"},
    };
    for (const auto &r : rows) {
        EmuFixture f(EMU_VT220, 2, 8);
        f.feed(r.in);
        EXPECT_EQ(f.st->dcs_kind, r.kind) << r.in + 1;
        EXPECT_EQ(f.st->dcs_params[0], r.p0) << r.in + 1;
        EXPECT_EQ(f.st->dcs_params[1], r.p1) << r.in + 1;
        EXPECT_EQ(text(f.st->dcs_text), r.text) << r.in + 1;
        EXPECT_EQ(f.st->dcs_state, 0) << r.in + 1;
        EXPECT_EQ(f.row(0), "........") << r.in + 1;
    }
}

TEST(Strings, OverlongTextsAreCutAndTheRestConsumed)
{
    const std::string dcs(3000, 'd'), osc(5000, 'o'), status(600, 's'), label(600, 'l');
    for (size_t chunk : {size_t(1), size_t(7), size_t(100000)}) {
        EmuFixture f(EMU_VT220, 2, 8);
        f.feed_chunked("\x1bP|" + dcs + "\x1b\\" + "\x1b[]" + osc + "\x1b" "7" "\x1b]2;" + status + "\x07" "A", chunk);
        EXPECT_EQ(text(f.st->dcs_text), dcs.substr(0, EMU_DCS_TEXT - 1)) << chunk;
        EXPECT_EQ(std::string((const char *)f.st->osc_text, f.st->osc_len), osc.substr(0, f.st->osc_len)) << chunk;
        EXPECT_EQ(f.st->osc_len, EMU_OSC_TEXT - 1) << chunk; // and its terminating zero
        EXPECT_EQ(text(f.st->status_text), status.substr(0, 255)) << chunk;
        EXPECT_EQ(f.row(0), "A.......") << chunk;

        EmuFixture w(EMU_WYSE50, 1, 4);
        w.feed_chunked("\x1b" "f" + label + "\r" "\x1b" "F" + label + "\rB", chunk);
        EXPECT_EQ(text(w.st->label_text), label.substr(0, 255)) << chunk;
        EXPECT_EQ(text(w.st->label2_text), label.substr(0, 255)) << chunk;
        EXPECT_EQ(w.row(0), "B...") << chunk;
    }
}

} // namespace
