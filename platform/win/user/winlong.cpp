// Window words and longs: the fields at negative indexes, the extra bytes at
// offsets 0 and up (bounds checked; an index out of range gives 0 and changes
// nothing, as Windows).
#include "remote.h"
#include "userstate.h"

UINT_PTR GetWindowWord(HWND hwnd, int index)
{
    Window *w = win_get(hwnd);
    RemoteWindow r;
    if (!w) {
        if (index == GWW_HINSTANCE && win_is_remote(hwnd) && remote_window_info(hwnd, &r))
            return (UINT_PTR)r.instance;
        return 0;
    }
    switch (index) {
    case GWW_HINSTANCE: return (UINT_PTR)w->instance;
    case GWW_HWNDPARENT: return (UINT_PTR)(w->parent ? w->parent : w->owner);
    case GWW_ID: return w->parent ? w->id : 0;
    default: {
        WORD v = 0;
        return w->extra.get_word(index, &v) ? v : 0;
    }
    }
}

UINT_PTR SetWindowWord(HWND hwnd, int index, UINT_PTR value)
{
    Window *w = win_get(hwnd);
    if (!w)
        return 0;
    UINT_PTR old = GetWindowWord(hwnd, index);
    switch (index) {
    case GWW_HINSTANCE:
        w->instance = (HINSTANCE)value;
        return old;
    case GWW_ID:
        if (!w->parent)
            return 0;
        w->id = value;
        return old;
    case GWW_HWNDPARENT:
        if (w->parent) {
            SetParent(hwnd, (HWND)value);
        } else {
            Window *o = win_top_of(win_get((HWND)value));
            w->owner = (o && o != w) ? o->hwnd : nullptr;
        }
        return old;
    default: {
        WORD prev = 0;
        return w->extra.set_word(index, WORD(value), &prev) ? prev : 0;
    }
    }
}

LONG_PTR GetWindowLong(HWND hwnd, int index)
{
    Window *w = win_get(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case GWL_WNDPROC: return (LONG_PTR)w->proc;
    case GWL_STYLE: return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE: return LONG_PTR(LONG(w->exstyle));
    default:
        if (index < 0)
            return LONG_PTR(GetWindowWord(hwnd, index));
        LONG_PTR v = 0;
        return w->extra.get_long(index, &v) ? v : 0;
    }
}

LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value)
{
    Window *w = win_get(hwnd);
    if (!w)
        return 0;
    LONG_PTR old = GetWindowLong(hwnd, index);
    switch (index) {
    case GWL_WNDPROC:
        if (!value)
            return 0; // a window cannot be left without a procedure
        w->proc = (WNDPROC)value;
        return old;
    case GWL_STYLE:
        // As Windows, only the bits change; SetWindowPos(SWP_FRAMECHANGED)
        // or ShowWindow make the change seen.
        w->style = DWORD(value);
        return old;
    case GWL_EXSTYLE:
        w->exstyle = DWORD(value);
        return old;
    default:
        if (index < 0)
            return LONG_PTR(SetWindowWord(hwnd, index, UINT_PTR(value)));
        LONG_PTR prev = 0;
        return w->extra.set_long(index, value, &prev) ? prev : 0;
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!proc)
        return 0;
    return proc(hwnd, msg, wp, lp);
}
