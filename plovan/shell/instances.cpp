// How many copies run: their main windows, found across processes.
#include "cmdline.h"

#include <cstring>

namespace {

BOOL CALLBACK count_copy(HWND hwnd, LPARAM lParam)
{
    char name[64];
    // The class name exactly as the program registers it. A window whose
    // name cannot be read has gone while the walk ran: it is skipped, since
    // ending the walk there would count too few copies for the limit.
    if (GetClassName(hwnd, name, sizeof name) > 0 && std::strcmp(name, PLOVAN_WINDOW_CLASS) == 0)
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
