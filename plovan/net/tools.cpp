// The network commands until they land.
#include "net/tools.h"

int net_command(HWND, int, LPARAM) { return 1; }
