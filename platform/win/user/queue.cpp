// The message queue of this process and the loops over it.
//
// Retrieval order, as Windows documents it: posted and input messages in the
// order they arrived; then WM_QUIT once PostQuitMessage was called and no
// posted or input message is left (ahead of painting and timers, so a window
// that never validates cannot keep the program from ending); then WM_PAINT for
// a window with an update region; then WM_TIMER. A window filter takes only
// that window's messages (not its children's) and never WM_QUIT.
#include "backend.h"
#include "remote.h"
#include "userstate.h"

#include <algorithm>
#include <utility>
#include <climits>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unistd.h>
#include <cctype>

uint64_t now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

DWORD GetTickCount(void) { return DWORD(now_ms()); }
DWORD GetCurrentTime(void) { return GetTickCount(); }

namespace {

bool in_range(UINT msg, UINT min, UINT max) { return (min == 0 && max == 0) || (msg >= min && msg <= max); }

void stamp(MSG *m)
{
    m->time = GetTickCount();
    POINT pt{};
    backend_cursor_pos(&pt);
    m->pt = pt;
}

bool is_input(UINT msg)
{
    return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
}

bool take_queued(HWND filter, UINT min, UINT max, bool remove, MSG *out)
{
    UserState &s = user();
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        if (filter && it->msg.hwnd != filter)
            continue;
        if (!in_range(it->msg.message, min, max))
            continue;
        *out = it->msg;
        QueuedMessage q = *it;
        s.last_taken = q.msg;
        s.last_taken_from_other = q.from_other_process;
        if (remove)
            s.queue.erase(it);
        if (is_input(q.msg.message)) {
            keys_note_message(q.msg, false);
            if (q.msg.message >= WM_KEYFIRST && q.msg.message <= WM_KEYLAST)
                s.last_key = q;
        }
        return true;
    }
    return false;
}

// One look at everything that can give a message. The Qt events that are
// ready are run first, so input and watched descriptors come in.
bool peek_once(HWND filter, UINT min, UINT max, bool remove, MSG *out)
{
    UserState &s = user();
    if (take_queued(filter, min, max, remove, out))
        return true;
    if (s.quit && !filter && in_range(WM_QUIT, min, max)) {
        memset(out, 0, sizeof(*out));
        out->message = WM_QUIT;
        out->wParam = WPARAM(s.quit_code);
        stamp(out);
        if (remove)
            s.quit = false;
        return true;
    }
    if (in_range(WM_PAINT, min, max)) {
        if (HWND p = paint_next(filter)) {
            memset(out, 0, sizeof(*out));
            out->hwnd = p;
            out->message = WM_PAINT;
            stamp(out);
            return true; // stays until the update region is validated
        }
    }
    return timers_take(filter, min, max, remove, out);
}

void note_retrieved(const MSG &m)
{
    user().message_time = m.time;
    user().message_pos = DWORD(MAKELONG(m.pt.x, m.pt.y));
}

int wait_budget_ms()
{
    uint64_t due = 0;
    if (!timers_next_due(&due))
        return INT_MAX;
    uint64_t now = now_ms();
    return due <= now ? 0 : int(std::min<uint64_t>(due - now, INT_MAX));
}

} // namespace

void queue_post(const QueuedMessage &m) { user().queue.push_back(m); }

void queue_post_input(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, const char *chars, int nchars)
{
    UserState &s = user();
    if (msg == WM_MOUSEMOVE && !s.queue.empty()) {
        // Windows keeps only the latest position of a run of moves.
        QueuedMessage &last = s.queue.back();
        if (last.msg.message == WM_MOUSEMOVE && last.msg.hwnd == hwnd && last.msg.wParam == wp) {
            last.msg.lParam = lp;
            stamp(&last.msg);
            return;
        }
    }
    QueuedMessage q;
    q.msg.hwnd = hwnd;
    q.msg.message = msg;
    q.msg.wParam = wp;
    q.msg.lParam = lp;
    stamp(&q.msg);
    if (chars && nchars >= 0) {
        q.nchars = std::min(nchars, int(sizeof(q.chars)));
        memcpy(q.chars, chars, size_t(q.nchars));
    }
    keys_note_message(q.msg, true);
    s.queue.push_back(q);
}

void queue_remove_window(HWND hwnd)
{
    auto &q = user().queue;
    q.erase(std::remove_if(q.begin(), q.end(), [hwnd](const QueuedMessage &m) { return m.msg.hwnd == hwnd; }),
            q.end());
}

BOOL PeekMessage(MSG *msg, HWND hwnd, UINT min, UINT max, UINT flags)
{
    if (!msg)
        return FALSE;
    user_start();
    backend_pump(-1);
    if (!peek_once(hwnd, min, max, (flags & PM_REMOVE) != 0, msg))
        return FALSE;
    note_retrieved(*msg);
    return TRUE;
}

BOOL GetMessage(MSG *msg, HWND hwnd, UINT min, UINT max)
{
    if (!msg)
        return FALSE;
    user_start();
    for (;;) {
        backend_pump(-1);
        if (peek_once(hwnd, min, max, true, msg)) {
            note_retrieved(*msg);
            return msg->message != WM_QUIT;
        }
        backend_pump(wait_budget_ms());
    }
}

void WaitMessage(void)
{
    user_start();
    backend_pump(-1);
    MSG m;
    while (!peek_once(nullptr, 0, 0, false, &m))
        backend_pump(wait_budget_ms());
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> tops = user().tops;
        for (HWND t : tops)
            PostMessage(t, msg, wp, lp);
        for (const RemoteWindow &r : remote_windows()) {
            BOOL delivered = FALSE;
            remote_send(r.hwnd, msg, wp, lp, TRUE, &delivered);
        }
        return TRUE;
    }
    if (hwnd && win_is_remote(hwnd)) {
        BOOL delivered = FALSE;
        remote_send(hwnd, msg, wp, lp, TRUE, &delivered);
        return delivered;
    }
    if (hwnd && !win_get(hwnd))
        return FALSE;
    QueuedMessage q;
    q.msg.hwnd = hwnd;
    q.msg.message = msg;
    q.msg.wParam = wp;
    q.msg.lParam = lp;
    q.from_other_process = std::exchange(user().next_post_from_other_process, false);
    stamp(&q.msg);
    queue_post(q);
    return TRUE;
}

BOOL PostAppMessage(HTASK task, UINT msg, WPARAM wp, LPARAM lp)
{
    if ((uintptr_t)task == (uintptr_t)getpid() || !task)
        return PostMessage(nullptr, msg, wp, lp);
    return FALSE; // other tasks are reached through their windows
}

void PostQuitMessage(int code)
{
    user().quit = true;
    user().quit_code = code;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> tops = user().tops;
        for (HWND t : tops)
            win_send(t, msg, wp, lp);
        for (const RemoteWindow &r : remote_windows()) {
            BOOL delivered = FALSE;
            remote_send(r.hwnd, msg, wp, lp, FALSE, &delivered);
        }
        return 0;
    }
    if (win_is_remote(hwnd)) {
        BOOL delivered = FALSE;
        return remote_send(hwnd, msg, wp, lp, FALSE, &delivered);
    }
    return win_send(hwnd, msg, wp, lp);
}

// Messages from other tasks are taken by the endpoint while it waits; a
// handler can tell them by InSendMessage (FALSE for this task's own sends).
BOOL InSendMessage(void) { return user().inter_task; }
void ReplyMessage(LRESULT) {}

LRESULT DispatchMessage(const MSG *msg)
{
    if (!msg)
        return 0;
    if ((msg->message == WM_TIMER || msg->message == WM_SYSTIMER) && msg->lParam) {
        auto proc = (TIMERPROC)msg->lParam;
        proc(msg->hwnd, msg->message, UINT(msg->wParam), GetTickCount());
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    // The MSG is the caller's copy: it is the other process's when it is the
    // one retrieved last from the queue and that one came from there.
    UserState &s = user();
    const MSG &t = s.last_taken;
    s.next_from_other_process = s.last_taken_from_other && t.hwnd == msg->hwnd && t.message == msg->message &&
                                t.wParam == msg->wParam && t.lParam == msg->lParam && t.time == msg->time;
    LRESULT r = win_send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    s.next_from_other_process = false; // a window without a procedure took nothing
    return r;
}

BOOL LayerMessageFromOtherProcess(void) { return user().from_other_process; }

DWORD GetQueueStatus(UINT flags)
{
    backend_pump(-1);
    UserState &s = user();
    UINT now = 0;
    for (const QueuedMessage &q : s.queue) {
        UINT m = q.msg.message;
        if (m >= WM_KEYFIRST && m <= WM_KEYLAST)
            now |= QS_KEY;
        else if (m == WM_MOUSEMOVE)
            now |= QS_MOUSEMOVE;
        else if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST)
            now |= QS_MOUSEBUTTON;
        else
            now |= QS_POSTMESSAGE;
    }
    if (paint_next(nullptr))
        now |= QS_PAINT;
    uint64_t due = 0;
    if (timers_next_due(&due) && due <= now_ms())
        now |= QS_TIMER;
    now &= flags;
    return MAKELONG(now, now); // nothing is "new since last time" here: both words alike
}

BOOL GetInputState(void)
{
    return (GetQueueStatus(QS_KEY | QS_MOUSEBUTTON) & 0xFFFF) != 0;
}

DWORD GetMessageTime(void) { return user().message_time; }
DWORD GetMessagePos(void) { return user().message_pos; }
LONG GetMessageExtraInfo(void) { return 0; }

// Registered messages: 0xC000-0xFFFF, one per name (case-insensitive). The
// number comes from a hash of the name, so that separate processes agree on
// it without talking (unless two names collide, when the later one probes on).
UINT RegisterWindowMessage(LPCSTR name)
{
    if (!name || !*name)
        return 0;
    auto &names = user().registered_messages;
    uint32_t h = 2166136261u;
    for (const char *p = name; *p; ++p)
        h = (h ^ uint8_t(tolower(uint8_t(*p)))) * 16777619u;
    for (unsigned probe = 0; probe < 0x4000; ++probe) {
        UINT msg = 0xC000 + (h + probe) % 0x4000;
        auto it = names.find(msg);
        if (it == names.end()) {
            names[msg] = name;
            return msg;
        }
        if (strcasecmp(it->second.c_str(), name) == 0)
            return msg;
    }
    return 0;
}
