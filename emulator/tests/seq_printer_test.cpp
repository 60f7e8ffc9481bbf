// What the printer controller puts into the print buffer: the bytes the
// notifications of the cases cannot show.
#include <gtest/gtest.h>

#include "emufixture.h"

namespace {

std::string printed(const EmuFixture &f)
{
    return std::string((const char *)f.st->print_buffer, f.st->print_buffer_count);
}

TEST(PrinterController, TextBetweenTerminatorsReachesThePrinterOnly)
{
    struct {
        const char *in;
        const char *printed;
        const char *screen;
    } cases[] = {
        {"\x1b[5iabc\x1b[4i", "abc", "........"},
        // ESC ESC prints both; ESC [ m is neither printed nor shown.
        {"\x1b[5ia\x1b\x1b" "b\x1b[mc\x1b[4i", "a\x1b\x1b" "bc", "........"},
        // A near-terminator goes to the printer whole once it fails.
        {"\x1b[5ia\x1b[4x\x1b[?4iz", "a\x1b[4x", "z......."},
        // Auto print: printed and shown.
        {"\x1b[?5iabc\x1b[?4i", "abc", "abc....."},
    };
    for (const auto &c : cases) {
        for (size_t chunk : {size_t(1), size_t(2), size_t(64)}) {
            EmuFixture f(EMU_VT100, 1, 8);
            f.feed_chunked(c.in, chunk);
            EXPECT_EQ(printed(f), c.printed) << c.in << " chunk " << chunk;
            EXPECT_EQ(f.row(0), c.screen) << c.in << " chunk " << chunk;
            EXPECT_EQ(f.st->printer_mode, 0) << c.in;
        }
    }
}

TEST(PrinterController, FullBufferIsHandedOnAndRefilled)
{
    EmuFixture f(EMU_VT100, 1, 8);
    std::string job(3000, 'x');
    f.feed("\x1b[5i" + job);
    // One hand-over at 2,048 bytes (the main program empties the buffer),
    // then the rest.
    EXPECT_EQ(f.st->print_buffer_count, 3000 - 2048);
    EXPECT_EQ(f.st->printer_mode, 1);
    f.feed("\x1b[4iy");
    EXPECT_EQ(f.row(0), "y.......");
}

TEST(PrinterController, AutoPrintUnderOutputHoldLosesNothing)
{
    EmuFixture f(EMU_VT100, 2, 4);
    f.feed("\x1b[?5i");
    f.st->hold = 1;
    f.feed("ab\r\ncd");
    EXPECT_EQ(printed(f), "ab\r\ncd");
    EXPECT_EQ(f.row(0), "ab..");
    EXPECT_EQ(f.row(1), "cd..");
}

} // namespace
