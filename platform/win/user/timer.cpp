// Timers. A due timer is not a queued message: WM_TIMER is made when nothing
// else waits, so a timer never has more than one WM_TIMER pending (Windows
// coalesces them the same way), and KillTimer leaves none behind.
#include "userstate.h"

#include <algorithm>

namespace {

// Windows never fires timers faster than this either.
constexpr UINT MIN_PERIOD_MS = 10;

Timer *find_timer(HWND hwnd, UINT id)
{
    for (Timer &t : user().timers)
        if (t.hwnd == hwnd && t.id == id)
            return &t;
    return nullptr;
}

UINT new_anonymous_id()
{
    UserState &s = user();
    for (;;) {
        UINT id = s.next_timer_id++;
        if (s.next_timer_id == 0)
            s.next_timer_id = 1;
        if (id && !find_timer(nullptr, id))
            return id;
    }
}

} // namespace

UINT SetTimer(HWND hwnd, UINT id, UINT ms, TIMERPROC proc)
{
    UINT period = std::max(ms, MIN_PERIOD_MS);
    if (hwnd) {
        if (!win_get(hwnd))
            return 0;
        if (Timer *t = find_timer(hwnd, id)) {
            // Setting it again replaces the old one: new period, new callback.
            t->period = period;
            t->proc = proc;
            t->due = now_ms() + period;
            return id ? id : 1;
        }
    } else {
        if (!proc)
            return 0; // a timer without a window needs its callback
        id = new_anonymous_id();
    }
    Timer t;
    t.hwnd = hwnd;
    t.id = id;
    t.period = period;
    t.proc = proc;
    t.due = now_ms() + period;
    user().timers.push_back(t);
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id)
{
    auto &v = user().timers;
    auto it = std::find_if(v.begin(), v.end(), [&](const Timer &t) { return t.hwnd == hwnd && t.id == id; });
    if (it == v.end())
        return FALSE;
    v.erase(it);
    return TRUE;
}

void timers_remove_window(HWND hwnd)
{
    auto &v = user().timers;
    v.erase(std::remove_if(v.begin(), v.end(), [hwnd](const Timer &t) { return t.hwnd == hwnd; }), v.end());
}

bool timers_next_due(uint64_t *due)
{
    auto &v = user().timers;
    if (v.empty())
        return false;
    *due = std::min_element(v.begin(), v.end(), [](const Timer &a, const Timer &b) { return a.due < b.due; })->due;
    return true;
}

bool timers_take(HWND filter, UINT min, UINT max, bool remove, MSG *out)
{
    bool all = min == 0 && max == 0;
    if (!all && (WM_TIMER < min || WM_TIMER > max))
        return false;
    uint64_t now = now_ms();
    Timer *best = nullptr;
    for (Timer &t : user().timers) {
        if (t.due > now || (filter && t.hwnd != filter))
            continue;
        if (!best || t.due < best->due)
            best = &t;
    }
    if (!best)
        return false;
    out->hwnd = best->hwnd;
    out->message = WM_TIMER;
    out->wParam = best->id;
    out->lParam = (LPARAM)best->proc;
    out->time = DWORD(now);
    out->pt = {};
    if (remove)
        best->due = now + best->period;
    return true;
}
