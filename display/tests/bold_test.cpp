// Bold text from the host, through the emulator and the painter, must stand
// out from the text around it in the entry's own colours.
#include "terminal_fixture.h"

#include <cstring>

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0);

// The palette of an entry without colour keys: white on blue, yellow bold,
// red underline, green blink, yellow-on-blue reverse, the built-in ANSI set.
void entry_palette(TtyInfo *tty, COLORREF fg, COLORREF brightWhite)
{
    static const COLORREF ansi[16] = {
        RGB(0, 0, 0),       RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128), RGB(128, 0, 0),   RGB(128, 0, 128),
        RGB(128, 128, 0),   RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 255), RGB(0, 255, 0), RGB(0, 255, 255),
        RGB(255, 0, 0),     RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255)};
    for (int i = 0; i < 8; ++i) {
        tty->palette[i] = ansi[i];
        tty->palette[i + 16] = ansi[i + 8];
    }
    tty->palette[8] = kYellow;           // reverse foreground
    tty->palette[9] = kBlue;             // reverse background
    tty->palette[10] = kYellow;          // bold
    tty->palette[11] = RGB(255, 0, 0);   // underscore
    tty->palette[12] = RGB(0, 255, 0);   // blink
    tty->palette[13] = RGB(0, 0, 255);
    tty->palette[14] = kBlue;            // background
    tty->palette[15] = fg;               // foreground
    tty->palette[23] = brightWhite;
    tty->linedraw_fg = fg;
    tty->linedraw_bg = kBlue;
}

struct BoldCase {
    const char *what;
    SHORT type;
    COLORREF fg;        // the entry's foreground
    SHORT boldOverride;
    const char *before; // sent ahead of the bold text
    COLORREF bold;      // the colour the bold letters must show in
    COLORREF normal;    // and the letters after ESC [ 0 m
    COLORREF brightWhite = kWhite;
};

// Cells 0..3 hold the bold word, 5..8 the word after ESC [ 0 m.
TEST(Bold, StandsOutFromNormalText)
{
    const COLORREF lightGrey = RGB(192, 192, 192);
    const BoldCase cases[] = {
        {"VT100, white text: the entry's bold colour", EMU_VT100, kWhite, 0, "", kYellow, kWhite},
        {"ANSI, white text: the entry's bold colour", EMU_ANSI, kWhite, 0, "", kYellow, kWhite},
        {"VT100, bold override", EMU_VT100, kWhite, 1, "", kYellow, kWhite},
        {"ANSI, bold override", EMU_ANSI, kWhite, 1, "", kYellow, kWhite},
        // Where the foreground can be shown lighter the rule stays as it was.
        {"VT100, grey text is lightened", EMU_VT100, lightGrey, 0, "", RGB(233, 233, 233), lightGrey},
        {"ANSI, grey text shows bright white", EMU_ANSI, lightGrey, 0, "", kWhite, lightGrey},
        // A colour SGR is kept as the base the reset returns to.
        {"VT100, bold blue is bright blue", EMU_VT100, kWhite, 0, "\x1b[34m", RGB(0, 0, 255), RGB(0, 0, 128)},
        {"ANSI, bright white darker than the text", EMU_ANSI, kWhite, 0, "", kYellow, kWhite, RGB(242, 242, 242)},
        {"VT100, bold white, white text", EMU_VT100, kWhite, 0, "\x1b[37m", kYellow, RGB(192, 192, 192)},
        // The first-run entry's near-white text: lightening it would add too
        // little to be seen.
        {"VT100, near-white text", EMU_VT100, RGB(220, 223, 228), 0, "", kYellow, RGB(220, 223, 228)},
        {"ANSI, bright white barely lighter than the text", EMU_ANSI, RGB(220, 223, 228), 0, "", kYellow,
         RGB(220, 223, 228), RGB(242, 242, 242)},
        {"VT100, bold white, grey text", EMU_VT100, RGB(192, 192, 192), 0, "\x1b[37m", kWhite, RGB(192, 192, 192)},
    };
    for (const BoldCase &c : cases) {
        const bool pictured = &c == &cases[0] || &c == &cases[1];
        TerminalOptions o;
        o.emulation = c.type;
        o.defaultAttr = 0xEF;
        o.rows = 2;
        o.cols = 12;
        Terminal t(o);
        entry_palette(t.tty, c.fg, c.brightWhite);
        SETEMULATORDEFAULTS(t.tty, 0xEF, t.tty->rows, t.tty->cols, 100);
        SETEMULATORMODE(t.st, c.type);
        t.st->bold_override = c.boldOverride;
        std::string text = std::string(c.before) + "\x1b[1mBOLD\x1b[0m NORM";
        SETEMULATORDATA(t.tty, reinterpret_cast<const BYTE *>(text.data()), int(text.size()));
        t.paint();
        for (int col = 0; col < 4; ++col) {
            EXPECT_GT(t.count_colour(0, col, c.bold), 0) << c.what << ", bold cell " << col;
            EXPECT_EQ(t.count_colour(0, col, c.normal), 0) << c.what << ", bold cell " << col;
        }
        for (int col = 5; col < 9; ++col)
            EXPECT_GT(t.count_colour(0, col, c.normal), 0) << c.what << ", normal cell " << col;
        if (pictured)
            t.save_png(c.type == EMU_ANSI ? "display_bold_ansi.png" : "display_bold_vt100.png");
    }
}

} // namespace
