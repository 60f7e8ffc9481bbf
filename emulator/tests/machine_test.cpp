// The byte machine: parameter collection, output hold, dropped input, the
// graphics-set bits of SO/SI and single shifts, and hostile input.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "emufixture.h"

TEST(Params, CollectsNumbersMarkersAndDefaults)
{
    struct Row {
        const char *seq;
        std::vector<int> want; // params[0..]
        int count;             // param_count at the final byte
    } rows[] = {
        {"\x1b[", {-1, -1}, 0},
        {"\x1b[12;;3", {12, -1, 3}, 2},
        {"\x1b[?25", {-2, 25}, 1},
        {"\x1b[>1", {-3, 1}, 1},     // ">" is a private marker like "?"
        {"\x1b[5?", {5, -2}, 2},     // a marker after a number takes the next place
        {"\x1b[007", {7}, 0},
        {"\x1b[65536", {0}, 0},      // 16-bit arithmetic
    };
    for (const Row &r : rows) {
        EmuFixture f;
        f.feed(r.seq);
        ASSERT_EQ(f.st->parse_state, PS_CSI) << r.seq + 1;
        for (size_t i = 0; i < r.want.size(); i++)
            EXPECT_EQ(f.st->params[i], r.want[i]) << r.seq + 1 << " param " << i;
        EXPECT_EQ(f.st->param_count, r.count) << r.seq + 1;
    }
}

TEST(Params, BeyondTheLastParameterTheLastIsOverwritten)
{
    EmuFixture f;
    std::string seq = "\x1b[";
    for (int i = 0; i < 300; i++)
        seq += std::to_string(i) + ";";
    seq += "9";
    f.feed(seq);
    EXPECT_EQ(f.st->param_count, EMU_PARAMS - 1);
    EXPECT_EQ(f.st->params[255], 255);
    EXPECT_EQ(f.st->params[256], 9);
    f.feed("m");
    EXPECT_EQ(f.st->parse_state, PS_GROUND);
}

TEST(Params, EscInsideASequenceStartsANewOne)
{
    EmuFixture f(EMU_VT100, 2, 10);
    f.feed("\x1b[12\x1b[0mab");
    EXPECT_EQ(f.row(0), "ab........");
}

TEST(Params, ControlsInsideASequenceAreExecuted)
{
    EmuFixture f(EMU_VT100, 3, 10);
    f.feed("abc\x1b[1\r\n2mdd\x1b[1\x08me");
    EXPECT_EQ(f.row(0), "abc.......");
    EXPECT_EQ(f.row(1), "de........");
}

TEST(Hold, StopsBeforeTheNextControlAndResumesThere)
{
    EmuFixture f(EMU_VT100, 3, 10);
    f.st->hold = 1;
    std::string data = "one\r\ntwo";
    f.feed(data);
    EXPECT_EQ(f.row(0), "one.......");
    ASSERT_EQ(f.st->held_count, 5);
    EXPECT_EQ(std::string((const char *)f.st->held_data, 5), "\r\ntwo");
    f.st->hold = 0;
    SETEMULATORDATA(f.tty.get(), f.st->held_data, f.st->held_count);
    EXPECT_EQ(f.row(1), "two.......");
    EXPECT_EQ(f.st->held_count, 0);
}

TEST(Discard, DropsTheRestOfTheBuffer)
{
    EmuFixture f(EMU_VT100, 2, 10);
    f.tty->discard_input = 1;
    f.feed("ab\r\ncd");
    EXPECT_EQ(f.row(0), "a.........");  // the byte that sees the flag is the last
    EXPECT_EQ(f.row(1), "..........");
    EXPECT_EQ(f.tty->discard_input, 0);
    f.feed("xy");
    EXPECT_EQ(f.row(0), "axy.......");
}

TEST(Charsets, ShiftOutGivesTheLineDrawingBitsOfG1)
{
    EmuFixture f(EMU_VT100, 1, 10);
    f.st->g1_set = 1; // line drawing designated into G1
    f.feed("a\x0eq\x0fq");
    EXPECT_EQ(f.attr(0, 0) & ATTR_LINEDRAW_BITS, 0u);
    EXPECT_EQ(f.attr(0, 1) & ATTR_LINEDRAW_BITS, ATTR_LINEDRAW_BITS);
    EXPECT_EQ(f.attr(0, 2) & ATTR_LINEDRAW_BITS, 0u);
    EXPECT_EQ(f.st->default_colour_attr & ATTR_LINEDRAW_BITS, 0u);
}

TEST(Charsets, SingleShiftLastsOneCharacter)
{
    EmuFixture f(EMU_VT320, 1, 10);
    f.feed("\x8fqq");
    EXPECT_EQ(f.attr(0, 0) & ATTR_LINEDRAW, ATTR_LINEDRAW);
    EXPECT_EQ(f.attr(0, 1) & ATTR_LINEDRAW, 0u);
}

TEST(Charsets, SupplementalG0AddsTheHighBit)
{
    EmuFixture f(EMU_VT100, 1, 10);
    f.st->g0_set = 2;
    f.feed("A");
    EXPECT_EQ(f.tty->chars[0], 0xC1);
}

// Runs of text are scanned a word at a time: a control or an 8-bit byte at
// any place of a word, and in the tail after the last whole word, must still
// be seen where it stands.
TEST(Text, AControlOrEightBitByteIsSeenAtAnyPlaceInARun)
{
    const std::string text = "0123456789abcdefghij";
    for (size_t i = 0; i < text.size(); i++) {
        std::string with_cr = text;
        with_cr[i] = '\r';
        EmuFixture f;
        f.feed(with_cr);
        std::string before = text.substr(0, i), after = text.substr(i + 1);
        std::string want = after + (after.size() < before.size() ? before.substr(after.size()) : "");
        EXPECT_EQ(f.row(0, (int)want.size()), want) << "CR at " << i;
        EXPECT_EQ(f.cursor_col(), (int)after.size()) << "CR at " << i;

        std::string with_high = text;
        with_high[i] = '\xe9';
        EmuFixture g;
        g.feed(with_high);
        EXPECT_EQ(g.tty->chars[SCREEN_INDEX(0, i)], 0xe9) << "0xE9 at " << i;
        EXPECT_EQ(g.cursor_col(), (int)text.size()) << "0xE9 at " << i;

        EmuFixture h(EMU_VT220);
        h.st->c1_controls = 1;
        std::string with_ind = text;
        with_ind[i] = '\x84'; // IND: down a row, same column
        h.feed(with_ind);
        EXPECT_EQ(h.row(0, (int)i), text.substr(0, i)) << "IND at " << i;
        EXPECT_EQ(h.cursor_row(), 1) << "IND at " << i;
        EXPECT_EQ(h.row(1).substr(i, text.size() - i - 1), text.substr(i + 1)) << "IND at " << i;
    }
}

TEST(Lines, LineFeedBelowTheRegionOnTheLastRowDoesNotScroll)
{
    EmuFixture f(EMU_VT100, 4, 4);
    f.feed("1\r\n2\r\n3\r\n4");
    f.st->top_margin = 0;
    f.st->bottom_margin = 2; // region rows 0-1; the cursor is on row 3
    f.feed("\n\n");
    EXPECT_EQ(f.row(0), "1...");
    EXPECT_EQ(f.row(3), "4...");
    EXPECT_EQ(f.cursor_row(), 3);
}

TEST(Lines, LineFeedAtTheRegionBottomScrollsOnlyTheRegion)
{
    EmuFixture f(EMU_VT100, 4, 4);
    f.feed("1\r\n2\r\n3\r\n4");
    f.st->top_margin = 1;
    f.st->bottom_margin = 3;
    f.st->cursor_row = 2;
    f.feed("\n");
    EXPECT_EQ(f.row(0), "1...");
    EXPECT_EQ(f.row(1), "3...");
    EXPECT_EQ(f.row(2), "    ");
    EXPECT_EQ(f.row(3), "4...");
}

TEST(Lines, InsertAndDeleteLinesStayInTheRegion)
{
    EmuFixture f(EMU_VT100, 4, 4);
    f.feed("1\r\n2\r\n3\r\n4");
    long before = f.st->history_count;
    emu_delete_lines(f.st.get(), f.tty.get(), 1, 2);
    EXPECT_EQ(f.row(1), "4...");
    EXPECT_EQ(f.row(2), "    ");
    EXPECT_EQ(f.st->history_count, before); // deleted lines are not history
    emu_scroll_down(f.st.get(), f.tty.get(), 0, 99); // more than the region: blanks it
    for (int r = 0; r < 4; r++)
        EXPECT_EQ(f.row(r), "    ") << r;
}

TEST(Robustness, RandomBytesStayInsideTheBuffers)
{
    // Every type, random sizes and chunking: ASan and UBSan watch the buffers.
    std::mt19937 rng(4);
    const int types[] = {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    for (int type : types) {
        EmuFixture f(type, 1 + (int)(rng() % 64), 1 + (int)(rng() % 180), (int)(rng() % 50));
        std::string data(20000, 0);
        for (char &c : data) {
            unsigned r = rng() % 8;
            c = r < 2 ? "\x1b[;?>0123456789"[rng() % 15] : (char)(rng() % 256);
        }
        f.feed_chunked(data, 1 + rng() % 64);
        EXPECT_GE(f.cursor_row(), 0);
        EXPECT_LT(f.cursor_row(), f.st->screen_rows);
    }
}
