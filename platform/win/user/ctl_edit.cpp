// EDIT: single-line and multi-line edit controls with the Windows 3.1
// messages, keys (arrows, Home/End, Ctrl for words and ends, Shift to select,
// Shift+Del / Ctrl+Ins / Shift+Ins and Ctrl+X/C/V, Alt+Backspace and Ctrl+Z
// to undo), mouse selection, the caret, and EN_ notifications.
#include "ctl_edit.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char DEFAULT_PASSWORD_CHAR = '*';

bool down(int vk) { return GetKeyState(vk) < 0; }

bool read_only(const Edit *e) { return (e->style & ES_READONLY) != 0; }

void invalidate(HWND h) { InvalidateRect(h, nullptr, TRUE); }

std::string selection(const Edit *e)
{
    int a = std::min(e->anchor, e->caret), b = std::max(e->anchor, e->caret);
    return e->text.substr(size_t(a), size_t(b - a));
}

void set_sel(HWND h, Edit *e, int anchor, int caret)
{
    int n = int(e->text.size());
    anchor = std::clamp(anchor, 0, n);
    caret = std::clamp(caret, 0, n);
    if (anchor == e->anchor && caret == e->caret)
        return;
    bool had = e->anchor != e->caret;
    e->anchor = anchor;
    e->caret = caret;
    if (had || anchor != caret)
        invalidate(h);
    edit_scroll_to_caret(h, e);
}

// Moves the caret; Shift keeps the anchor and so selects.
void move_to(HWND h, Edit *e, int pos, bool extend)
{
    set_sel(h, e, extend ? e->anchor : pos, pos);
}

int char_left(const Edit *e, int pos)
{
    if (pos >= 2 && e->text.compare(size_t(pos - 2), 2, "\r\n") == 0)
        return pos - 2;
    return std::max(0, pos - 1);
}

int char_right(const Edit *e, int pos)
{
    int n = int(e->text.size());
    if (pos + 1 < n && e->text.compare(size_t(pos), 2, "\r\n") == 0)
        return pos + 2;
    return std::min(n, pos + 1);
}

// The position in another line at the caret's x.
int vertical(HWND h, Edit *e, int lines)
{
    int line = edit_line_of(e, e->caret);
    int target = std::clamp(line + lines, 0, int(e->lines.size()) - 1);
    if (target == line)
        return e->caret;
    RECT r = edit_format_rect(h, e);
    POINT p = {r.left + edit_x_of(e, line, e->caret) - e->xoff, r.top + (target - e->top) * e->line_height};
    return edit_pos_at(h, e, p);
}

void copy(HWND h, Edit *e)
{
    if (e->password || e->anchor == e->caret)
        return;
    std::string s = selection(e);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, DWORD(s.size() + 1));
    if (!mem)
        return;
    char *p = (char *)GlobalLock(mem);
    memcpy(p, s.c_str(), s.size() + 1);
    GlobalUnlock(mem);
    if (!OpenClipboard(h)) {
        GlobalFree(mem);
        return;
    }
    EmptyClipboard();
    SetClipboardData(CF_TEXT, mem);
    CloseClipboard();
}

void paste(HWND h, Edit *e)
{
    if (read_only(e) || !OpenClipboard(h))
        return;
    std::string s;
    if (HANDLE mem = GetClipboardData(CF_TEXT)) {
        if (const char *p = (const char *)GlobalLock((HGLOBAL)mem)) {
            s.assign(p, strnlen(p, GlobalSize((HGLOBAL)mem)));
            GlobalUnlock((HGLOBAL)mem);
        }
    }
    CloseClipboard();
    if (!s.empty())
        edit_replace_sel(h, e, s, false, true);
}

void clear(HWND h, Edit *e)
{
    if (!read_only(e) && e->anchor != e->caret)
        edit_replace_sel(h, e, "", false, true);
}

void cut(HWND h, Edit *e)
{
    if (read_only(e) || e->password)
        return;
    copy(h, e);
    if ((e = ctl_record<Edit>(h)))
        clear(h, e);
}

void delete_char(HWND h, Edit *e, bool backwards)
{
    if (read_only(e)) {
        MessageBeep(0);
        return;
    }
    if (e->anchor == e->caret) {
        int other = backwards ? char_left(e, e->caret) : char_right(e, e->caret);
        if (other == e->caret)
            return;
        e->anchor = other;
    }
    edit_replace_sel(h, e, "", false, true);
}

void key_down(HWND h, Edit *e, WPARAM vk)
{
    bool shift = down(VK_SHIFT), ctrl = down(VK_CONTROL);
    bool multi = edit_multi(e);
    int line = edit_line_of(e, e->caret);
    switch (vk) {
    case VK_LEFT:
        if (!shift && e->anchor != e->caret && !ctrl)
            move_to(h, e, std::min(e->anchor, e->caret), false);
        else
            move_to(h, e, ctrl ? edit_word_left(e, e->caret) : char_left(e, e->caret), shift);
        break;
    case VK_RIGHT:
        if (!shift && e->anchor != e->caret && !ctrl)
            move_to(h, e, std::max(e->anchor, e->caret), false);
        else
            move_to(h, e, ctrl ? edit_word_right(e, e->caret) : char_right(e, e->caret), shift);
        break;
    case VK_UP:
        if (!multi)
            move_to(h, e, char_left(e, e->caret), shift);
        else
            move_to(h, e, vertical(h, e, -1), shift);
        break;
    case VK_DOWN:
        if (!multi)
            move_to(h, e, char_right(e, e->caret), shift);
        else
            move_to(h, e, vertical(h, e, 1), shift);
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (multi) {
            int page = edit_visible_lines(h, e) * (vk == VK_PRIOR ? -1 : 1);
            int pos = vertical(h, e, page);
            edit_scroll_lines(h, e, page);
            move_to(h, e, pos, shift);
        }
        break;
    case VK_HOME: move_to(h, e, ctrl ? 0 : e->lines[size_t(line)], shift); break;
    case VK_END: move_to(h, e, ctrl ? int(e->text.size()) : edit_line_end(e, line), shift); break;
    case VK_DELETE:
        if (shift)
            cut(h, e);
        else
            delete_char(h, e, false);
        break;
    case VK_INSERT:
        if (ctrl)
            copy(h, e);
        else if (shift)
            paste(h, e);
        break;
    default: break;
    }
}

void typed(HWND h, Edit *e, WPARAM wp)
{
    WPARAM ch = wp & 0xFF; // a character byte, even when a caller widened a signed char
    switch (ch) {
    case 0x08: delete_char(h, e, true); return;
    case 0x03: copy(h, e); return;
    case 0x16: paste(h, e); return;
    case 0x18: cut(h, e); return;
    case 0x1A: edit_undo(h, e); return;
    default: break;
    }
    std::string s;
    if (ch == '\r' || ch == '\n') {
        if (!edit_multi(e))
            return;
        s = "\r\n";
    } else if (ch == '\t') {
        if (!edit_multi(e))
            return;
        s = "\t";
    } else if (ch < 0x20) {
        return;
    } else {
        s.assign(1, char(ch));
    }
    if (read_only(e)) {
        MessageBeep(0);
        return;
    }
    edit_replace_sel(h, e, s, true, true);
}

// EM_GETLINE: the first word of the buffer is its size; no terminating zero.
LRESULT get_line(const Edit *e, WPARAM wp, LPARAM lp)
{
    char *buf = (char *)lp;
    if (!buf)
        return 0;
    int line = edit_multi(e) ? int(wp) : 0;
    if (line < 0 || line >= int(e->lines.size()))
        return 0;
    WORD size;
    memcpy(&size, buf, sizeof size);
    int start = e->lines[size_t(line)], end = edit_line_end(e, line);
    int n = std::min(end - start, int(size));
    memcpy(buf, e->text.data() + start, size_t(n));
    return n;
}

LRESULT scroll(HWND h, Edit *e, UINT msg, WPARAM code)
{
    if (msg == WM_HSCROLL) {
        int step = e->avg_width;
        RECT r = edit_format_rect(h, e);
        int page = std::max(step, int(r.right - r.left) * 3 / 4);
        int x = e->xoff;
        switch (LOWORD(code)) {
        case SB_LINELEFT: x -= step; break;
        case SB_LINERIGHT: x += step; break;
        case SB_PAGELEFT: x -= page; break;
        case SB_PAGERIGHT: x += page; break;
        case SB_LEFT: x = 0; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: x = GetScrollPos(h, SB_HORZ) * step; break;
        default: return 0;
        }
        x = std::max(0, x);
        if (x != e->xoff) {
            e->xoff = x;
            invalidate(h);
            edit_update_bars(h, e);
            edit_update_caret(h, e);
            ctl_notify(h, EN_HSCROLL);
        }
        return 0;
    }
    int vis = edit_visible_lines(h, e);
    int before = e->top;
    switch (LOWORD(code)) {
    case SB_LINEUP: edit_scroll_lines(h, e, -1); break;
    case SB_LINEDOWN: edit_scroll_lines(h, e, 1); break;
    case SB_PAGEUP: edit_scroll_lines(h, e, -vis); break;
    case SB_PAGEDOWN: edit_scroll_lines(h, e, vis); break;
    case SB_TOP: edit_scroll_lines(h, e, -e->top); break;
    case SB_BOTTOM: edit_scroll_lines(h, e, int(e->lines.size())); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: edit_scroll_lines(h, e, GetScrollPos(h, SB_VERT) - e->top); break;
    default: return FALSE;
    }
    if ((e = ctl_record<Edit>(h)) && e->top != before)
        ctl_notify(h, EN_VSCROLL);
    return MAKELONG(WORD(e ? e->top - before : 0), TRUE);
}

void select_word(HWND h, Edit *e, int pos)
{
    int a = edit_word_left(e, std::min(int(e->text.size()), pos + 1));
    if (a > pos)
        a = pos;
    int b = pos;
    while (b < int(e->text.size()) && e->text[size_t(b)] != ' ' && e->text[size_t(b)] != '\t' &&
           e->text[size_t(b)] != '\r')
        ++b;
    set_sel(h, e, a, b);
}

void set_focus(HWND h, Edit *e)
{
    e->focused = true;
    CreateCaret(h, nullptr, 1, e->line_height);
    edit_update_caret(h, e);
    ShowCaret(h);
    if (e->anchor != e->caret)
        invalidate(h);
    ctl_notify(h, EN_SETFOCUS);
}

void kill_focus(HWND h, Edit *e)
{
    e->focused = false;
    e->tracking = false;
    DestroyCaret();
    if (e->anchor != e->caret && !(e->style & ES_NOHIDESEL))
        invalidate(h);
    ctl_notify(h, EN_KILLFOCUS);
}

POINT point_of(LPARAM lp) { return POINT{short(LOWORD(lp)), short(HIWORD(lp))}; }

// The formatting rectangle of a multi-line edit (NULL: the client area's
// again); the text is wrapped to it anew.
void set_rect(HWND h, Edit *e, const RECT *r, bool redraw)
{
    if (!edit_multi(e))
        return;
    e->has_rect = r != nullptr;
    if (r) {
        e->rect = *r;
        if (e->rect.right < e->rect.left)
            e->rect.right = e->rect.left;
        if (e->rect.bottom < e->rect.top + e->line_height)
            e->rect.bottom = e->rect.top + e->line_height; // room for one line at least
    }
    edit_layout_all(h, e);
    edit_scroll_to_caret(h, e);
    if (redraw && (e = ctl_record<Edit>(h)))
        invalidate(h);
}

// Stops in dialog units: none gives every 32, one an interval, more a list.
LRESULT set_tabs(HWND h, Edit *e, WPARAM n, const int *stops)
{
    if (!edit_multi(e))
        return FALSE;
    if (n > 0 && !stops)
        return FALSE;
    for (WPARAM i = 0; i < n; ++i)
        if (stops[i] <= 0 || (i > 0 && stops[i] <= stops[i - 1]))
            return FALSE; // stops must grow
    e->tab_units.assign(stops, stops + n);
    edit_measure_font(h, e);
    edit_layout_all(h, e);
    edit_scroll_to_caret(h, e);
    if ((e = ctl_record<Edit>(h)))
        invalidate(h);
    return TRUE;
}

LRESULT edit_messages(HWND h, Edit *e, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case EM_GETSEL: {
        int a = std::min(e->anchor, e->caret), b = std::max(e->anchor, e->caret);
        return LRESULT(DWORD(MAKELONG(WORD(a), WORD(b))));
    }
    case EM_SETSEL: {
        // Win16: lParam holds the start and end; a start of -1 removes the selection.
        int a = short(LOWORD(lp)), b = short(HIWORD(lp));
        if (a == -1) {
            set_sel(h, e, e->caret, e->caret);
            return 0;
        }
        if (b == -1 || HIWORD(lp) == 0x7FFF)
            b = int(e->text.size());
        if (LOWORD(lp) > 0x7FFF) // beyond a short: unsigned positions of long texts
            a = LOWORD(lp);
        set_sel(h, e, a, b < 0 ? int(e->text.size()) : b);
        return 0;
    }
    case EM_REPLACESEL: edit_replace_sel(h, e, lp ? (const char *)lp : "", false, true); return 0;
    case EM_GETLINECOUNT: return LRESULT(e->lines.size());
    case EM_LINEINDEX: {
        int line = int(short(wp)) == -1 ? edit_line_of(e, e->caret) : int(wp);
        return (line < 0 || line >= int(e->lines.size())) ? -1 : e->lines[size_t(line)];
    }
    case EM_LINELENGTH: {
        int pos = int(short(wp)) == -1 ? e->caret : int(wp);
        if (pos < 0 || pos > int(e->text.size()))
            return 0;
        int line = edit_line_of(e, pos);
        return edit_line_end(e, line) - e->lines[size_t(line)];
    }
    case EM_LINEFROMCHAR: {
        int pos = int(short(wp)) == -1 ? std::min(e->anchor, e->caret) : int(wp);
        return edit_line_of(e, std::clamp(pos, 0, int(e->text.size())));
    }
    case EM_GETLINE: return get_line(e, wp, lp);
    case EM_LIMITTEXT: e->limit = wp ? int(std::min<WPARAM>(wp, 0x7FFFFFFE)) : 0x7FFFFFFE; return 0;
    case EM_CANUNDO: return e->undo.valid;
    case EM_UNDO:
    case WM_UNDO: return edit_undo(h, e);
    case EM_EMPTYUNDOBUFFER: e->undo = EditUndo{}; return 0;
    case EM_GETMODIFY: return e->modified;
    case EM_SETMODIFY: e->modified = wp != 0; return 0;
    case EM_SETREADONLY: {
        LONG_PTR style = GetWindowLong(h, GWL_STYLE);
        SetWindowLong(h, GWL_STYLE, wp ? (style | ES_READONLY) : (style & ~ES_READONLY));
        if ((e = ctl_record<Edit>(h)))
            e->style = DWORD(GetWindowLong(h, GWL_STYLE));
        return TRUE;
    }
    case EM_SETPASSWORDCHAR:
        if (edit_multi(e))
            return 0;
        e->password = char(wp);
        if (e->password)
            SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) | ES_PASSWORD);
        else
            SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) & ~ES_PASSWORD);
        invalidate(h);
        return 0;
    case EM_GETPASSWORDCHAR: return (unsigned char)e->password;
    case EM_GETFIRSTVISIBLELINE: return e->top;
    case EM_SCROLL: return edit_multi(e) ? scroll(h, e, WM_VSCROLL, wp) : FALSE;
    case EM_LINESCROLL: {
        if (!edit_multi(e))
            return FALSE;
        // Win16 gives the lines in the low word and the characters in the high
        // word of lParam; Win32 the characters in wParam.
        int lines = short(LOWORD(lp));
        int chars = short(HIWORD(lp)) + int(wp);
        edit_scroll_lines(h, e, lines);
        if (chars && (e = ctl_record<Edit>(h))) {
            e->xoff = std::max(0, e->xoff + chars * e->avg_width);
            invalidate(h);
            edit_update_bars(h, e);
            edit_update_caret(h, e);
        }
        return TRUE;
    }
    case EM_GETRECT:
        if (lp)
            *(RECT *)lp = edit_format_rect(h, e);
        return 0;
    case EM_SETRECT:
    case EM_SETRECTNP: set_rect(h, e, (const RECT *)lp, msg == EM_SETRECT); return 0;
    case EM_SETTABSTOPS: return set_tabs(h, e, wp, (const int *)lp);
    case EM_FMTLINES:
        if (!edit_multi(e))
            return FALSE;
        e->fmt_lines = wp != 0;
        return wp != 0;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

LRESULT proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Edit *e = ctl_record<Edit>(h);
    if (!e && msg != WM_NCCREATE)
        return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: {
        e = new Edit;
        e->style = DWORD(GetWindowLong(h, GWL_STYLE));
        if (e->style & ES_PASSWORD)
            e->password = edit_multi(e) ? 0 : DEFAULT_PASSWORD_CHAR;
        SetWindowLong(h, CTL_RECORD, (LONG_PTR)e);
        auto *cs = (CREATESTRUCT *)lp;
        edit_measure_font(h, e);
        if (cs && cs->lpszName) {
            e->text = cs->lpszName;
            if (!edit_multi(e)) {
                size_t cut = e->text.find_first_of("\r\n");
                if (cut != std::string::npos)
                    e->text.resize(cut);
            }
        }
        return TRUE;
    }
    case WM_CREATE:
        edit_layout_all(h, e);
        edit_update_bars(h, e);
        return 0;
    case WM_NCDESTROY:
        SetWindowLong(h, CTL_RECORD, 0);
        delete e;
        return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (edit_multi(e) && (e->style & ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc)
            edit_paint(h, e, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SETTEXT: edit_set_text(h, e, (const char *)lp); return TRUE;
    case WM_GETTEXT: {
        char *buf = (char *)lp;
        if (!buf || wp == 0)
            return 0;
        const std::string t = edit_formatted_text(e);
        size_t n = std::min(t.size(), size_t(wp) - 1);
        memcpy(buf, t.data(), n);
        buf[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(e->fmt_lines ? edit_formatted_text(e).size() : e->text.size());
    case WM_SETFONT:
        e->font = (HFONT)wp;
        edit_measure_font(h, e);
        edit_layout_all(h, e);
        if (e->focused) {
            DestroyCaret();
            CreateCaret(h, nullptr, 1, e->line_height);
            ShowCaret(h);
        }
        edit_scroll_to_caret(h, e);
        if (LOWORD(lp))
            invalidate(h);
        return 0;
    case WM_GETFONT: return (LRESULT)e->font;
    case WM_SIZE:
        e->has_rect = false; // a new size gives the client area back, as Windows
        edit_layout_all(h, e);
        edit_scroll_to_caret(h, e);
        invalidate(h);
        return 0;
    case WM_ENABLE: invalidate(h); return 0;
    case WM_SETFOCUS: set_focus(h, e); return 0;
    case WM_KILLFOCUS: kill_focus(h, e); return 0;
    case WM_KEYDOWN:
        if ((wp == VK_UP || wp == VK_DOWN || wp == VK_F4 || wp == VK_RETURN || wp == VK_ESCAPE) &&
            ctl_combo_key_from_edit(h, wp, lp))
            return 0;
        if ((e = ctl_record<Edit>(h)))
            key_down(h, e, wp);
        return 0;
    case WM_CHAR: typed(h, e, wp); return 0;
    case WM_SYSKEYDOWN:
        if ((wp == VK_UP || wp == VK_DOWN) && ctl_combo_key_from_edit(h, wp, lp))
            return 0;
        if (wp == VK_BACK && (HIWORD(lp) & KF_ALTDOWN)) {
            edit_undo(h, e);
            return 0;
        }
        return DefWindowProc(h, msg, wp, lp);
    case WM_SYSCHAR:
        if (wp == VK_BACK)
            return 0; // the Alt+Backspace of the undo, already done
        return DefWindowProc(h, msg, wp, lp);
    case WM_LBUTTONDOWN: {
        if (!e->focused)
            SetFocus(h);
        if (!(e = ctl_record<Edit>(h)) || GetFocus() != h)
            return 0;
        int pos = edit_pos_at(h, e, point_of(lp));
        move_to(h, e, pos, (wp & MK_SHIFT) != 0);
        e->tracking = true;
        SetCapture(h);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e->tracking && GetCapture() == h)
            move_to(h, e, edit_pos_at(h, e, point_of(lp)), true);
        return 0;
    case WM_LBUTTONUP:
        if (e->tracking) {
            e->tracking = false;
            if (GetCapture() == h)
                ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK: select_word(h, e, edit_pos_at(h, e, point_of(lp))); return 0;
    case WM_CUT: cut(h, e); return 0;
    case WM_COPY: copy(h, e); return 0;
    case WM_PASTE: paste(h, e); return 0;
    case WM_CLEAR: clear(h, e); return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: return scroll(h, e, msg, wp);
    default: return edit_messages(h, e, msg, wp, lp);
    }
}

} // namespace

void ctl_register_edit()
{
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = CTL_EXTRA;
    wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
    wc.lpszClassName = "EDIT";
    RegisterClass(&wc);
}
