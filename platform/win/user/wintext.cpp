// Window text and the dialog-item helpers that work on any parent.
#include "userstate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int SetWindowText(HWND hwnd, LPCSTR text)
{
    if (!IsWindow(hwnd))
        return FALSE;
    return int(SendMessage(hwnd, WM_SETTEXT, 0, (LPARAM)(text ? text : "")));
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    if (!IsWindow(hwnd))
        return 0;
    return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(size), (LPARAM)buffer));
}

int GetWindowTextLength(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return 0;
    return int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

HWND GetDlgItem(HWND dlg, int id)
{
    Window *w = win_get(dlg);
    if (!w)
        return nullptr;
    for (HWND k : w->children)
        if (Window *c = win_get(k); c && WORD(c->id) == WORD(id))
            return k;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    Window *w = win_get(hwnd);
    return (w && w->parent) ? int(w->id) : 0;
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND item = GetDlgItem(dlg, id);
    return item ? SendMessage(item, msg, wp, lp) : 0;
}

void SetDlgItemText(HWND dlg, int id, LPCSTR text)
{
    if (HWND item = GetDlgItem(dlg, id))
        SetWindowText(item, text);
}

int GetDlgItemText(HWND dlg, int id, LPSTR buffer, int size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
    HWND item = GetDlgItem(dlg, id);
    return item ? GetWindowText(item, buffer, size) : 0;
}

void SetDlgItemInt(HWND dlg, int id, UINT value, BOOL is_signed)
{
    char text[16];
    if (is_signed)
        snprintf(text, sizeof text, "%d", int(value));
    else
        snprintf(text, sizeof text, "%u", value);
    SetDlgItemText(dlg, id, text);
}

// Blanks around the number are allowed; anything else, or a number out of
// range (16-bit in Windows 3.1, int here), is "not translated" and gives 0.
UINT GetDlgItemInt(HWND dlg, int id, BOOL *translated, BOOL is_signed)
{
    if (translated)
        *translated = FALSE;
    char text[64];
    if (!GetDlgItem(dlg, id))
        return 0;
    int n = GetDlgItemText(dlg, id, text, sizeof text);
    if (n <= 0 || n >= int(sizeof text) - 1)
        return 0;
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!is_signed && *p == '-')
        return 0;
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(p, &end, 10);
    if (end == p || errno == ERANGE)
        return 0;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end)
        return 0;
    if (is_signed ? (v < INT32_MIN || v > INT32_MAX) : (v < 0 || v > UINT32_MAX))
        return 0;
    if (translated)
        *translated = TRUE;
    return UINT(v);
}
