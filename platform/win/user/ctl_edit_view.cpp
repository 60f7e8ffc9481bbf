// The EDIT control's view: measuring with the control's font, where a
// character is and which one is under the mouse, scrolling to the caret,
// the scroll bars, and painting only the lines that show.
#include "ctl_edit.h"

#include <algorithm>

namespace {

constexpr int MARGIN_X = 2;
constexpr int MARGIN_Y = 1;

char shown(const Edit *e, char c) { return e->password ? e->password : c; }

int char_width(const Edit *e, char c)
{
    if (c == '\t' && !e->password)
        return 0; // tabs are measured by position
    return e->widths[(unsigned char)shown(e, c)];
}

int tab_next(const Edit *e, int x)
{
    const std::vector<int> &t = e->tabs;
    if (t.size() <= 1) {
        int step = std::max(1, t.empty() ? e->avg_width * 8 : t[0]);
        return (x / step + 1) * step;
    }
    for (int stop : t)
        if (stop > x)
            return stop;
    // Past the last stop the tabs go on at the last interval, as TabbedTextOut.
    int step = std::max(1, t.back() - t[t.size() - 2]);
    return t.back() + ((x - t.back()) / step + 1) * step;
}

} // namespace

int edit_advance(const Edit *e, int x, char c)
{
    if (c == '\t' && !e->password && edit_multi(e))
        return tab_next(e, x);
    return x + char_width(e, c);
}

namespace {

int advance(const Edit *e, int x, char c) { return edit_advance(e, x, c); }

int line_width(const Edit *e, int line) { return edit_x_of(e, line, edit_line_end(e, line)); }

// Multi-line text can be centred or put to the right.
int indent(HWND h, const Edit *e, int line)
{
    if (!edit_multi(e) || !(e->style & (ES_CENTER | ES_RIGHT)))
        return 0;
    RECT r = edit_format_rect(h, e);
    int room = (r.right - r.left) - line_width(e, line);
    if (room <= 0)
        return 0;
    return (e->style & ES_RIGHT) ? room : room / 2;
}

} // namespace

bool edit_multi(const Edit *e) { return (e->style & ES_MULTILINE) != 0; }

bool edit_wraps(const Edit *e) { return edit_multi(e) && !(e->style & ES_AUTOHSCROLL) && !(e->style & WS_HSCROLL); }

RECT edit_format_rect(HWND h, const Edit *e)
{
    if (e->has_rect && edit_multi(e))
        return e->rect;
    RECT r;
    GetClientRect(h, &r);
    InflateRect(&r, -MARGIN_X, 0);
    if (edit_multi(e)) {
        r.top += MARGIN_Y;
    } else {
        // One line sits in the middle of the box.
        int cy = r.bottom - r.top;
        r.top += std::max(0, (cy - e->line_height) / 2);
        r.bottom = std::min(int(r.bottom), r.top + e->line_height);
    }
    if (r.right < r.left)
        r.right = r.left;
    return r;
}

void edit_measure_font(HWND h, Edit *e)
{
    HDC dc = GetDC(h);
    HFONT old = ctl_select_font(dc, e->font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    if (!GetCharWidth(dc, 0, 255, e->widths))
        std::fill(std::begin(e->widths), std::end(e->widths), std::max(1, tm.tmAveCharWidth));
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    e->line_height = std::max(1, tm.tmHeight);
    e->avg_width = std::max(1, tm.tmAveCharWidth);
    // Tab stops are dialog units: a quarter of the average character width.
    e->tabs.clear();
    for (int u : e->tab_units)
        e->tabs.push_back(std::max(1, u * e->avg_width / 4));
}

std::string edit_formatted_text(const Edit *e)
{
    if (!e->fmt_lines || !edit_wraps(e))
        return e->text;
    std::string out;
    out.reserve(e->text.size() + e->lines.size() * 3);
    size_t from = 0;
    for (size_t i = 1; i < e->lines.size(); ++i) {
        size_t start = size_t(e->lines[i]);
        out.append(e->text, from, start - from);
        if (!(start >= 2 && e->text[start - 2] == '\r' && e->text[start - 1] == '\n'))
            out += "\r\r\n"; // a break the wrapping made
        from = start;
    }
    out.append(e->text, from, std::string::npos);
    return out;
}

int edit_x_of(const Edit *e, int line, int pos)
{
    int start = e->lines[size_t(line)];
    int x = 0;
    for (int i = start; i < pos && i < int(e->text.size()); ++i)
        x = advance(e, x, e->text[size_t(i)]);
    return x;
}

int edit_visible_lines(HWND h, const Edit *e)
{
    if (!edit_multi(e))
        return 1;
    RECT r = edit_format_rect(h, e);
    return std::max(1, int(r.bottom - r.top) / e->line_height);
}

int edit_pos_at(HWND h, const Edit *e, POINT p)
{
    RECT r = edit_format_rect(h, e);
    int line = 0;
    if (edit_multi(e)) {
        int dy = p.y - r.top;
        line = e->top + (dy < 0 ? -1 - (-dy - 1) / e->line_height : dy / e->line_height);
        line = std::clamp(line, 0, int(e->lines.size()) - 1);
    }
    int x = p.x - r.left + e->xoff - indent(h, e, line);
    int end = edit_line_end(e, line);
    int cx = 0;
    for (int i = e->lines[size_t(line)]; i < end; ++i) {
        int next = advance(e, cx, e->text[size_t(i)]);
        if (x < (cx + next) / 2)
            return i;
        cx = next;
    }
    return end;
}

void edit_update_caret(HWND h, Edit *e)
{
    if (!e->focused)
        return;
    RECT r = edit_format_rect(h, e);
    int line = edit_line_of(e, e->caret);
    int x = r.left + indent(h, e, line) + edit_x_of(e, line, e->caret) - e->xoff;
    int y = r.top + (line - e->top) * e->line_height;
    SetCaretPos(x, y);
}

void edit_update_bars(HWND h, Edit *e)
{
    if (e->style & WS_VSCROLL) {
        // Never an empty range: that would take the edit's bar away.
        int last = std::max(1, int(e->lines.size()) - 1);
        SetScrollRange(h, SB_VERT, 0, last, FALSE);
        SetScrollPos(h, SB_VERT, e->top, TRUE);
    }
    if (e->style & WS_HSCROLL) {
        int pos = e->xoff / e->avg_width;
        SetScrollRange(h, SB_HORZ, 0, std::max(100, pos), FALSE);
        SetScrollPos(h, SB_HORZ, pos, TRUE);
    }
}

void edit_scroll_to_caret(HWND h, Edit *e)
{
    int top = e->top, xoff = e->xoff;
    int line = edit_line_of(e, e->caret);
    if (edit_multi(e)) {
        int vis = edit_visible_lines(h, e);
        if (line < e->top)
            e->top = line;
        else if (line >= e->top + vis)
            e->top = line - vis + 1;
        e->top = std::clamp(e->top, 0, std::max(0, int(e->lines.size()) - 1));
    }
    if (!edit_wraps(e)) {
        RECT r = edit_format_rect(h, e);
        int width = std::max(1, int(r.right - r.left));
        int x = edit_x_of(e, line, e->caret);
        if (x < e->xoff)
            e->xoff = std::max(0, x - width / 4);
        else if (x >= e->xoff + width)
            e->xoff = x - width * 3 / 4;
    } else {
        e->xoff = 0;
    }
    if (top != e->top || xoff != e->xoff) {
        InvalidateRect(h, nullptr, TRUE);
        edit_update_bars(h, e);
        if (top != e->top)
            ctl_notify(h, EN_VSCROLL);
        if (xoff != e->xoff && (e = ctl_record<Edit>(h)))
            ctl_notify(h, EN_HSCROLL);
    }
    if ((e = ctl_record<Edit>(h)))
        edit_update_caret(h, e);
}

void edit_scroll_lines(HWND h, Edit *e, int dy)
{
    int top = std::clamp(e->top + dy, 0, std::max(0, int(e->lines.size()) - edit_visible_lines(h, e)));
    if (top == e->top)
        return;
    e->top = top;
    InvalidateRect(h, nullptr, TRUE);
    edit_update_bars(h, e);
    edit_update_caret(h, e);
}

namespace {

// One line, run by run: runs end at tabs and at the selection's edges.
void paint_line(HDC dc, const Edit *e, int line, int x0, int y, int sel_a, int sel_b, COLORREF text_color,
                COLORREF back_color)
{
    int start = e->lines[size_t(line)], end = edit_line_end(e, line);
    std::string buf;
    int x = 0;
    int i = start;
    while (i < end) {
        bool selected = i >= sel_a && i < sel_b;
        int j = i;
        buf.clear();
        int w = x;
        while (j < end && (j >= sel_a && j < sel_b) == selected) {
            char c = e->text[size_t(j)];
            int next = advance(e, w, c);
            if (c == '\t' && !e->password) {
                if (!buf.empty())
                    break; // the tab starts a run of its own
                w = next;
                ++j;
                break;
            }
            buf.push_back(shown(e, c));
            w = next;
            ++j;
        }
        if (selected) {
            RECT hl = {x0 + x, y, x0 + w, y + e->line_height};
            FillRect(dc, &hl, syscolor_brush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, text_color);
        }
        if (!buf.empty())
            TextOut(dc, x0 + x, y, buf.data(), int(buf.size()));
        x = w;
        i = j;
    }
    (void)back_color;
}

} // namespace

void edit_paint(HWND h, Edit *e, HDC dc)
{
    HFONT old = ctl_select_font(dc, e->font);
    HBRUSH brush = ctl_color(h, dc, CTLCOLOR_EDIT);
    RECT client;
    GetClientRect(h, &client);
    FillRect(dc, &client, brush);
    COLORREF text_color = IsWindowEnabled(h) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    COLORREF back_color = GetBkColor(dc);
    SetBkMode(dc, TRANSPARENT);
    RECT r = edit_format_rect(h, e);
    int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    bool show_sel = e->focused || (e->style & ES_NOHIDESEL);
    int sel_a = show_sel ? std::min(e->anchor, e->caret) : 0;
    int sel_b = show_sel ? std::max(e->anchor, e->caret) : 0;
    int vis = edit_visible_lines(h, e) + 1;
    for (int line = e->top; line < int(e->lines.size()) && line < e->top + vis; ++line) {
        int y = r.top + (line - e->top) * e->line_height;
        paint_line(dc, e, line, r.left + indent(h, e, line) - e->xoff, y, sel_a, sel_b, text_color, back_color);
    }
    RestoreDC(dc, saved);
    SelectObject(dc, old);
}
