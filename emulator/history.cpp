// The history (scroll-back) store: fixed-size lines in chunks of 72, found
// through a ring index so that dropping the oldest line moves nothing.
#include <string.h>

#include "emu.h"

static const char kOutOfMemoryText[] = "Fatal Error, Out of Memory!";
static const char kOutOfMemoryTitle[] = "Plovan";

static void *alloc_block(size_t size, HGLOBAL *handle)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!h)
        return NULL;
    void *p = GlobalLock(h);
    if (!p) {
        GlobalFree(h);
        return NULL;
    }
    *handle = h;
    return p;
}

static void free_block(HGLOBAL h)
{
    if (!h)
        return;
    GlobalUnlock(h);
    GlobalFree(h);
}

static inline LONG ring_slot(const EmulatorState *st, LONG i)
{
    return (st->history_index_first + i) & (HISTORY_INDEX_SIZE - 1);
}

// A history that is full drops a chunk's worth of lines for every chunk it
// takes: the emptied one is used again rather than freed and allocated (and
// its pages faulted in anew) 72 lines later.
static HistoryChunk *new_chunk(EmulatorState *st)
{
    HistoryChunk *chunk = st->history_spare_chunk;
    st->history_spare_chunk = NULL;
    if (!chunk) {
        HGLOBAL h = NULL;
        chunk = (HistoryChunk *)alloc_block(sizeof(HistoryChunk), &h);
        if (!chunk)
            return NULL;
        chunk->handle = h;
    }
    chunk->next = NULL;
    chunk->used = 0;
    chunk->deleted = 0;
    return chunk;
}

// A free slot for the next line, allocating the index or a chunk as needed.
static HistoryLine *take_slot(EmulatorState *st)
{
    if (!st->history_index) {
        HGLOBAL h = NULL;
        void *p = alloc_block(sizeof(HistoryLine *) * HISTORY_INDEX_SIZE, &h);
        if (!p)
            return NULL;
        st->history_index_handle = h;
        st->history_index = (HistoryLine **)p;
        st->history_index_first = 0;
    }
    HistoryChunk *last = st->history_last_chunk;
    if (!last || last->used == HISTORY_CHUNK_LINES) {
        HistoryChunk *chunk = new_chunk(st);
        if (!chunk)
            return NULL;
        if (last)
            last->next = chunk;
        else
            st->history_first_chunk = chunk;
        st->history_last_chunk = chunk;
        last = chunk;
    }
    return &last->lines[last->used++];
}

static void capture_row(TtyInfo *tty, const BYTE *row)
{
    char line[SCREEN_STRIDE + 2];
    int n = tty->cols;
    if (n < 0)
        n = 0;
    if (n > SCREEN_STRIDE)
        n = SCREEN_STRIDE;
    memcpy(line, row, (size_t)n);
    // Cells never written (a tab's gap) hold NUL; the text file gets blanks.
    for (int i = 0; i < n; i++)
        if (line[i] == 0)
            line[i] = ' ';
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\r' || line[n - 1] == '\n' || line[n - 1] == 0))
        n--;
    line[n++] = '\r';
    line[n++] = '\n';
    _lwrite(tty->capture_file, line, (UINT)n);
}

void emu_history_append_row(EmulatorState *st, TtyInfo *tty, int row)
{
    if (row < 0 || row >= SCREEN_BUFFER_ROWS)
        return;
    // The ring holds every line a valid limit allows; a limit beyond it
    // (a record not set up by SETEMULATORDEFAULTS) still never wraps it.
    if (st->history_count >= HISTORY_INDEX_SIZE - 1)
        DELETETOPLINE(st);
    HistoryLine *slot = take_slot(st);
    if (!slot) {
        MessageBox(st->notify_hwnd, kOutOfMemoryText, kOutOfMemoryTitle, MB_OK | MB_ICONSTOP);
        return;
    }
    st->history_index[ring_slot(st, st->history_count)] = slot;
    st->history_count++;
    tty->history_top = (SHORT)(st->history_count - st->screen_rows);
    memcpy(slot->chars, emu_chars_row(tty, row), SCREEN_STRIDE);
    slot->chars[SCREEN_STRIDE] = 0;
    memcpy(slot->attrs, emu_attrs_row(tty, row), sizeof slot->attrs);
    if (st->history_count >= st->history_limit) {
        DELETETOPLINE(st);
        tty->history_top--;
    }
    if (tty->capture_file > 0)
        capture_row(tty, emu_chars_row(tty, row));
}

void emu_history_append(EmulatorState *st, TtyInfo *tty)
{
    int row = st->cursor_row;
    if (st->home_pending) {
        // The line the cursor left by a parameterless home, not the top row.
        row = st->home_from_row;
        st->home_pending = 0;
    }
    emu_history_append_row(st, tty, row);
}

void *WINAPI DELETETOPLINE(EmulatorState *st)
{
    if (!st || st->history_count <= 0 || !st->history_first_chunk)
        return st ? st->history_index : NULL;
    HistoryChunk *first = st->history_first_chunk;
    if (++first->deleted >= HISTORY_CHUNK_LINES) {
        st->history_first_chunk = first->next;
        if (st->history_last_chunk == first)
            st->history_last_chunk = NULL;
        if (st->history_spare_chunk)
            free_block(first->handle);
        else
            st->history_spare_chunk = first;
    }
    st->history_count--;
    st->history_index_first = ring_slot(st, 1);
    return st->history_index;
}

int WINAPI CLOSEEMULATORSCREEN(EmulatorState *st)
{
    if (!st)
        return 0;
    emu_paint_forget(st);
    HistoryChunk *c = st->history_first_chunk;
    while (c) {
        HistoryChunk *next = c->next;
        free_block(c->handle);
        c = next;
    }
    if (st->history_spare_chunk)
        free_block(st->history_spare_chunk->handle);
    st->history_spare_chunk = NULL;
    free_block(st->history_index_handle);
    st->history_index_handle = NULL;
    st->history_index = NULL;
    st->history_first_chunk = NULL;
    st->history_last_chunk = NULL;
    st->history_index_first = 0;
    st->history_count = 0;
    return 1;
}

HistoryLine *WINAPI GETSCREENLINEFROMY(EmulatorState *st, int index)
{
    if (!st || !st->history_index || index < 0 || index >= st->history_count)
        return NULL;
    return st->history_index[ring_slot(st, index)];
}

static void copy_rows(BYTE *dc, DWORD *da, const BYTE *sc, const DWORD *sa, int rows)
{
    memcpy(dc, sc, (size_t)rows * SCREEN_STRIDE);
    memcpy(da, sa, (size_t)rows * SCREEN_STRIDE * sizeof(DWORD));
}

int WINAPI SCROLL_LINES(EmulatorState *st, TtyInfo *tty, int n)
{
    if (!st || !tty)
        return 0;
    int rows = tty->rows;
    if (rows < 0)
        rows = 0;
    if (rows > SCREEN_SAVED_ROWS)
        rows = SCREEN_SAVED_ROWS;
    if (tty->scrollback_offset == 0)
        copy_rows(tty->saved_chars, tty->saved_attrs, tty->chars, tty->attrs, rows);
    if (n < 0) {
        int dist = -n;
        if (dist > tty->history_top)
            dist = tty->history_top;
        if (dist < 0)
            dist = 0;
        tty->scrollback_offset += (SHORT)dist;
        tty->history_top -= (SHORT)dist;
    } else {
        if (tty->scrollback_offset == 0)
            return 0;
        int dist = n;
        if (dist > tty->scrollback_offset)
            dist = tty->scrollback_offset;
        tty->scrollback_offset -= (SHORT)dist;
        tty->history_top += (SHORT)dist;
    }
    int bottom = st->bottom_margin;
    if (bottom > SCREEN_BUFFER_ROWS)
        bottom = SCREEN_BUFFER_ROWS;
    for (int r = 0; r < bottom; r++) {
        HistoryLine *line = GETSCREENLINEFROMY(st, tty->history_top + r);
        BYTE *c = emu_chars_row(tty, r);
        DWORD *a = emu_attrs_row(tty, r);
        if (line) {
            memcpy(c, line->chars, SCREEN_STRIDE);
            memcpy(a, line->attrs, sizeof line->attrs);
        } else {
            memset(c, ' ', SCREEN_STRIDE);
            for (int i = 0; i < SCREEN_STRIDE; i++)
                a[i] = tty->default_attr;
        }
    }
    if (tty->scrollback_offset == 0)
        copy_rows(tty->chars, tty->attrs, tty->saved_chars, tty->saved_attrs, rows);
    DOREFRESH(tty, st->top_margin, st->bottom_margin, 0, tty->cols);
    return emu_set_scroll_pos(tty, tty->history_top);
}
