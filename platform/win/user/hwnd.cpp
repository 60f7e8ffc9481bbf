#include "windows.h"

#include <unistd.h>

// Window handles: process id above, a per-process index in the low 16 bits.
int LayerWindowProcess(HWND hwnd) { return int((uintptr_t)hwnd >> 16); }

HWND LayerWindowFromWord(WORD w)
{
    if (w == 0)
        return nullptr;
    return (HWND)(((uintptr_t)getpid() << 16) | w);
}
