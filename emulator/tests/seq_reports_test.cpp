// The answerback: the string the main program keeps in caret notation, sent
// decoded on ENQ. The reply text is read from the buffer replies leave in
// (no main window receives it here).
#include <gtest/gtest.h>

#include <string.h>

#include "emufixture.h"

namespace {

std::string reply(const EmuFixture &f) { return std::string((const char *)f.st->line_chars); }

TEST(Answerback, CaretPairsAreDecoded)
{
    struct {
        const char *stored, *sent;
    } rows[] = {
        {"", "\x1b[?6c"},
        {"Hi^M", "Hi\r"},
        {"^[[A^j", "\x1b[A\n"}, // the letter after a caret in either case
        {"a^@b", "ab"},         // a pair that would be NUL is left out, not a cut
        {"end^", "end^"},       // a caret with nothing after it stays
        {"123456789012345678901234567890", "123456789012345678901234567890"},
    };
    for (const auto &r : rows) {
        EmuFixture f(EMU_VT102, 2, 8);
        strncpy(f.st->answerback, r.stored, sizeof f.st->answerback - 1);
        memset(f.st->line_chars, 0, sizeof f.st->line_chars);
        f.feed("\x05");
        EXPECT_EQ(reply(f), r.sent) << r.stored;
        EXPECT_EQ(f.row(0), "........") << r.stored;
    }
}

TEST(Answerback, NotSentByTheTypesThatUseEnq)
{
    for (int type : {EMU_VT100_CONTROLS, EMU_VT100_CISB, EMU_ANSI}) {
        EmuFixture f(type, 1, 4);
        strcpy(f.st->answerback, "ab");
        memset(f.st->line_chars, 0, sizeof f.st->line_chars);
        f.feed("\x05");
        EXPECT_EQ(reply(f), "") << type;
    }
}

} // namespace
