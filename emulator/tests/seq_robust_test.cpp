// Any byte stream, in any chunking, leaves the emulator in bounds: streams
// built from the bytes sequences are made of (ESC, CSI introducers, digits,
// separators, markers, finals and the family command letters), for every
// emulation type. Run under the sanitizers this also checks every buffer
// access.
#include <gtest/gtest.h>

#include <random>

#include "emufixture.h"

namespace {

const int kTypes[] = {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

std::string random_stream(std::mt19937 &rng, size_t len)
{
    static const std::string pieces[] = {
        "\x1b", "\x1b[", "\x1b[?", "\x1b[>", "\x9b", "\x90", "\x9c", "\x1bP", "\x1b]", "\x1b\\",
        ";", "?", ">", "=", "!", "\"", "'", "`", " ", "$", "|", "{", "*", "#", "(", ")", "+",
        "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "99999", "132", "255",
        "\r", "\n", "\b", "\t", "\x0b", "\x0c", "\x0e", "\x0f", "\x07", "\x05", "\x12", "\x14", "\x18", "\x1a", "\x1e", "\x1f", "\x7f",
        "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
        "W", "X", "Y", "Z", "a", "b", "c", "d", "e", "f", "g", "h", "i", "l", "m", "n", "p", "q", "r", "s",
        "u", "x", "y", "z", "@", "<", "~", "}", "]", "[", "text", "\xe1\xff",
    };
    std::uniform_int_distribution<size_t> pick(0, sizeof pieces / sizeof pieces[0] - 1);
    std::string out;
    while (out.size() < len)
        out += pieces[pick(rng)];
    return out;
}

TEST(SequenceRobustness, RandomStreamsStayInBounds)
{
    std::mt19937 rng(4242);
    for (int type : kTypes) {
        for (int round = 0; round < 40; ++round) {
            std::uniform_int_distribution<int> rows(1, SCREEN_MAX_ROWS), cols(1, SCREEN_MAX_COLS);
            int r = round % 4 == 0 ? rows(rng) : 24, c = round % 4 == 0 ? cols(rng) : 80;
            EmuFixture f(type, r, c, round % 3 == 0 ? 0 : 50);
            std::string s = random_stream(rng, 3000);
            std::uniform_int_distribution<size_t> chunk(1, 64);
            for (size_t i = 0; i < s.size();) {
                size_t k = std::min(chunk(rng), s.size() - i);
                SETEMULATORDATA(f.tty.get(), (const BYTE *)s.data() + i, (int)k);
                i += k;
                ASSERT_GE(f.cursor_row(), 0) << "type " << type;
                ASSERT_LT(f.cursor_row(), f.st->screen_rows) << "type " << type;
                ASSERT_GE(f.cursor_col(), 0) << "type " << type;
                ASSERT_LE(f.cursor_col(), f.st->term_cols) << "type " << type;
                ASSERT_GE(f.st->top_margin, 0);
                ASSERT_LT(f.st->top_margin, f.st->bottom_margin);
                ASSERT_LE(f.st->bottom_margin, f.st->screen_rows);
                ASSERT_GE(f.st->print_buffer_count, 0);
                ASSERT_LE(f.st->print_buffer_count, EMU_PRINT_BUFFER);
            }
        }
    }
}

} // namespace
