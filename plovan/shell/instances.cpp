// How many copies run: their main windows, found across processes.
#include "cmdline.h"

#include <strings.h>

namespace {

BOOL CALLBACK count_copy(HWND hwnd, LPARAM lParam)
{
    char name[64];
    // Class names compare without regard to case, as in Windows.
    if (GetClassName(hwnd, name, sizeof name) > 0 && strcasecmp(name, PLOVAN_WINDOW_CLASS) == 0)
        ++*reinterpret_cast<int *>(lParam);
    return TRUE;
}

} // namespace

int instances_count(void)
{
    int count = 0;
    EnumWindows(count_copy, reinterpret_cast<LPARAM>(&count));
    return count;
}

int instances_check(const SettingsBlock *block, int count)
{
    if (block && block->maxInstancePresent && block->maxInstance < count)
        return INSTANCES_REFUSED;
    return INSTANCES_ALLOWED;
}
