// The six blocks of a running copy: allocated zero-filled when the main
// window is created, locked for the life of the program, released after
// the message loop.
#include "shell.h"

#include "script/script.h"

namespace {

HGLOBAL allocate(ShellProcess *p, DWORD size)
{
    return p->blockAlloc ? p->blockAlloc(SHELL_BLOCK_FLAGS, size) : GlobalAlloc(SHELL_BLOCK_FLAGS, size);
}

void release(ShellProcess *p, HGLOBAL block)
{
    if (!block)
        return;
    GlobalUnlock(block);
    if (p->blockFree)
        p->blockFree(block);
    else
        GlobalFree(block);
}

} // namespace

TtyInfo *shell_alloc_blocks(void)
{
    ShellProcess *p = shell_process();
    // The order of allocation is the record's order of reaching them.
    static const DWORD sizes[SHELL_BLOCKS] = {
        sizeof(TtyInfo), sizeof(SettingsBlock), sizeof(EmulatorState), sizeof(ScriptBlock),
        SCREEN_CELLS * sizeof(BYTE), SCREEN_CELLS * sizeof(DWORD),
    };
    HGLOBAL handles[SHELL_BLOCKS] = {};
    void *pointers[SHELL_BLOCKS] = {};
    for (int i = 0; i < SHELL_BLOCKS; ++i) {
        handles[i] = allocate(p, sizes[i]);
        pointers[i] = handles[i] ? GlobalLock(handles[i]) : nullptr;
        if (!pointers[i]) {
            // Give back what was had, newest first; nothing is half linked.
            for (int j = i; j >= 0; --j)
                release(p, handles[j]);
            return nullptr;
        }
    }
    TtyInfo *tty = static_cast<TtyInfo *>(pointers[0]);
    SettingsBlock *block = static_cast<SettingsBlock *>(pointers[1]);
    tty->h_tty_info = handles[0];
    tty->h_settings = handles[1];
    tty->settings = block;
    tty->h_emulator_state = handles[2];
    tty->emulator_state = static_cast<EmulatorState *>(pointers[2]);
    block->hScriptBlock = handles[3];
    block->scriptBlock = pointers[3];
    tty->h_screen_chars = handles[4];
    tty->chars_base = tty->chars = static_cast<BYTE *>(pointers[4]);
    tty->h_screen_attrs = handles[5];
    tty->attrs_base = tty->attrs = static_cast<DWORD *>(pointers[5]);
    return tty;
}

void shell_free_blocks(TtyInfo *tty)
{
    if (!tty)
        return;
    ShellProcess *p = shell_process();
    SettingsBlock *block = static_cast<SettingsBlock *>(tty->settings);
    // Script block, screen characters, screen attributes, emulator state,
    // settings block, terminal record: the record goes last because it
    // holds the other handles.
    release(p, block ? block->hScriptBlock : nullptr);
    release(p, tty->h_screen_chars);
    release(p, tty->h_screen_attrs);
    release(p, tty->h_emulator_state);
    release(p, tty->h_settings);
    release(p, tty->h_tty_info);
}

ShellProcess *shell_process(void)
{
    static ShellProcess process;
    return &process;
}

TtyInfo *shell_tty(HWND window)
{
    return window ? reinterpret_cast<TtyInfo *>(GetWindowLong(window, 0)) : nullptr;
}

SettingsBlock *shell_settings(HWND window)
{
    TtyInfo *tty = shell_tty(window);
    return tty ? static_cast<SettingsBlock *>(tty->settings) : nullptr;
}

EmulatorState *shell_emulator(HWND window)
{
    TtyInfo *tty = shell_tty(window);
    return tty ? tty->emulator_state : nullptr;
}
