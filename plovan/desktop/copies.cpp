// The copies of the program: found by their window class, listed in the
// Window pop-up, brought to the front and told commands.
#include "desktop/copies.h"

#include "shell.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kTitleSize = 256;
constexpr int kClassSize = 64;

struct CopyWalk {
    SettingsBlock *block;
    HWND self;
    int selfPosition; // 0: not met
};

// The item's name: what follows the first "-" of the title, else all of it.
const char *item_name(const char *title)
{
    const char *dash = std::strchr(title, '-');
    return dash ? dash + 1 : title;
}

int copies_limit() { return SETTINGS_COPY_MAX < COPIES_LISTED_MAX ? SETTINGS_COPY_MAX : COPIES_LISTED_MAX; }

BOOL CALLBACK list_one(HWND hwnd, LPARAM lParam)
{
    CopyWalk *walk = reinterpret_cast<CopyWalk *>(lParam);
    char name[kClassSize];
    if (GetClassName(hwnd, name, sizeof name) <= 0)
        return FALSE;
    if (std::strcmp(name, COPIES_CLASS) != 0)
        return TRUE;
    SettingsBlock *block = walk->block;
    if (block->copyCount >= copies_limit())
        return FALSE;
    char title[kTitleSize] = "";
    GetWindowText(hwnd, title, sizeof title);
    const int n = block->copyCount;
    block->copyWindows[n] = hwnd;
    block->copyCommands[n] = COPIES_COMMAND_BASE + n;
    block->copyCount = n + 1;
    const int own = hwnd == walk->self || (block->ownTask && GetWindowTask(hwnd) == block->ownTask);
    if (hwnd == walk->self)
        walk->selfPosition = n + 1;
    if (block->windowMenu) {
        char text[kTitleSize + 8];
        std::snprintf(text, sizeof text, "&%d %s", n + 1, item_name(title));
        AppendMenu(block->windowMenu, MF_STRING | (own ? MF_CHECKED : MF_UNCHECKED), (UINT_PTR)block->copyCommands[n],
                   text);
    }
    return TRUE;
}

struct Broadcast {
    int command;
    LPARAM parameter;
};

BOOL CALLBACK tell_one(HWND hwnd, LPARAM lParam)
{
    const Broadcast *b = reinterpret_cast<const Broadcast *>(lParam);
    char name[kClassSize];
    if (GetClassName(hwnd, name, sizeof name) <= 0)
        return FALSE;
    if (std::strcmp(name, COPIES_CLASS) == 0)
        SendMessage(hwnd, WM_COMMAND, (WPARAM)b->command, b->parameter);
    return TRUE;
}

int relist(HWND window, int noRedraw, int *selfPosition)
{
    SettingsBlock *block = shell_settings(window);
    if (!block)
        return 0;
    if (block->windowMenu)
        for (int i = 0; i < block->copyCount; i++)
            DeleteMenu(block->windowMenu, (UINT)block->copyCommands[i], MF_BYCOMMAND);
    block->copyCount = 0;
    CopyWalk walk{block, window, 0};
    EnumWindows(list_one, reinterpret_cast<LPARAM>(&walk));
    // A copy's number is its place in the list, the same in every copy
    // since the walk has one order for all processes.
    if (walk.selfPosition)
        block->copyNumber = walk.selfPosition;
    if (!noRedraw)
        DrawMenuBar(window);
    if (selfPosition)
        *selfPosition = walk.selfPosition;
    return block->copyCount;
}

} // namespace

int copies_relist(HWND window, int noRedraw) { return relist(window, noRedraw, nullptr); }

int copies_list(HWND window)
{
    int self = 0;
    const int count = relist(window, 0, &self);
    return self ? self : count;
}

void copies_bring_to_front(HWND window, int index)
{
    SettingsBlock *block = shell_settings(window);
    if (!block)
        return;
    int position = -1;
    for (int i = 0; i < block->copyCount; i++)
        if (block->copyCommands[i] == index)
            position = i;
    if (position < 0)
        return;
    HWND target = block->copyWindows[position];
    if (LayerWindowProcess(target) != LayerWindowProcess(window)) {
        // Another process places its own window: it answers to its number.
        PostMessage(target, WM_SHELL_ACTIVATE_COPY, (WPARAM)(position + 1), (LPARAM)(UINT_PTR)window);
        return;
    }
    if (!IsWindow(target))
        return;
    if (IsIconic(target))
        ShowWindow(target, SW_RESTORE);
    SetWindowPos(target, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void copies_activate_number(HWND window, int number)
{
    SettingsBlock *block = shell_settings(window);
    if (!block)
        return;
    relist(window, 1, nullptr);
    if (number < 1 || number > COPIES_HOST_MAX || number > block->copyCount)
        return;
    for (int i = 0; i < block->copyCount; i++)
        PostMessage(block->copyWindows[i], WM_SHELL_ACTIVATE_COPY, (WPARAM)number, (LPARAM)(UINT_PTR)window);
}

void copies_tell_all(int command, LPARAM parameter)
{
    Broadcast b{command, parameter};
    EnumWindows(tell_one, reinterpret_cast<LPARAM>(&b));
}
