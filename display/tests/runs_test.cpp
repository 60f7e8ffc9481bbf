// How many TextOut calls a repaint makes: this program puts its own TextOut
// in front of GDI's and counts the calls the painter makes.
#include "terminal_fixture.h"

#include <dlfcn.h>

namespace {
int g_textOuts = 0;
std::vector<int> g_lengths;
} // namespace

extern "C" BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count)
{
    using Fn = BOOL (*)(HDC, int, int, LPCSTR, int);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "TextOut"));
    ++g_textOuts;
    g_lengths.push_back(count);
    return real(hdc, x, y, text, count);
}

namespace {

int paint_row(Terminal &t, int row, int c0, int c1)
{
    g_textOuts = 0;
    g_lengths.clear();
    DOREFRESH(t.tty, row, row + 1, c0, c1);
    return g_textOuts;
}

TEST(Runs, OneTextOutPerRunOfEqualAttributes)
{
    Terminal t;
    const int cols = t.tty->cols;
    t.put(0, 0, std::string(size_t(cols), 'a'), 0x07);
    EXPECT_EQ(paint_row(t, 0, 0, cols), 1);
    EXPECT_EQ(g_lengths, std::vector<int>{cols});

    for (int c = 0; c < cols; ++c)
        t.put(1, c, "b", c % 2 ? 0x07 : 0x70);
    EXPECT_EQ(paint_row(t, 1, 0, cols), cols);

    // Four runs; an empty cell is a blank in default_attr, whatever its
    // attribute says.
    t.put(2, 0, "xxxx", 0x42);
    t.put(2, 10, "yy", 0x42);
    t.tty->attrs[SCREEN_INDEX(2, 4)] = 0x42; // empty cell: painted in default_attr
    EXPECT_EQ(paint_row(t, 2, 0, cols), 4);
    EXPECT_EQ(g_lengths, (std::vector<int>{4, 6, 2, cols - 12}));

    // Only the columns asked for.
    EXPECT_EQ(paint_row(t, 0, 5, 9), 1);
    EXPECT_EQ(g_lengths, std::vector<int>{4});
    // Nothing outside the screen.
    EXPECT_EQ(paint_row(t, t.tty->rows, 0, cols), 0);
    EXPECT_EQ(paint_row(t, -1, 0, cols), 0);
}

TEST(Runs, BlinkingOnlyDrawsBlinkingAndSelectedRuns)
{
    Terminal t;
    t.put(0, 0, "plain", 0x07);
    t.put(0, 5, "blink", ATTR_BLINK | 0x07);
    t.put(0, 10, "sel", ATTR_SELECTED | 0x07);
    g_textOuts = 0;
    g_lengths.clear();
    DOBLINKING(t.tty);
    EXPECT_EQ(g_lengths, (std::vector<int>{5, 3}));
    // With no blinking cell at all, nothing is drawn.
    t.put(0, 5, "blink", 0x07);
    g_textOuts = 0;
    DOBLINKING(t.tty);
    EXPECT_EQ(g_textOuts, 0);
}

} // namespace
