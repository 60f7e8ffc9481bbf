// Shared pieces of the standard controls: notifications, colours, fonts and
// the Windows 3.1 faces (push buttons, arrows, focus rectangles), and the
// USER drawing calls DrawFocusRect and TabbedTextOut.
#include "ctl.h"

#include <algorithm>
#include <cstring>

void ctl_notify(HWND ctl, WORD code)
{
    HWND parent = GetParent(ctl);
    if (!parent)
        return;
    SendMessage(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(ctl)), MAKELPARAM(LOWORD((UINT_PTR)ctl), code));
}

HBRUSH ctl_color(HWND ctl, HDC dc, int type)
{
    HWND parent = GetParent(ctl);
    LPARAM lp = MAKELPARAM(LOWORD((UINT_PTR)ctl), type);
    HBRUSH b = parent ? (HBRUSH)SendMessage(parent, WM_CTLCOLOR, (WPARAM)dc, lp) : nullptr;
    if (!b)
        b = (HBRUSH)DefWindowProc(ctl, WM_CTLCOLOR, (WPARAM)dc, lp);
    return b;
}

HFONT ctl_select_font(HDC dc, HFONT font)
{
    return (HFONT)SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
}

void ctl_font_metrics(HWND hwnd, HFONT font, int *height, int *avg_width)
{
    HDC dc = GetDC(hwnd);
    HFONT old = ctl_select_font(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    if (height)
        *height = std::max(1, tm.tmHeight);
    if (avg_width)
        *avg_width = std::max(1, tm.tmAveCharWidth);
}

void ctl_fill(HDC dc, const RECT &r, int color) { FillRect(dc, &r, syscolor_brush(color)); }

void ctl_frame(HDC dc, const RECT &r, int color) { FrameRect(dc, &r, syscolor_brush(color)); }

COLORREF ctl_text_color(bool enabled) { return GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT); }

void ctl_draw_face(HDC dc, const RECT &face, bool pressed)
{
    ctl_fill(dc, face, COLOR_BTNFACE);
    if (pressed) {
        ctl_fill(dc, {face.left, face.top, face.right, face.top + 1}, COLOR_BTNSHADOW);
        ctl_fill(dc, {face.left, face.top, face.left + 1, face.bottom}, COLOR_BTNSHADOW);
        return;
    }
    ctl_fill(dc, {face.left, face.top, face.right - 1, face.top + 2}, COLOR_BTNHIGHLIGHT);
    ctl_fill(dc, {face.left, face.top, face.left + 2, face.bottom - 1}, COLOR_BTNHIGHLIGHT);
    ctl_fill(dc, {face.left + 1, face.bottom - 2, face.right, face.bottom}, COLOR_BTNSHADOW);
    ctl_fill(dc, {face.right - 2, face.top + 1, face.right, face.bottom}, COLOR_BTNSHADOW);
    ctl_fill(dc, {face.left + 1, face.bottom - 1, face.right, face.bottom}, COLOR_BTNSHADOW);
}

void ctl_draw_label(HDC dc, const char *text, int n, RECT *r, UINT flags)
{
    DrawText(dc, text, n, r, flags);
}

void ctl_draw_push_button(HDC dc, const RECT &r, const char *label, bool pressed, bool is_default, bool focused,
                          bool enabled)
{
    // The rounded black frame of Windows 3.1: corners left out.
    int border = is_default ? 2 : 1;
    RECT edges[4] = {{r.left + 1, r.top, r.right - 1, r.top + border},
                     {r.left + 1, r.bottom - border, r.right - 1, r.bottom},
                     {r.left, r.top + 1, r.left + border, r.bottom - 1},
                     {r.right - border, r.top + 1, r.right, r.bottom - 1}};
    for (const RECT &e : edges)
        ctl_fill(dc, e, COLOR_WINDOWFRAME);
    RECT face = r;
    InflateRect(&face, -border, -border);
    ctl_draw_face(dc, face, pressed);
    RECT text = face;
    if (pressed)
        OffsetRect(&text, 1, 1);
    int n = int(strlen(label));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ctl_text_color(enabled));
    DrawText(dc, label, n, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (focused && n > 0) {
        RECT calc = text;
        DrawText(dc, label, n, &calc, DT_CALCRECT | DT_SINGLELINE);
        int w = calc.right - calc.left, h = calc.bottom - calc.top;
        RECT f;
        f.left = (text.left + text.right - w) / 2 - 2;
        f.top = (text.top + text.bottom - h) / 2;
        f.right = f.left + w + 4;
        f.bottom = f.top + h;
        IntersectRect(&f, &f, &face);
        DrawFocusRect(dc, &f);
    }
}

void ctl_draw_arrow(HDC dc, const RECT &box, int direction, bool enabled)
{
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    int size = std::max(2, std::min(box.right - box.left, box.bottom - box.top) / 3);
    int color = enabled ? COLOR_BTNTEXT : COLOR_BTNSHADOW;
    for (int i = 0; i < size; ++i) {
        RECT row;
        switch (direction) {
        case 0: row = {cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1}; break;
        case 1: row = {cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i + 1}; break;
        case 2: row = {cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1}; break;
        default: row = {cx + size / 2 - i, cy - i, cx + size / 2 - i + 1, cy + i + 1}; break;
        }
        ctl_fill(dc, row, color);
    }
}

// Windows draws the focus rectangle by inverting every other pixel, so a
// second call takes it away again.
void DrawFocusRect(HDC dc, const RECT *r)
{
    if (!dc || !r || IsRectEmpty(r))
        return;
    for (int x = r->left; x < r->right; x += 2) {
        RECT a = {x, r->top, x + 1, r->top + 1}, b = {x, r->bottom - 1, x + 1, r->bottom};
        InvertRect(dc, &a);
        if (r->bottom - 1 > r->top)
            InvertRect(dc, &b);
    }
    for (int y = r->top + 2; y < r->bottom - 1; y += 2) {
        RECT a = {r->left, y, r->left + 1, y + 1}, b = {r->right - 1, y, r->right, y + 1};
        InvertRect(dc, &a);
        if (r->right - 1 > r->left)
            InvertRect(dc, &b);
    }
}

namespace {

// The next tab stop after x (relative to the origin): the given stops, then
// the last interval repeated; none: every 8 average characters.
int next_tab(HDC dc, int x, int count, const int *stops)
{
    if (count <= 0 || !stops) {
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        int step = std::max(1, tm.tmAveCharWidth * 8);
        return (x / step + 1) * step;
    }
    if (count == 1) {
        int step = std::max(1, stops[0]);
        return (x / step + 1) * step;
    }
    for (int i = 0; i < count; ++i)
        if (stops[i] > x)
            return stops[i];
    // Past the last stop: more stops at the last interval, so columns still line up.
    int last = stops[count - 1], step = std::max(1, last - stops[count - 2]);
    return last + ((x - last) / step + 1) * step;
}

DWORD tabbed(HDC dc, int x, int y, LPCSTR s, int n, int count, const int *stops, int origin, bool draw)
{
    if (!dc || !s)
        return 0;
    if (n < 0)
        n = int(strlen(s));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int pos = x;
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i < n && s[i] != '\t')
            continue;
        SIZE sz{};
        GetTextExtentPoint(dc, s + start, i - start, &sz);
        if (draw && i > start)
            TextOut(dc, pos, y, s + start, i - start);
        pos += sz.cx;
        if (i < n)
            pos = origin + next_tab(dc, pos - origin, count, stops);
        start = i + 1;
    }
    return DWORD(MAKELONG(pos - x, tm.tmHeight));
}

} // namespace

LONG TabbedTextOut(HDC dc, int x, int y, LPCSTR s, int n, int count, const int *stops, int origin)
{
    return LONG(tabbed(dc, x, y, s, n, count, stops, origin, true));
}

DWORD GetTabbedTextExtent(HDC dc, LPCSTR s, int n, int count, const int *stops)
{
    return tabbed(dc, 0, 0, s, n, count, stops, 0, false);
}

void ctl_register_button();
void ctl_register_edit();
void ctl_register_scrollbar();
void ctl_register_listbox();
void ctl_register_static();
void ctl_register_combo();

// The standard classes are global classes of the layer, there before the
// program registers anything.
void ctl_register_classes()
{
    ctl_register_button();
    ctl_register_edit();
    ctl_register_scrollbar();
    ctl_register_listbox();
    ctl_register_static();
    ctl_register_combo();
}
