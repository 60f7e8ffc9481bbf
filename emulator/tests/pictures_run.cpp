// Screens replayed through the emulator and painted by the display library,
// saved as pictures for a person to look at (test-png/ of the build).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "replay.h"
#include "testsupport.h"

namespace {

struct Picture {
    const char *name;
    int emulation, rows, cols;
    std::string input;
};

std::string ansi_colours()
{
    std::string s = "\x1b[2J\x1b[1;1H\x1b[1;37;44m Plovan ANSI colours \x1b[0m\r\n\r\n";
    for (int bg = 40; bg <= 47; bg++) {
        for (int fg = 30; fg <= 37; fg++)
            s += "\x1b[" + std::to_string(fg) + ";" + std::to_string(bg) + "m Ab ";
        s += "\x1b[0m\r\n";
    }
    s += "\r\n\x1b[1mbold\x1b[0m \x1b[4munderline\x1b[0m \x1b[7mreverse\x1b[0m \x1b[5mblink\x1b[0m\r\n";
    return s;
}

std::string vt100_line_drawing()
{
    std::string s = "\x1b[2J\x1b[H\x1b(0";
    s += "lqqqqqqqqqqwqqqqqqqqqqk\r\n";
    s += "x          x          x\r\n";
    s += "tqqqqqqqqqqnqqqqqqqqqqu\r\n";
    s += "x          x          x\r\n";
    s += "mqqqqqqqqqqvqqqqqqqqqqj\r\n";
    s += "\x1b(B\r\nabc `afgjklmnopqrstuvwxyz{|}~ \x1b(0`afgjklmnopqrstuvwxyz{|}~\x1b(B\r\n";
    return s;
}

std::string wide_132()
{
    std::string s;
    for (int r = 0; r < 6; r++) {
        for (int c = 0; c < 132; c++)
            s += (char)('0' + (c + r) % 10);
        if (r < 5)
            s += "\r\n";
    }
    return s;
}

TEST(Pictures, ReplayedScreensArePainted)
{
    const Picture pictures[] = {
        {"replay_ansi_colours.png", 3, 24, 80, ansi_colours()},
        {"replay_vt100_linedraw.png", 11, 24, 80, vt100_line_drawing()},
        {"replay_132_columns.png", 11, 8, 132, wide_132()},
    };
    for (const Picture &p : pictures) {
        ReplayOptions o;
        o.emulation = p.emulation;
        o.rows = p.rows;
        o.cols = p.cols;
        std::string path = test_png_path(p.name), error;
        ASSERT_TRUE(replay_png(o, {p.input}, path, &error)) << p.name << ": " << error;
        struct stat sb;
        ASSERT_EQ(stat(path.c_str(), &sb), 0) << path;
        EXPECT_GT(sb.st_size, 1000) << path;
    }
}

} // namespace
