// Closing the window while code deeper in the stack waits for the network
// or replays a trace would free the blocks that code still uses.
#include "shell.h"

void shell_begin_wait(HWND window)
{
    if (SettingsBlock *block = shell_settings(window))
        block->waitDepth++;
}

void shell_end_wait(HWND window)
{
    SettingsBlock *block = shell_settings(window);
    if (!block || block->waitDepth <= 0)
        return;
    if (--block->waitDepth == 0 && block->closeDeferred) {
        block->closeDeferred = 0;
        block->closeWithoutAsking = 1; // the user answered when the close came
        PostMessage(window, WM_CLOSE, 0, 0);
    }
}

int shell_close_pending(HWND window)
{
    SettingsBlock *block = shell_settings(window);
    return block && block->closeDeferred;
}
