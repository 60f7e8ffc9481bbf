// Window classes: names compared without regard to case; a class belongs to
// the instance that registered it unless it is CS_GLOBALCLASS.
#include "remote.h"
#include "userstate.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

bool name_matches(const WndClass *c, LPCSTR name)
{
    if (IS_INTRESOURCE(name))
        return c->atom == ATOM((uintptr_t)name);
    return strcasecmp(c->name.c_str(), name) == 0;
}

} // namespace

// Local classes of the instance first, then global ones. A NULL instance
// finds a local class of any instance: there is one program per process.
WndClass *class_find(LPCSTR name, HINSTANCE instance)
{
    if (!name)
        return nullptr;
    auto &classes = user().classes;
    for (WndClass *c : classes)
        if (!c->global && c->instance == instance && name_matches(c, name))
            return c;
    for (WndClass *c : classes)
        if (c->global && name_matches(c, name))
            return c;
    if (!instance)
        for (WndClass *c : classes)
            if (name_matches(c, name))
                return c;
    return nullptr;
}

ATOM RegisterClass(const WNDCLASS *wc)
{
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc ||
        wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || !*wc->lpszClassName)
        return 0;
    user_start();
    bool global = (wc->style & CS_GLOBALCLASS) != 0;
    for (WndClass *c : user().classes) {
        bool same_scope = global ? c->global : (!c->global && c->instance == wc->hInstance);
        if (same_scope && name_matches(c, wc->lpszClassName))
            return 0; // Windows: the class already exists
    }
    auto *c = new WndClass;
    c->name = wc->lpszClassName;
    c->atom = user().next_atom++;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->cls_extra = wc->cbClsExtra;
    c->wnd_extra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    if (wc->lpszMenuName) {
        if (IS_INTRESOURCE(wc->lpszMenuName))
            c->menu_id = (uintptr_t)wc->lpszMenuName;
        else
            c->menu_name = wc->lpszMenuName;
    }
    c->global = global;
    c->extra.resize(wc->cbClsExtra);
    user().classes.push_back(c);
    return c->atom;
}

BOOL UnregisterClass(LPCSTR name, HINSTANCE instance)
{
    WndClass *c = class_find(name, instance);
    if (!c || c->windows > 0)
        return FALSE; // Windows refuses while windows of the class exist
    auto &classes = user().classes;
    classes.erase(std::find(classes.begin(), classes.end(), c));
    delete c;
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR name, WNDCLASS *wc)
{
    WndClass *c = class_find(name, instance);
    if (!c || !wc)
        return FALSE;
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->cls_extra;
    wc->cbWndExtra = c->wnd_extra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszMenuName = c->menu_id ? (LPCSTR)c->menu_id : c->menu_name.empty() ? nullptr : c->menu_name.c_str();
    wc->lpszClassName = c->name.c_str();
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    Window *w = win_get(hwnd);
    RemoteWindow r;
    const char *name = nullptr;
    if (w)
        name = w->cls->name.c_str();
    else if (win_is_remote(hwnd) && remote_window_info(hwnd, &r))
        name = r.class_name;
    if (!name) {
        buffer[0] = 0;
        return 0;
    }
    int n = std::min<int>(int(strlen(name)), size - 1);
    memcpy(buffer, name, size_t(n));
    buffer[n] = 0;
    return n;
}

UINT_PTR GetClassWord(HWND hwnd, int index)
{
    Window *w = win_get(hwnd);
    if (!w)
        return 0;
    WndClass *c = w->cls;
    switch (index) {
    case GCW_HBRBACKGROUND: return (UINT_PTR)c->background;
    case GCW_HCURSOR: return (UINT_PTR)c->cursor;
    case GCW_HICON: return (UINT_PTR)c->icon;
    case GCW_HMODULE: return (UINT_PTR)c->instance;
    case GCW_CBWNDEXTRA: return UINT_PTR(c->wnd_extra);
    case GCW_CBCLSEXTRA: return UINT_PTR(c->cls_extra);
    case GCW_STYLE: return c->style;
    case GCW_ATOM: return c->atom;
    default: {
        WORD v = 0;
        return c->extra.get_word(index, &v) ? v : 0;
    }
    }
}

UINT_PTR SetClassWord(HWND hwnd, int index, UINT_PTR value)
{
    Window *w = win_get(hwnd);
    if (!w)
        return 0;
    WndClass *c = w->cls;
    UINT_PTR old = GetClassWord(hwnd, index);
    switch (index) {
    case GCW_HBRBACKGROUND: c->background = (HBRUSH)value; break;
    case GCW_HCURSOR: c->cursor = (HCURSOR)value; break;
    case GCW_HICON: c->icon = (HICON)value; break;
    case GCW_STYLE: c->style = UINT(value); break;
    case GCW_HMODULE:
    case GCW_CBWNDEXTRA:
    case GCW_CBCLSEXTRA:
    case GCW_ATOM:
        return 0; // fixed when the class was registered
    default: {
        WORD prev = 0;
        return c->extra.set_word(index, WORD(value), &prev) ? prev : 0;
    }
    }
    return old;
}

LONG_PTR GetClassLong(HWND hwnd, int index)
{
    Window *w = win_get(hwnd);
    if (!w)
        return 0;
    WndClass *c = w->cls;
    switch (index) {
    case GCL_WNDPROC: return (LONG_PTR)c->proc;
    case GCL_MENUNAME:
        return c->menu_id ? LONG_PTR(c->menu_id) : c->menu_name.empty() ? 0 : (LONG_PTR)c->menu_name.c_str();
    default:
        if (index < 0)
            return LONG_PTR(GetClassWord(hwnd, index));
        LONG_PTR v = 0;
        return c->extra.get_long(index, &v) ? v : 0;
    }
}

LONG_PTR SetClassLong(HWND hwnd, int index, LONG_PTR value)
{
    Window *w = win_get(hwnd);
    if (!w)
        return 0;
    WndClass *c = w->cls;
    LONG_PTR old = GetClassLong(hwnd, index);
    switch (index) {
    case GCL_WNDPROC:
        if (!value)
            return 0;
        c->proc = (WNDPROC)value;
        return old;
    case GCL_MENUNAME: {
        // The caller's string may go away, so the class keeps a copy; the
        // old name is returned only when it was a number (the old copy is gone).
        if (IS_INTRESOURCE((LPCSTR)value)) {
            c->menu_id = uintptr_t(value);
            c->menu_name.clear();
        } else {
            c->menu_id = 0;
            c->menu_name = (LPCSTR)value;
        }
        return IS_INTRESOURCE((LPCSTR)old) ? old : 0;
    }
    default:
        if (index < 0)
            return LONG_PTR(SetClassWord(hwnd, index, UINT_PTR(value)));
        LONG_PTR prev = 0;
        return c->extra.set_long(index, value, &prev) ? prev : 0;
    }
}
