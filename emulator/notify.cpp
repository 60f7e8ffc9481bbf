// Notifications to the main window and replies for the host.
#include <string.h>

#include "emu.h"

LRESULT emu_notify(EmulatorState *st, int id, LPARAM value)
{
    if (!st->notify_hwnd)
        return 0;
    // The receiver may paint the window: no pixel move may be left pending.
    emu_paint_settle(st);
    return SendMessage(st->notify_hwnd, WM_COMMAND, (WPARAM)id, value);
}

void emu_post(EmulatorState *st, int id, LPARAM value)
{
    if (st->notify_hwnd)
        PostMessage(st->notify_hwnd, WM_COMMAND, (WPARAM)id, value);
}

void emu_reply(EmulatorState *st, const char *text)
{
    // line_chars doubles as the reply buffer; the receiver copies it before
    // the emulator touches the buffer again (the send is synchronous).
    size_t n = strlen(text);
    if (n > sizeof st->line_chars - 1)
        n = sizeof st->line_chars - 1;
    memcpy(st->line_chars, text, n);
    st->line_chars[n] = 0;
    emu_notify(st, EMN_SEND, (LPARAM)st->line_chars);
}
