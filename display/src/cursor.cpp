// The caret: a block or a bar at the cursor cell, existing only while the
// terminal window has the focus and the terminal is online.
#include "video_internal.h"

#include <algorithm>

using namespace video;

namespace {

const int kBarHeight = 2;
const int kBarLift = 4; // the bar sits this far above the cell's bottom, less its height

void show_if_wanted(TtyInfo *tty)
{
    EmulatorState *st = mutable_state(tty);
    if (tty->cursor_on > 0 && st && st->caret_shown)
        ShowCaret(tty->hwnd_terminal);
}

} // namespace

extern "C" {

int WINAPI TOGGLECURSOR(TtyInfo *tty, int on)
{
    EmulatorState *st = tty ? mutable_state(tty) : nullptr;
    if (!st || tty->cursor_on <= 0)
        return 0;
    if (on) {
        st->caret_shown = 1;
        ShowCaret(tty->hwnd_terminal);
    } else if (st->caret_shown) {
        st->caret_shown = 0;
        HideCaret(tty->hwnd_terminal);
    }
    return 1;
}

int WINAPI CREATETHECURSER(HWND hwnd, TtyInfo *tty)
{
    if (!tty)
        return 0;
    CreateCaret(hwnd, nullptr, tty->cell_width, tty->block_cursor ? tty->cell_height : kBarHeight);
    show_if_wanted(tty);
    return 1;
}

int WINAPI SETTHECURSOR(TtyInfo *tty, DWORD position)
{
    if (!tty)
        return 0;
    int row = SHORT(HIWORD(position)), col = SHORT(LOWORD(position));
    if (row == tty->caret_row && col == tty->caret_col)
        return 1;
    if (row > tty->rows - 1)
        row = tty->rows - 1;
    tty->caret_row = SHORT(row);
    tty->caret_col = SHORT(col);
    if (row >= 0 && col >= 0 && tty->has_focus) {
        // The caret follows the cell to where a horizontally scrolled view
        // shows it.
        int x = (col - std::max<int>(0, state_of(tty).h_offset)) * tty->cell_width;
        int y = row * tty->cell_height + text_top(tty);
        if (!tty->block_cursor)
            y += tty->cell_height - kBarLift;
        SetCaretPos(x, y);
    }
    return 1;
}

int WINAPI SETTTYFOCUS(HWND hwnd, TtyInfo *tty)
{
    if (!tty)
        return 0;
    tty->has_focus = 1;
    if (tty->online) {
        CreateCaret(hwnd, nullptr, tty->cell_width, tty->block_cursor ? tty->cell_height : kBarHeight);
        DWORD cell = MAKELONG(WORD(tty->caret_col), WORD(tty->caret_row));
        tty->caret_row = tty->caret_col = -1;
        SETTHECURSOR(tty, cell);
        show_if_wanted(tty);
    }
    return 1;
}

int WINAPI KILLTTYFOCUS(HWND hwnd, TtyInfo *tty)
{
    if (!tty)
        return 0;
    tty->has_focus = 0;
    if (tty->online)
        DestroyCaret();
    return 1;
}

} // extern "C"
