// What DefWindowProc's files share.
#pragma once

#include "windows.h"

// SC_MOVE and SC_SIZE: the low four bits say the mouse started it (HTCAPTION
// for a move, 1 to 8 for the edges of a size), 0 the keyboard.
void defwnd_move_size(HWND hwnd, WPARAM wp, LPARAM lp);
