// The vertical scroll bar of the terminal window follows history_top.
#include "emu.h"

// Bound weakly: the layer's scroll bars may come later than this library,
// and without them there is no bar to move.
#pragma weak SetScrollPos

int emu_set_scroll_pos(TtyInfo *tty, int pos)
{
    if (!tty->hwnd_terminal || !&SetScrollPos)
        return 0;
    return SetScrollPos(tty->hwnd_terminal, SB_VERT, pos, TRUE);
}
