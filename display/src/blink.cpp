// Blinking text (the main window's timer 4) and the message-pumping sleep.
#include "video_internal.h"

#include <memory>

using namespace video;

namespace {

bool any_blinking(const TtyInfo *tty)
{
    const int cells = live_rows(tty) * SCREEN_STRIDE;
    for (int i = 0; i < cells; ++i)
        if (tty->attrs[i] & ATTR_BLINK)
            return true;
    return false;
}

// The sleeps in progress: one slot per nested WSLEEP.
const int kSleepSlots = 10;

struct SleepSlot {
    UINT timer = 0;
    bool done = false;
};

struct SleepTable {
    SleepSlot slots[kSleepSlots];
};

std::unique_ptr<SleepTable> &sleep_table()
{
    static std::unique_ptr<SleepTable> table;
    return table;
}

void CALLBACK sleep_timer(HWND, UINT, UINT id, DWORD) { WSLEEP(0, id); }

bool table_empty(const SleepTable &t)
{
    for (const SleepSlot &s : t.slots)
        if (s.timer)
            return false;
    return true;
}

int end_sleep(UINT id)
{
    std::unique_ptr<SleepTable> &table = sleep_table();
    if (!table)
        return 0;
    for (SleepSlot &s : table->slots)
        if (s.timer == id) {
            KillTimer(nullptr, id);
            s.done = true;
            return 1;
        }
    return 0;
}

int sleep_for(UINT ms)
{
    std::unique_ptr<SleepTable> &table = sleep_table();
    if (!table)
        table = std::make_unique<SleepTable>();
    int slot = -1;
    for (int i = 0; i < kSleepSlots; ++i)
        if (table->slots[i].timer == 0) {
            slot = i;
            break;
        }
    if (slot < 0)
        return 0;
    UINT id = SetTimer(nullptr, 0, ms, sleep_timer);
    if (!id) {
        if (table_empty(*table))
            table.reset();
        return 0;
    }
    table->slots[slot] = {id, false};
    MSG msg;
    // The table may be re-made by nested sleeps, so it is looked up again
    // on every round.
    while (!sleep_table()->slots[slot].done) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            // WM_QUIT ends this wait and, posted again, the loops around it.
            KillTimer(nullptr, id);
            PostQuitMessage(int(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    sleep_table()->slots[slot] = {};
    if (table_empty(*sleep_table()))
        sleep_table().reset();
    return 1;
}

} // namespace

extern "C" {

int WINAPI DOBLINKING(TtyInfo *tty)
{
    EmulatorState *st = tty ? mutable_state(tty) : nullptr;
    if (!st || !tty->attrs)
        return 0;
    {
        CaretOff caret(tty);
        if (any_blinking(tty)) {
            HDC hdc = GetDC(tty->hwnd_terminal);
            if (hdc) {
                REFRESHSCREEN(tty->hwnd_terminal, hdc, tty, 0, tty->rows, 0, tty->cols, st->blink_phase, 1);
                ReleaseDC(tty->hwnd_terminal, hdc);
            }
            RESETHIGHLIGHT(tty->hwnd_terminal, tty);
        }
        st->blink_phase = st->blink_phase ? 0 : 1;
    }
    return 1;
}

int WINAPI WSLEEP(UINT ms, UINT id)
{
    if (id != 0)
        return end_sleep(id);
    return sleep_for(ms);
}

} // extern "C"
