// The history store: limits, chunks, the ring index and scrolling the view.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "emufixture.h"

static std::string lines(int from, int to)
{
    std::string s;
    for (int i = from; i < to; i++)
        s += "L" + std::to_string(i) + "\r\n";
    return s;
}

static std::string text(const std::string &row)
{
    size_t end = row.find_last_not_of(". ");
    return end == std::string::npos ? "" : row.substr(0, end + 1);
}

TEST(History, KeepsTheNewestLinesUpToTheLimit)
{
    EmuFixture f(EMU_VT100, 4, 20, 10); // limit 14 lines
    f.feed(lines(0, 100));
    EXPECT_EQ(f.st->history_count, 13);
    // The history is every line the cursor left (those still on the screen
    // too), oldest first.
    for (int i = 0; i < 13; i++)
        EXPECT_EQ(text(f.history(i)), "L" + std::to_string(87 + i)) << i;
    EXPECT_EQ(f.history(13), "<none>");
    EXPECT_EQ(f.history(-1), "<none>");
    EXPECT_EQ(text(f.row(2)), "L99");
    // Scrolls inside the call may slide the screen; it is back at the start.
    EXPECT_EQ(f.tty->chars, f.tty->chars_base);
    EXPECT_EQ(f.tty->attrs, f.tty->attrs_base);
}

TEST(History, TheLimitKeepsTheTopLineRelation)
{
    EmuFixture f(EMU_VT100, 4, 20, 10);
    // Walk the cursor down without scrolling, then append at the limit.
    f.feed(lines(0, 13));
    f.feed("\x1b[H"); // stub-free: ESC [ H returns to ground either way
    f.st->cursor_row = 0;
    f.feed("\n");
    EXPECT_EQ(f.st->history_count, 13);
    EXPECT_EQ(f.tty->history_top, f.st->history_count - 4);
}

TEST(History, ChunksOf72LinesAreFreedOnlyWhenAllTheirLinesWentAway)
{
    EmuFixture f(EMU_VT100, 4, 20, 1000);
    f.feed(lines(0, 72));
    HistoryChunk *first = f.st->history_first_chunk;
    EXPECT_EQ(first, f.st->history_last_chunk);
    EXPECT_EQ(first->used, 72);
    f.feed(lines(72, 73));
    ASSERT_NE(f.st->history_last_chunk, first);
    EXPECT_EQ(first->next, f.st->history_last_chunk);
    EXPECT_EQ(f.st->history_last_chunk->used, 1);

    for (int i = 0; i < 71; i++)
        DELETETOPLINE(f.st.get());
    EXPECT_EQ(f.st->history_first_chunk, first);
    EXPECT_EQ(first->deleted, 71);
    EXPECT_EQ(text(f.history(0)), "L71");
    DELETETOPLINE(f.st.get());
    EXPECT_NE(f.st->history_first_chunk, first);
    EXPECT_EQ(text(f.history(0)), "L72");
    EXPECT_EQ(f.st->history_count, 1);

    // The emptied chunk is kept and is the next one taken, cleared of its
    // old counts.
    EXPECT_EQ(f.st->history_spare_chunk, first);
    f.feed(lines(73, 145));
    EXPECT_EQ(f.st->history_last_chunk, first);
    EXPECT_EQ(first->used, 1);
    EXPECT_EQ(first->deleted, 0);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_EQ(f.st->history_spare_chunk, nullptr);
    EXPECT_EQ(text(f.history(f.st->history_count - 1)), "L144");
    EXPECT_EQ(text(f.history(0)), "L72");
    while (f.st->history_count > 1)
        DELETETOPLINE(f.st.get());

    // Emptying the last chunk leaves the index for the next line.
    DELETETOPLINE(f.st.get());
    EXPECT_EQ(f.st->history_count, 0);
    DELETETOPLINE(f.st.get()); // nothing left: no change
    EXPECT_EQ(f.st->history_count, 0);
    f.feed("again\r\n");
    EXPECT_EQ(text(f.history(0)), "again");
}

TEST(History, TheRingIndexWrapsWithoutLosingOrder)
{
    EmuFixture f(EMU_VT100, 24, 80, 100);
    f.feed(lines(0, 40000)); // more lines than the index has entries
    ASSERT_EQ(f.st->history_count, 123);
    for (int i = 0; i < 123; i++)
        ASSERT_EQ(text(f.history(i)), "L" + std::to_string(40000 - 123 + i)) << i;
}

TEST(History, LargestHistoryAndScreen)
{
    EmuFixture f(EMU_VT100, SCREEN_MAX_ROWS, SCREEN_MAX_COLS, HISTORY_MAX_SCROLLBACK);
    EXPECT_EQ(f.st->history_limit, HISTORY_MAX_SCROLLBACK + SCREEN_MAX_ROWS);
    f.feed(lines(0, 33000));
    EXPECT_EQ(f.st->history_count, f.st->history_limit - 1);
    EXPECT_EQ(text(f.history(f.st->history_count - 1)), "L32999");
}

TEST(History, SizesOutsideTheLimitsAreRefused)
{
    EmuFixture f(EMU_VT100, 24, 80, 10);
    const int bad[][3] = {{0, 80, 10}, {65, 80, 10}, {24, 0, 10}, {24, 181, 10}, {24, 80, -1}, {24, 80, 32703}};
    for (const auto &b : bad) {
        EXPECT_EQ(SETEMULATORDEFAULTS(f.tty.get(), 7, b[0], b[1], b[2]), 0) << b[0] << "x" << b[1] << " " << b[2];
        EXPECT_EQ(f.st->screen_rows, 24);
        EXPECT_EQ(f.st->screen_cols, 80);
    }
}

TEST(HistoryView, ScrollsBackNoFurtherThanTheHistoryAndReturnsToTheLiveScreen)
{
    EmuFixture f(EMU_VT100, 4, 20, 100);
    f.feed(lines(0, 13)); // 13 lines left: 10 are above the screen
    f.feed("live");
    std::string live[4];
    for (int r = 0; r < 4; r++)
        live[r] = f.row(r);

    EXPECT_EQ(SCROLL_LINES(f.st.get(), f.tty.get(), 5), 0); // live view: nothing to do
    EXPECT_EQ(f.tty->scrollback_offset, 0);

    SCROLL_LINES(f.st.get(), f.tty.get(), -1000);
    EXPECT_EQ(f.tty->scrollback_offset, 10);
    EXPECT_EQ(f.tty->history_top, 0);
    EXPECT_EQ(text(f.row(0)), "L0");
    EXPECT_EQ(text(f.row(3)), "L3");

    SCROLL_LINES(f.st.get(), f.tty.get(), 8);
    EXPECT_EQ(f.tty->scrollback_offset, 2);
    EXPECT_EQ(text(f.row(0)), "L8");
    // Rows past the end of the history are blanks in the blank attribute.
    SCROLL_LINES(f.st.get(), f.tty.get(), 1);
    EXPECT_EQ(text(f.row(3)), "L12");

    SCROLL_LINES(f.st.get(), f.tty.get(), 100);
    EXPECT_EQ(f.tty->scrollback_offset, 0);
    for (int r = 0; r < 4; r++)
        EXPECT_EQ(f.row(r), live[r]) << r;
}

TEST(HistoryView, RowsBeyondTheHistoryAreBlank)
{
    EmuFixture f(EMU_VT100, 4, 20, 100);
    f.feed(lines(0, 5));
    f.tty->history_top = 3; // two lines short of a screen
    f.tty->default_attr = 0x1E;
    SCROLL_LINES(f.st.get(), f.tty.get(), -1);
    EXPECT_EQ(text(f.row(0)), "L2");
    EXPECT_EQ(text(f.row(3)), "");
    EXPECT_EQ(f.attr(3, 0), 0x1Eu);
}

TEST(History, ALimitBeyondTheIndexNeverWrapsIt)
{
    EmuFixture f(EMU_VT100, 24, 80, 10);
    f.st->history_limit = 100000; // a record the main program filled wrongly
    f.feed(lines(0, HISTORY_INDEX_SIZE + 10));
    ASSERT_EQ(f.st->history_count, HISTORY_INDEX_SIZE - 1);
    EXPECT_EQ(text(f.history(0)), "L11");
    EXPECT_EQ(text(f.history(HISTORY_INDEX_SIZE - 2)), "L" + std::to_string(HISTORY_INDEX_SIZE + 9));
}

TEST(History, LinesLeftGoToTheCaptureFileWithoutTrailingBlanks)
{
    char path[] = "/tmp/emucaptureXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    EmuFixture f(EMU_VT100, 3, 8, 10);
    f.tty->capture_file = _lcreat(path, 0);
    ASSERT_GT(f.tty->capture_file, 0);
    f.feed("ab  \r\n\r\ncd\te\r\nlast");
    _lclose(f.tty->capture_file);
    f.tty->capture_file = 0;
    FILE *in = fopen(path, "rb");
    ASSERT_TRUE(in);
    char buf[256] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, in);
    fclose(in);
    unlink(path);
    // No tab stop before the last column: "e" lands there, and the cells the
    // tab passed over are written as blanks.
    EXPECT_EQ(std::string(buf, n), "ab\r\n\r\ncd     e\r\n");
}
