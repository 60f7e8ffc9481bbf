// COMBOBOX: simple (an edit over a list), drop-down (an edit and a button
// that drops a list) and drop-down list (a face showing the selection). The
// list is a LISTBOX: a child of a simple combo box, a pop-up window for the
// other kinds, tracked by the combo box itself while it is down.
#include "ctl.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

constexpr int ID_LIST = 1000; // the ids Windows gives the parts
constexpr int ID_EDIT = 1001;

struct Combo {
    HWND edit = nullptr;
    HWND list = nullptr;
    int face_height = 22;
    int list_height = 100;
    bool dropped = false;
    bool focused = false;
    bool updating = false; // the combo box itself is setting the edit's text
    bool pressed = false;  // the button is held
    bool extended_ui = false; // CB_SETEXTENDEDUI: Down drops the list instead of moving
    HFONT font = nullptr;
    DWORD style = 0;
};

UINT kind(const Combo *c) { return UINT(c->style & 3); }
bool has_edit(const Combo *c) { return kind(c) != CBS_DROPDOWNLIST; }
bool drops(const Combo *c) { return kind(c) != CBS_SIMPLE; }

RECT button_rect(HWND h, const Combo *c)
{
    RECT r;
    GetClientRect(h, &r);
    if (!drops(c))
        return RECT{};
    int w = GetSystemMetrics(SM_CXVSCROLL);
    return RECT{r.right - w, 0, r.right, c->face_height};
}

int cur_sel(const Combo *c) { return int(SendMessage(c->list, LB_GETCURSEL, 0, 0)); }

std::string item_text(const Combo *c, int i)
{
    int n = int(SendMessage(c->list, LB_GETTEXTLEN, WPARAM(i), 0));
    if (n < 0)
        return {};
    std::string s(size_t(n) + 1, '\0');
    SendMessage(c->list, LB_GETTEXT, WPARAM(i), (LPARAM)s.data());
    s.resize(size_t(n));
    return s;
}

// The edit (or the face) shows the selected item.
void show_selection(HWND h, Combo *c)
{
    int i = cur_sel(c);
    if (c->edit) {
        c->updating = true;
        SetWindowText(c->edit, i >= 0 ? item_text(c, i).c_str() : "");
        if ((c = ctl_record<Combo>(h))) {
            c->updating = false;
            SendMessage(c->edit, EM_SETSEL, 0, MAKELPARAM(0, -1));
        }
    } else {
        InvalidateRect(h, nullptr, FALSE);
    }
}

void close_up(HWND h, Combo *c, bool notify)
{
    if (!c->dropped)
        return;
    c->dropped = false;
    ShowWindow(c->list, SW_HIDE);
    if (GetCapture() == h)
        ReleaseCapture();
    InvalidateRect(h, nullptr, FALSE);
    if (notify)
        ctl_notify(h, CBN_CLOSEUP);
}

void drop_down(HWND h, Combo *c)
{
    if (c->dropped || !drops(c))
        return;
    ctl_notify(h, CBN_DROPDOWN);
    if (!(c = ctl_record<Combo>(h)))
        return;
    RECT r;
    GetWindowRect(h, &r);
    c->dropped = true;
    SetWindowPos(c->list, HWND_TOP, r.left, r.bottom, r.right - r.left, c->list_height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    int i = cur_sel(c);
    if (i >= 0)
        SendMessage(c->list, LB_SETTOPINDEX, WPARAM(i), 0);
    SetCapture(h);
    InvalidateRect(h, nullptr, FALSE);
}

// The user picked an item (keys, or a click in the list).
void user_select(HWND h, Combo *c, int i)
{
    int n = int(SendMessage(c->list, LB_GETCOUNT, 0, 0));
    if (n <= 0)
        return;
    i = std::clamp(i, 0, n - 1);
    if (i == cur_sel(c))
        return;
    SendMessage(c->list, LB_SETCURSEL, WPARAM(i), 0);
    show_selection(h, c);
    if ((c = ctl_record<Combo>(h)))
        ctl_notify(h, CBN_SELCHANGE);
}

// Arrows, F4 and Alt+Down: from the combo box, or passed on by its edit.
bool combo_key(HWND h, Combo *c, WPARAM vk, bool alt)
{
    switch (vk) {
    case VK_F4:
        c->dropped ? close_up(h, c, true) : drop_down(h, c);
        return true;
    case VK_UP:
    case VK_DOWN:
        if (alt && drops(c)) {
            c->dropped ? close_up(h, c, true) : drop_down(h, c);
            return true;
        }
        if (vk == VK_DOWN && c->extended_ui && drops(c) && !c->dropped) {
            drop_down(h, c);
            return true;
        }
        user_select(h, c, cur_sel(c) < 0 ? 0 : cur_sel(c) + (vk == VK_UP ? -1 : 1));
        return true;
    case VK_RETURN:
    case VK_ESCAPE:
        if (c->dropped) {
            close_up(h, c, true);
            return true;
        }
        return false;
    default: return false;
    }
}

POINT list_point(HWND h, const Combo *c, LPARAM lp)
{
    POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
    MapWindowPoints(h, c->list, &p, 1);
    return p;
}

bool in_client(HWND h, POINT p)
{
    RECT r;
    GetClientRect(h, &r);
    return PtInRect(&r, p);
}

int list_item_at(const Combo *c, POINT p)
{
    int height = std::max(1, int(SendMessage(c->list, LB_GETITEMHEIGHT, 0, 0)));
    int top = int(SendMessage(c->list, LB_GETTOPINDEX, 0, 0));
    return top + p.y / height;
}

// While the list is down the combo box has the mouse.
void dropped_mouse(HWND h, Combo *c, UINT msg, LPARAM lp)
{
    POINT lpnt = list_point(h, c, lp);
    bool in_list = in_client(c->list, lpnt);
    if (msg == WM_MOUSEMOVE) {
        if (in_list)
            SendMessage(c->list, LB_SETCURSEL, WPARAM(list_item_at(c, lpnt)), 0);
        return;
    }
    if (msg == WM_LBUTTONDOWN) {
        POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
        if (!in_list && !in_client(h, p))
            close_up(h, c, true);
        return;
    }
    if (msg == WM_LBUTTONUP && in_list) {
        int i = list_item_at(c, lpnt);
        int n = int(SendMessage(c->list, LB_GETCOUNT, 0, 0));
        close_up(h, c, false);
        if (i >= 0 && i < n) {
            // The tracked highlight already moved the list's selection.
            SendMessage(c->list, LB_SETCURSEL, WPARAM(i), 0);
            show_selection(h, c);
            if ((c = ctl_record<Combo>(h)))
                ctl_notify(h, CBN_SELCHANGE);
        }
        if ((c = ctl_record<Combo>(h)))
            ctl_notify(h, CBN_CLOSEUP);
    }
}

void paint(HWND h, Combo *c, HDC dc)
{
    RECT r;
    GetClientRect(h, &r);
    HFONT old = ctl_select_font(dc, c->font);
    if (kind(c) == CBS_SIMPLE) {
        FillRect(dc, &r, ctl_color(h, dc, CTLCOLOR_EDIT));
        SelectObject(dc, old);
        return;
    }
    RECT b = button_rect(h, c);
    if (kind(c) == CBS_DROPDOWNLIST) {
        RECT face = {0, 0, b.left + 1, c->face_height};
        HBRUSH brush = ctl_color(h, dc, CTLCOLOR_EDIT);
        FillRect(dc, &face, brush);
        ctl_frame(dc, face, COLOR_WINDOWFRAME);
        RECT text = face;
        InflateRect(&text, -2, -2);
        int i = cur_sel(c);
        std::string s = i >= 0 ? item_text(c, i) : std::string();
        SetBkMode(dc, TRANSPARENT);
        if (c->focused && !c->dropped) {
            FillRect(dc, &text, syscolor_brush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else if (!IsWindowEnabled(h)) {
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        }
        RECT t = text;
        t.left += 1;
        DrawText(dc, s.c_str(), int(s.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (c->focused && !c->dropped)
            DrawFocusRect(dc, &text);
    }
    ctl_frame(dc, b, COLOR_WINDOWFRAME);
    RECT face = b;
    InflateRect(&face, -1, -1);
    ctl_draw_face(dc, face, c->pressed);
    // The down arrow with its bar under it.
    RECT arrow = face;
    arrow.bottom -= 3;
    if (c->pressed)
        OffsetRect(&arrow, 1, 1);
    ctl_draw_arrow(dc, arrow, 1, IsWindowEnabled(h));
    int cx = (arrow.left + arrow.right) / 2;
    RECT bar = {cx - 3, arrow.bottom, cx + 4, arrow.bottom + 1};
    ctl_fill(dc, bar, IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
    SelectObject(dc, old);
}

void create_parts(HWND h, Combo *c, const CREATESTRUCT *cs)
{
    int font_h = 16;
    ctl_font_metrics(h, nullptr, &font_h, nullptr);
    c->face_height = font_h + 8;
    c->list_height = std::max(font_h * 2 + 2, cs->cy - c->face_height);
    DWORD list_style = WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
    if (c->style & CBS_SORT)
        list_style |= LBS_SORT;
    if (c->style & CBS_OWNERDRAWFIXED)
        list_style |= LBS_OWNERDRAWFIXED;
    if (c->style & CBS_HASSTRINGS)
        list_style |= LBS_HASSTRINGS;
    if (c->style & CBS_DISABLENOSCROLL)
        list_style |= LBS_DISABLENOSCROLL;
    int button = drops(c) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    if (has_edit(c)) {
        DWORD es = WS_CHILD | WS_VISIBLE | WS_BORDER | ((c->style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
        c->edit = CreateWindow("EDIT", "", es, 0, 0, cs->cx - button - (button ? 2 : 0), c->face_height, h,
                               (HMENU)(UINT_PTR)ID_EDIT, cs->hInstance, nullptr);
    }
    if (drops(c)) {
        HWND top = h;
        while (GetParent(top) && (GetWindowLong(top, GWL_STYLE) & WS_CHILD))
            top = GetParent(top);
        c->list = CreateWindowEx(WS_EX_TOPMOST, "LISTBOX", "", WS_POPUP | list_style | LBS_NOINTEGRALHEIGHT, 0, 0,
                                 cs->cx, c->list_height, top, nullptr, cs->hInstance, nullptr);
        // The combo box keeps the height of its face; the list drops below it.
        SetWindowPos(h, nullptr, 0, 0, cs->cx, c->face_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        c->list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | list_style | LBS_NOINTEGRALHEIGHT, 0,
                               c->face_height - 1, cs->cx, std::max(0, cs->cy - c->face_height + 1), h,
                               (HMENU)(UINT_PTR)ID_LIST, cs->hInstance, nullptr);
    }
}

LRESULT forward_list(Combo *c, UINT msg, WPARAM wp, LPARAM lp)
{
    static const struct {
        UINT cb, lb;
    } MAP[] = {
        {CB_ADDSTRING, LB_ADDSTRING},     {CB_DELETESTRING, LB_DELETESTRING}, {CB_DIR, LB_DIR},
        {CB_GETCOUNT, LB_GETCOUNT},       {CB_GETCURSEL, LB_GETCURSEL},       {CB_GETLBTEXT, LB_GETTEXT},
        {CB_GETLBTEXTLEN, LB_GETTEXTLEN}, {CB_INSERTSTRING, LB_INSERTSTRING}, {CB_FINDSTRING, LB_FINDSTRING},
        {CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT}, {CB_GETITEMDATA, LB_GETITEMDATA},
        {CB_SETITEMDATA, LB_SETITEMDATA}, {CB_SETITEMHEIGHT, LB_SETITEMHEIGHT},
        {CB_GETITEMHEIGHT, LB_GETITEMHEIGHT},
    };
    for (const auto &m : MAP)
        if (m.cb == msg)
            return SendMessage(c->list, m.lb, wp, lp);
    return CB_ERR;
}

LRESULT combo_messages(HWND h, Combo *c, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case CB_SETCURSEL: {
        LRESULT r = SendMessage(c->list, LB_SETCURSEL, wp, lp);
        show_selection(h, c);
        return r;
    }
    case CB_SELECTSTRING: {
        LRESULT r = SendMessage(c->list, LB_SELECTSTRING, wp, lp);
        if (r != LB_ERR)
            show_selection(h, c);
        return r;
    }
    case CB_RESETCONTENT:
        SendMessage(c->list, LB_RESETCONTENT, 0, 0);
        if (c->edit) {
            c->updating = true;
            SetWindowText(c->edit, "");
            if ((c = ctl_record<Combo>(h)))
                c->updating = false;
        }
        InvalidateRect(h, nullptr, FALSE);
        return CB_OKAY;
    case CB_LIMITTEXT:
        if (!c->edit)
            return FALSE;
        SendMessage(c->edit, EM_LIMITTEXT, wp, 0);
        return TRUE;
    case CB_GETEDITSEL: return c->edit ? SendMessage(c->edit, EM_GETSEL, 0, 0) : CB_ERR;
    case CB_SETEDITSEL:
        if (!c->edit)
            return CB_ERR;
        SendMessage(c->edit, EM_SETSEL, 0, lp);
        return TRUE;
    case CB_SHOWDROPDOWN:
        wp ? drop_down(h, c) : close_up(h, c, true);
        return TRUE;
    case CB_GETDROPPEDSTATE: return c->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lp)
            return CB_ERR;
        RECT r;
        GetWindowRect(h, &r);
        r.bottom = r.top + c->face_height + c->list_height;
        *(RECT *)lp = r;
        return CB_OKAY;
    }
    case CB_SETEXTENDEDUI:
        if (!drops(c))
            return CB_ERR;
        c->extended_ui = wp != 0;
        return CB_OKAY;
    case CB_GETEXTENDEDUI: return c->extended_ui;
    default: break;
    }
    if (msg >= CB_GETEDITSEL && msg <= CB_FINDSTRINGEXACT)
        return forward_list(c, msg, wp, lp);
    return DefWindowProc(h, msg, wp, lp);
}

// What the parts tell their combo box.
void part_command(HWND h, Combo *c, WPARAM wp, LPARAM lp)
{
    WORD code = HIWORD(lp);
    if (LOWORD(wp) == ID_EDIT) {
        if (c->updating)
            return;
        switch (code) {
        case EN_CHANGE: ctl_notify(h, CBN_EDITCHANGE); break;
        case EN_UPDATE: ctl_notify(h, CBN_EDITUPDATE); break;
        case EN_SETFOCUS:
            c->focused = true;
            ctl_notify(h, CBN_SETFOCUS);
            break;
        case EN_KILLFOCUS:
            c->focused = false;
            close_up(h, c, true);
            if ((c = ctl_record<Combo>(h)))
                ctl_notify(h, CBN_KILLFOCUS);
            break;
        default: break;
        }
        return;
    }
    if (LOWORD(wp) == ID_LIST && !c->dropped) {
        if (code == LBN_SELCHANGE) {
            show_selection(h, c);
            if ((c = ctl_record<Combo>(h)))
                ctl_notify(h, CBN_SELCHANGE);
        } else if (code == LBN_DBLCLK) {
            ctl_notify(h, CBN_DBLCLK);
        }
    }
}

LRESULT proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Combo *c = ctl_record<Combo>(h);
    if (!c && msg != WM_NCCREATE)
        return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: {
        c = new Combo;
        c->style = DWORD(GetWindowLong(h, GWL_STYLE));
        if (kind(c) == 0)
            c->style |= CBS_SIMPLE;
        SetWindowLong(h, CTL_RECORD, (LONG_PTR)c);
        // The scroll-bar styles are the list's, not the combo box's own.
        SetWindowLong(h, GWL_STYLE, LONG_PTR(c->style & ~(WS_VSCROLL | WS_HSCROLL)));
        return DefWindowProc(h, msg, wp, lp);
    }
    case WM_CREATE:
        create_parts(h, c, (const CREATESTRUCT *)lp);
        return 0;
    case WM_DESTROY:
        if (c->list && drops(c))
            DestroyWindow(c->list);
        return 0;
    case WM_NCDESTROY:
        SetWindowLong(h, CTL_RECORD, 0);
        delete c;
        return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc)
            paint(h, c, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_COMMAND: part_command(h, c, wp, lp); return 0;
    case WM_CTLCOLOR: return (LRESULT)ctl_color(h, (HDC)wp, HIWORD(lp)); // the parts ask the combo's parent
    case WM_SETFONT:
        c->font = (HFONT)wp;
        if (c->edit)
            SendMessage(c->edit, WM_SETFONT, wp, lp);
        if ((c = ctl_record<Combo>(h)))
            SendMessage(c->list, WM_SETFONT, wp, lp);
        return 0;
    case WM_GETFONT: return (LRESULT)c->font;
    case WM_SETTEXT: {
        if (c->edit)
            return SendMessage(c->edit, WM_SETTEXT, wp, lp);
        // Without an edit the text can only be an item: the matching one is selected.
        int i = lp ? int(SendMessage(c->list, LB_FINDSTRINGEXACT, WPARAM(-1), lp)) : LB_ERR;
        if (i < 0)
            return CB_ERR;
        SendMessage(c->list, LB_SETCURSEL, WPARAM(i), 0);
        show_selection(h, c);
        return TRUE;
    }
    case WM_GETTEXT:
        if (c->edit)
            return SendMessage(c->edit, WM_GETTEXT, wp, lp);
        if (lp && wp > 0) {
            std::string s = cur_sel(c) >= 0 ? item_text(c, cur_sel(c)) : std::string();
            size_t n = std::min(s.size(), size_t(wp) - 1);
            memcpy((char *)lp, s.data(), n);
            ((char *)lp)[n] = 0;
            return LRESULT(n);
        }
        return 0;
    case WM_GETTEXTLENGTH:
        if (c->edit)
            return SendMessage(c->edit, WM_GETTEXTLENGTH, 0, 0);
        return cur_sel(c) >= 0 ? LRESULT(item_text(c, cur_sel(c)).size()) : 0;
    case WM_ENABLE:
        if (c->edit)
            EnableWindow(c->edit, BOOL(wp));
        if ((c = ctl_record<Combo>(h)))
            EnableWindow(c->list, BOOL(wp));
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
        if (c->edit) {
            SetFocus(c->edit);
            return 0;
        }
        c->focused = true;
        InvalidateRect(h, nullptr, FALSE);
        ctl_notify(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (c->edit)
            return 0;
        c->focused = false;
        close_up(h, c, true);
        InvalidateRect(h, nullptr, FALSE);
        if ((c = ctl_record<Combo>(h)))
            ctl_notify(h, CBN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (combo_key(h, c, wp, (HIWORD(lp) & KF_ALTDOWN) != 0))
            return 0;
        return msg == WM_SYSKEYDOWN ? DefWindowProc(h, msg, wp, lp) : 0;
    case WM_CHAR:
        if (!c->edit && wp >= 0x20) {
            char s[2] = {char(wp), 0};
            int i = int(SendMessage(c->list, LB_FINDSTRING, WPARAM(cur_sel(c)), (LPARAM)s));
            if (i >= 0)
                user_select(h, c, i);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (c->dropped) {
            dropped_mouse(h, c, WM_LBUTTONDOWN, lp);
            return 0;
        }
        POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
        RECT b = button_rect(h, c);
        if (GetFocus() != h && GetFocus() != c->edit)
            SetFocus(h);
        if (!(c = ctl_record<Combo>(h)))
            return 0;
        if (PtInRect(&b, p) || kind(c) == CBS_DROPDOWNLIST) {
            c->pressed = PtInRect(&b, p);
            drop_down(h, c);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (c->dropped)
            dropped_mouse(h, c, msg, lp);
        return 0;
    case WM_LBUTTONUP:
        if (c->pressed) {
            c->pressed = false;
            InvalidateRect(h, nullptr, FALSE);
        }
        if (c->dropped)
            dropped_mouse(h, c, msg, lp);
        return 0;
    default: return combo_messages(h, c, msg, wp, lp);
    }
}

} // namespace

// Its edit passes the keys that work the list to the combo box.
bool ctl_combo_key_from_edit(HWND edit, WPARAM vk, LPARAM lp)
{
    HWND h = GetParent(edit);
    char cls[16];
    if (!h || GetClassName(h, cls, sizeof cls) <= 0 || strcasecmp(cls, "COMBOBOX") != 0)
        return false;
    Combo *c = ctl_record<Combo>(h);
    if (!c || c->edit != edit)
        return false;
    return combo_key(h, c, vk, (HIWORD(lp) & KF_ALTDOWN) != 0);
}

void ctl_register_combo()
{
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = CTL_EXTRA;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "COMBOBOX";
    RegisterClass(&wc);
}
