// What the files of the display library share: the record's geometry, the
// colour and font rules of a cell, the display translation and the caret
// guard around painting.
#pragma once

#include "qrxvideo.h"
#include "qrxvt100.h"

namespace video {

// ansi_flags bits that give a cell its colours from the second colour byte.
enum : SHORT {
    ANSI_FG_BRIGHT = 0x01,
    ANSI_BG_BRIGHT = 0x02,
    ANSI_REVERSE_FG = 0x04,
    ANSI_REVERSE_BG = 0x08,
    ANSI_LINEDRAW_FG = 0x10,
    ANSI_LINEDRAW_BG = 0x20,
};

const int kPaletteBlink = 12; // blinking text shows in this palette colour
const int kPaletteBold = 10;  // the entry's bold colour
const int kPaletteSetting8 = 8, kPaletteSetting15 = 15;

// The record's emulator state, or a zeroed one when it has none, so that a
// record without one paints as a plain VT100 instead of crashing.
const EmulatorState &state_of(const TtyInfo *tty);
EmulatorState *mutable_state(TtyInfo *tty);

inline int text_top(const TtyInfo *tty) { return tty->tool_bar_height + tty->button_bar_height; }
inline bool is_tvi(SHORT type) { return type == EMU_TVI925 || type == EMU_WYSE50; }

// The attribute of blank cells: the emulator's current attribute for the
// types 1-3, else default_attr.
DWORD blank_attr(const TtyInfo *tty);

// Live rows and columns, clamped to the buffer.
int live_rows(const TtyInfo *tty);
int live_cols(const TtyInfo *tty);

// Colours of a run.
struct CellColours {
    COLORREF fg, bg;
};
CellColours cell_colours(const TtyInfo *tty, const EmulatorState &st, DWORD attr);
// The lightened form of a colour (half intensity for the TVI/Wyse types).
COLORREF lighten_colour(COLORREF c, bool half);
// The font of a run (the screen font when the one asked for is missing).
HFONT cell_font(const TtyInfo *tty, const EmulatorState &st, DWORD attr);

// The character a cell shows and the attribute it is drawn with; clears a
// line-drawing bit the character cannot use in the buffer's attribute.
BYTE display_char(const EmulatorState &st, BYTE ch, DWORD *attr, bool *dropBit);

// Hides the terminal's caret for the life of the guard (balanced with
// HideCaret/ShowCaret, so a caret the host hid stays hidden).
class CaretOff {
public:
    explicit CaretOff(const TtyInfo *tty) : hwnd_(tty->hwnd_terminal) { HideCaret(hwnd_); }
    ~CaretOff() { ShowCaret(hwnd_); }
    CaretOff(const CaretOff &) = delete;
    CaretOff &operator=(const CaretOff &) = delete;

private:
    HWND hwnd_;
};

// Draws a run of a double line: the cells from start cover two screen
// columns each; double size shows the run's top or bottom half.
void paint_doubled(TtyInfo *tty, HDC hdc, int start, int y, DWORD attr, int count, const BYTE *chars);

// The double-width or double-size bits of a row's line, 0 for a single
// line. A line any of whose cells is double is a double line: each of its
// cells covers two screen columns, as on a VT100 (cells written later lack
// the bits). The ANSI type has no double lines.
DWORD line_double_bits(const TtyInfo *tty, const EmulatorState &st, int row);

// Inverts the selected cells of rows [r0, r1) x screen columns [c0, c1).
void invert_selected(HDC hdc, const TtyInfo *tty, int r0, int r1, int c0, int c1);
// Inverts one cell, which covers `span` screen columns (CELLSPAN).
void invert_cell(HDC hdc, const TtyInfo *tty, int row, int col, int span);

} // namespace video
