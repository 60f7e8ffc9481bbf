// How the tab control looks: a row of tabs with rounded tops, the current
// one joined to the frame around the pages' area.
#include "tabc_internal.h"

#include <algorithm>

namespace {

constexpr int TAB_PAD = 8;   // each side of a title
constexpr int TAB_EXTRA = 6; // above and below a title
constexpr int RAISE = 2;     // the current tab stands higher

int text_height(HDC dc)
{
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    return tm.tmHeight > 0 ? tm.tmHeight : 16;
}

void line(HDC dc, int x1, int y1, int x2, int y2, COLORREF c)
{
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

} // namespace

void tab_layout(HWND hwnd, TabControl *t, std::vector<RECT> *tabs, RECT *body)
{
    RECT client;
    GetClientRect(hwnd, &client);
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = t->font ? SelectObject(dc, t->font) : nullptr;
    int h = text_height(dc) + TAB_EXTRA;
    tabs->clear();
    int x = client.left + RAISE;
    for (const TabPage &p : t->pages) {
        RECT calc = {0, 0, 0, 0};
        DrawText(dc, p.title.c_str(), int(p.title.size()), &calc, DT_SINGLELINE | DT_CALCRECT);
        int w = calc.right - calc.left + 2 * TAB_PAD;
        tabs->push_back(RECT{x, client.top + RAISE, x + w, client.top + RAISE + h});
        x += w;
    }
    if (old)
        SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    *body = client;
    body->top = client.top + RAISE + h;
}

void tab_paint(HWND hwnd, TabControl *t, HDC dc)
{
    std::vector<RECT> tabs;
    RECT body;
    tab_layout(hwnd, t, &tabs, &body);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH back = (HBRUSH)SendMessage(GetParent(hwnd), WM_CTLCOLOR, (WPARAM)dc,
                                      MAKELPARAM(LOWORD(hwnd), CTLCOLOR_DLG));
    FillRect(dc, &client, back ? back : (HBRUSH)GetStockObject(WHITE_BRUSH));
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    // The frame of the pages' area.
    line(dc, body.left, body.top, body.left, body.bottom - 1, frame);
    line(dc, body.left, body.bottom - 1, body.right - 1, body.bottom - 1, frame);
    line(dc, body.right - 1, body.top, body.right - 1, body.bottom, frame);
    line(dc, body.left, body.top, body.right, body.top, frame);
    line(dc, body.left + 1, body.top + 1, body.left + 1, body.bottom - 2, light);
    line(dc, body.right - 2, body.top + 1, body.right - 2, body.bottom - 2, shadow);
    line(dc, body.left + 1, body.bottom - 2, body.right - 2, body.bottom - 2, shadow);
    if (HFONT f = t->font)
        SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (size_t i = 0; i < tabs.size(); ++i) {
        RECT r = tabs[i];
        bool cur = int(i) == t->current;
        if (cur)
            InflateRect(&r, RAISE, 0), r.top -= RAISE;
        line(dc, r.left, r.bottom, r.left, r.top + 2, frame);
        line(dc, r.left, r.top + 2, r.left + 2, r.top, frame);
        line(dc, r.left + 2, r.top, r.right - 2, r.top, frame);
        line(dc, r.right - 2, r.top, r.right, r.top + 2, frame);
        line(dc, r.right, r.top + 2, r.right, r.bottom, frame);
        line(dc, r.left + 1, r.bottom, r.left + 1, r.top + 2, light);
        line(dc, r.left + 2, r.top + 1, r.right - 2, r.top + 1, light);
        line(dc, r.right - 1, r.top + 2, r.right - 1, r.bottom, shadow);
        if (cur) {
            // Joined to the pages' area: no line below the current tab.
            RECT gap = {r.left + 2, body.top, r.right - 1, body.top + 2};
            FillRect(dc, &gap, back ? back : (HBRUSH)GetStockObject(WHITE_BRUSH));
            line(dc, r.left + 1, body.top, r.left + 1, body.top + 2, light);
        }
        RECT text = r;
        DrawText(dc, t->pages[i].title.c_str(), int(t->pages[i].title.size()), &text,
                 DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        if (cur && GetFocus() == hwnd) {
            RECT calc = {0, 0, 0, 0};
            DrawText(dc, t->pages[i].title.c_str(), -1, &calc, DT_SINGLELINE | DT_CALCRECT);
            int w = calc.right - calc.left, h = calc.bottom - calc.top;
            RECT f = {(r.left + r.right - w) / 2 - 2, (r.top + r.bottom - h) / 2 - 1, 0, 0};
            f.right = f.left + w + 4;
            f.bottom = f.top + h + 2;
            for (int x = f.left; x < f.right; x += 2) {
                SetPixel(dc, x, f.top, frame);
                SetPixel(dc, x, f.bottom - 1, frame);
            }
            for (int y = f.top; y < f.bottom; y += 2) {
                SetPixel(dc, f.left, y, frame);
                SetPixel(dc, f.right - 1, y, frame);
            }
        }
    }
}
