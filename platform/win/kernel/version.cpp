#include "windows.h"

// Windows 3.1 in the low word (minor 10 in the high byte), a DOS 5 in the high word.
DWORD GetVersion(void) { return 0x05000A03u; }
