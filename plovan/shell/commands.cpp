#include "commands.h"

int shell_dispatch(HWND, int, LPARAM) { return 0; }
