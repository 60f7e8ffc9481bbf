// Gathered painting. While SETEMULATORDATA runs, every repaint the machine
// asks for only marks the cells, and scrolls of a region only count the rows
// its pixels have to move; at the end the window pixels are moved once
// (ScrollWindowEx) and each marked run of rows is painted once (DOREFRESH).
// Outside a call the requests paint at once, as before.
//
// Calls that follow each other faster than a frame (a host sending as fast
// as the line goes) do not each paint: the marks wait for a timer on the
// terminal window, so a screen is painted at most once a frame however the
// stream is cut. The first call after a quiet frame paints at once.
//
// The invariant: the window shows what the buffer held at the last paint,
// moved by the pending scroll; every cell that changed since is marked. So a
// marked cell may always be painted again, and the pending pixel move is
// turned into marks (settled) before anyone else may paint the window.
#include "emu.h"

#include <string.h>

static inline int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

static void mark(EmulatorState *st, int r0, int r1, int c0, int c1)
{
    r0 = clampi(r0, 0, SCREEN_MAX_ROWS);
    r1 = clampi(r1, 0, SCREEN_MAX_ROWS);
    c0 = clampi(c0, 0, SCREEN_STRIDE);
    c1 = clampi(c1, 0, SCREEN_STRIDE);
    if (c0 >= c1)
        return;
    for (int r = r0; r < r1; r++) {
        if (st->dirty_to[r] <= st->dirty_from[r]) {
            st->dirty_from[r] = (SHORT)c0;
            st->dirty_to[r] = (SHORT)c1;
        } else {
            if (c0 < st->dirty_from[r])
                st->dirty_from[r] = (SHORT)c0;
            if (c1 > st->dirty_to[r])
                st->dirty_to[r] = (SHORT)c1;
        }
    }
}

void emu_refresh(TtyInfo *tty, int first_row, int end_row, int first_col, int end_col)
{
    EmulatorState *st = tty->emulator_state;
    if (st && st->paint_depth > 0) {
        // Text marks the cursor's row after every run and control: mostly
        // a row already marked as wide.
        if (end_row == first_row + 1 && first_row >= 0 && first_row < SCREEN_MAX_ROWS &&
            st->dirty_from[first_row] <= first_col && st->dirty_to[first_row] >= end_col &&
            st->dirty_to[first_row] > st->dirty_from[first_row])
            return;
        mark(st, first_row, end_row, first_col, end_col);
    } else {
        DOREFRESH(tty, first_row, end_row, first_col, end_col);
    }
}

void emu_paint_settle(EmulatorState *st)
{
    if (st->paint_scroll <= 0)
        return;
    mark(st, st->paint_scroll_top, st->paint_scroll_bottom, 0, st->term_cols);
    st->paint_scroll = 0;
}

void emu_paint_scroll_up(EmulatorState *st, TtyInfo *tty, int top, int bottom)
{
    if (st->paint_depth <= 0) {
        emu_refresh_all(st, tty);
        return;
    }
    top = clampi(top, 0, SCREEN_MAX_ROWS);
    bottom = clampi(bottom, top, SCREEN_MAX_ROWS);
    if (top >= bottom)
        return;
    if (st->paint_scroll > 0 && (st->paint_scroll_top != top || st->paint_scroll_bottom != bottom))
        emu_paint_settle(st);
    // The marks move with the rows; the row that comes in is new.
    const size_t moved = (size_t)(bottom - top - 1) * sizeof st->dirty_from[0];
    memmove(st->dirty_from + top, st->dirty_from + top + 1, moved);
    memmove(st->dirty_to + top, st->dirty_to + top + 1, moved);
    st->dirty_from[bottom - 1] = 0;
    st->dirty_to[bottom - 1] = 0;
    mark(st, bottom - 1, bottom, 0, st->term_cols);
    st->paint_scroll_top = (SHORT)top;
    st->paint_scroll_bottom = (SHORT)bottom;
    // Once every row of the region came in anew, moving pixels is pointless.
    if (st->paint_scroll < bottom - top)
        st->paint_scroll++;
}

void emu_paint_fill_below(EmulatorState *st, TtyInfo *tty)
{
    if (st->paint_depth > 0)
        st->paint_fill_below = 1;
    else
        emu_fill_below_text(st, tty);
}

void emu_paint_begin(EmulatorState *st)
{
    st->paint_depth++;
}

// Moves the pending scroll's pixels; 0 when they could not be moved.
static int move_pixels(EmulatorState *st, TtyInfo *tty)
{
    const int top = st->paint_scroll_top, bottom = st->paint_scroll_bottom, n = st->paint_scroll;
    st->paint_scroll = 0;
    if (n >= bottom - top)
        return 1; // every row is marked
    if (!tty->hwnd_terminal || tty->cell_height <= 0)
        return 0;
    const int y0 = tty->tool_bar_height + tty->button_bar_height;
    RECT rc = {0, y0 + top * tty->cell_height, st->term_cols * tty->cell_width, y0 + bottom * tty->cell_height};
    // No invalidation: the rows it uncovers are marked and painted below.
    return ScrollWindowEx(tty->hwnd_terminal, 0, -n * tty->cell_height, &rc, &rc, NULL, NULL, 0) != ERROR;
}

static void paint_marks(EmulatorState *st, TtyInfo *tty)
{
    if (st->paint_fill_below) {
        st->paint_fill_below = 0;
        emu_fill_below_text(st, tty);
    }
    // Consecutive rows marked over the same columns are painted together:
    // one device context and caret hiding for the lot.
    int r = 0;
    while (r < SCREEN_MAX_ROWS) {
        const int lo = st->dirty_from[r], hi = st->dirty_to[r];
        if (hi <= lo) {
            r++;
            continue;
        }
        const int r0 = r;
        for (; r < SCREEN_MAX_ROWS && st->dirty_from[r] == lo && st->dirty_to[r] == hi; r++)
            st->dirty_from[r] = st->dirty_to[r] = 0;
        DOREFRESH(tty, r0, r, lo, hi);
    }
}

static const UINT kPaintTimer = 0x7154; // on the terminal window
static const DWORD kFrameMs = 20;
enum { kMaxWaiting = 32 };

// The terminals whose marks wait for their timer (a timer callback gets only
// the window).
static struct {
    HWND hwnd[kMaxWaiting];
    TtyInfo *tty[kMaxWaiting];
    EmulatorState *st[kMaxWaiting];
} g_waiting;

static int waiting_slot(HWND hwnd)
{
    for (int i = 0; i < kMaxWaiting; i++)
        if (g_waiting.hwnd[i] == hwnd)
            return i;
    return -1;
}

static void clear_slot(int i)
{
    g_waiting.hwnd[i] = NULL;
    g_waiting.tty[i] = NULL;
    g_waiting.st[i] = NULL;
}

static void CALLBACK paint_timer(HWND hwnd, UINT msg, UINT id, DWORD time)
{
    KillTimer(hwnd, id);
    int i = waiting_slot(hwnd);
    if (i < 0)
        return;
    TtyInfo *tty = g_waiting.tty[i];
    EmulatorState *st = g_waiting.st[i];
    clear_slot(i);
    if (tty->emulator_state != st)
        return;
    st->paint_waiting = 0;
    // Inside a call (its notification pumps messages) the call's end paints.
    if (st->paint_depth > 0)
        return;
    paint_marks(st, tty);
    st->paint_tick = GetTickCount();
}

// The record's timer is still there (its window may have gone meanwhile).
static int still_waiting(EmulatorState *st, TtyInfo *tty)
{
    int i = waiting_slot(tty->hwnd_terminal);
    if (st->paint_waiting && i >= 0 && g_waiting.st[i] == st && IsWindow(tty->hwnd_terminal))
        return 1;
    st->paint_waiting = 0;
    return 0;
}

// Leaves the marks for the timer; 0 when no timer could be set.
static int wait_for_frame(EmulatorState *st, TtyInfo *tty, DWORD delay)
{
    HWND hwnd = tty->hwnd_terminal;
    if (!hwnd || !IsWindow(hwnd))
        return 0;
    for (int k = 0; k < kMaxWaiting; k++)
        if (g_waiting.hwnd[k] && !IsWindow(g_waiting.hwnd[k]))
            clear_slot(k); // its window went, and its timer with it
    int i = waiting_slot(hwnd);
    if (i < 0)
        i = waiting_slot(NULL);
    if (i < 0 || !SetTimer(hwnd, kPaintTimer, delay ? delay : 1, paint_timer))
        return 0;
    g_waiting.hwnd[i] = hwnd;
    g_waiting.tty[i] = tty;
    g_waiting.st[i] = st;
    st->paint_waiting = 1;
    return 1;
}

void emu_paint_forget(EmulatorState *st)
{
    for (int i = 0; i < kMaxWaiting; i++) {
        if (g_waiting.hwnd[i] && g_waiting.st[i] == st) {
            KillTimer(g_waiting.hwnd[i], kPaintTimer);
            clear_slot(i);
        }
    }
    st->paint_waiting = 0;
}

void emu_paint_end(EmulatorState *st, TtyInfo *tty)
{
    if (--st->paint_depth > 0)
        return;
    st->paint_depth = 0;
    const DWORD now = GetTickCount();
    const int waiting = still_waiting(st, tty);
    if (waiting || now - st->paint_tick < kFrameMs) {
        // Pixels cannot wait for the timer: others may paint meanwhile.
        emu_paint_settle(st);
        if (waiting || wait_for_frame(st, tty, kFrameMs - (now - st->paint_tick)))
            return;
    }
    if (st->paint_scroll > 0) {
        const int top = st->paint_scroll_top, bottom = st->paint_scroll_bottom;
        if (!move_pixels(st, tty))
            mark(st, top, bottom, 0, st->term_cols);
    }
    paint_marks(st, tty);
    st->paint_tick = now;
}
