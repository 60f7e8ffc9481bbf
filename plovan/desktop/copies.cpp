#include "desktop/copies.h"

int copies_list(HWND) { return 1; }
void copies_bring_to_front(HWND, int) {}
void copies_activate_number(HWND, int) {}
