// BUTTON: push and default push buttons, check boxes, three-state boxes,
// radio buttons (auto ones check themselves and clear the rest of their
// group), group boxes and owner-drawn buttons, as Windows 3.1 draws them.
#include "ctl.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

constexpr int CHECK_SIZE = 13;
constexpr int TEXT_GAP = 4;

struct Button {
    UINT state = 0; // BST_ check bits, BST_PUSHED, BST_FOCUS
    HFONT font = nullptr;
    bool mouse_down = false; // a press of ours is under way (focus from a click)
};

UINT type_of(HWND h) { return UINT(GetWindowLong(h, GWL_STYLE) & BS_TYPEMASK); }

bool is_radio(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

bool is_check(UINT t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }

bool is_push(UINT t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_USERBUTTON; }

void redraw(HWND h) { InvalidateRect(h, nullptr, FALSE); }

void set_state(HWND h, Button *b, UINT mask, UINT bits)
{
    UINT next = (b->state & ~mask) | (bits & mask);
    if (next != b->state) {
        b->state = next;
        redraw(h);
    }
}

// The auto radio buttons of this button's group, the button itself included:
// from the WS_GROUP sibling at or before it to the next WS_GROUP.
void uncheck_group(HWND h)
{
    HWND first = h;
    for (HWND p = h; p; p = GetWindow(p, GW_HWNDPREV)) {
        first = p;
        if (GetWindowLong(p, GWL_STYLE) & WS_GROUP)
            break;
    }
    for (HWND s = first; s; s = GetWindow(s, GW_HWNDNEXT)) {
        if (s != first && (GetWindowLong(s, GWL_STYLE) & WS_GROUP))
            break;
        if (s == h)
            continue;
        char cls[16];
        GetClassName(s, cls, sizeof cls);
        if (strcasecmp(cls, "BUTTON") == 0 && type_of(s) == BS_AUTORADIOBUTTON)
            SendMessage(s, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

void click(HWND h, Button *b)
{
    switch (type_of(h)) {
    case BS_AUTOCHECKBOX: SendMessage(h, BM_SETCHECK, (b->state & BST_CHECKED) ? BST_UNCHECKED : BST_CHECKED, 0); break;
    case BS_AUTO3STATE: SendMessage(h, BM_SETCHECK, ((b->state & BST_CHECKMASK) + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
        SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
        uncheck_group(h);
        break;
    default: break;
    }
    ctl_notify(h, BN_CLICKED);
}

bool inside(HWND h, LPARAM lp)
{
    RECT r;
    GetClientRect(h, &r);
    POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
    return PtInRect(&r, p);
}

// ---- painting -------------------------------------------------------------------

void draw_owner(HWND h, Button *b, HDC dc, UINT action)
{
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_BUTTON;
    d.CtlID = UINT(GetDlgCtrlID(h));
    d.itemAction = action;
    if (b->state & BST_PUSHED)
        d.itemState |= ODS_SELECTED;
    if (b->state & BST_FOCUS)
        d.itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(h))
        d.itemState |= ODS_DISABLED;
    d.hwndItem = h;
    d.hDC = dc;
    GetClientRect(h, &d.rcItem);
    SendMessage(GetParent(h), WM_DRAWITEM, WPARAM(d.CtlID), (LPARAM)&d);
}

void draw_mark(HDC dc, const RECT &box, UINT type, UINT check, bool enabled)
{
    if (is_radio(type)) {
        HGDIOBJ old_brush = SelectObject(dc, syscolor_brush(COLOR_WINDOW));
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
        HGDIOBJ old_pen = SelectObject(dc, pen);
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        if (check & BST_CHECKED) {
            SelectObject(dc, syscolor_brush(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            Ellipse(dc, box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
        }
        SelectObject(dc, old_pen);
        SelectObject(dc, old_brush);
        DeleteObject(pen);
        return;
    }
    ctl_fill(dc, box, (check & BST_INDETERMINATE) ? COLOR_BTNFACE : COLOR_WINDOW);
    ctl_frame(dc, box, COLOR_WINDOWFRAME);
    if (check & (BST_CHECKED | BST_INDETERMINATE)) {
        // The cross of Windows 3.1, grey for the indeterminate state.
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor((check & BST_INDETERMINATE) || !enabled ? COLOR_BTNSHADOW
                                                                                              : COLOR_WINDOWTEXT));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, box.left + 1, box.top + 1, nullptr);
        LineTo(dc, box.right - 1, box.bottom - 1);
        MoveToEx(dc, box.right - 2, box.top + 1, nullptr);
        LineTo(dc, box.left, box.bottom - 1);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

void draw_check_or_radio(HWND h, Button *b, HDC dc, HBRUSH brush, const std::string &text)
{
    RECT r;
    GetClientRect(h, &r);
    FillRect(dc, &r, brush);
    UINT type = type_of(h);
    bool enabled = IsWindowEnabled(h);
    bool left_text = GetWindowLong(h, GWL_STYLE) & BS_LEFTTEXT;
    int top = (r.top + r.bottom - CHECK_SIZE) / 2;
    RECT box = {r.left, top, r.left + CHECK_SIZE, top + CHECK_SIZE};
    if (left_text)
        box = {r.right - CHECK_SIZE, top, r.right, top + CHECK_SIZE};
    draw_mark(dc, box, type, b->state & BST_CHECKMASK, enabled);
    if (b->state & BST_PUSHED) // held down: the box shows it
        ctl_frame(dc, {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, COLOR_WINDOWFRAME);
    RECT tr = r;
    if (left_text)
        tr.right = box.left - TEXT_GAP;
    else
        tr.left = box.right + TEXT_GAP;
    SetBkMode(dc, TRANSPARENT);
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text.c_str(), int(text.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if ((b->state & BST_FOCUS) && !text.empty()) {
        RECT calc = tr;
        DrawText(dc, text.c_str(), int(text.size()), &calc, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        int hgt = calc.bottom - calc.top;
        RECT f = {tr.left - 1, (tr.top + tr.bottom - hgt) / 2, calc.right + 1, 0};
        f.bottom = f.top + hgt;
        IntersectRect(&f, &f, &r);
        DrawFocusRect(dc, &f);
    }
}

void draw_group(HWND h, HDC dc, HBRUSH brush, const std::string &text)
{
    RECT r;
    GetClientRect(h, &r);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    RECT line = {r.left, r.top + tm.tmHeight / 2, r.right, r.bottom};
    ctl_frame(dc, line, COLOR_WINDOWFRAME);
    if (text.empty())
        return;
    RECT tr = {r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
    RECT calc = tr;
    DrawText(dc, text.c_str(), int(text.size()), &calc, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    RECT back = {calc.left - 2, tr.top, std::min(int(tr.right), int(calc.right) + 2), tr.bottom};
    FillRect(dc, &back, brush);
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(h))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text.c_str(), int(text.size()), &tr, DT_LEFT | DT_SINGLELINE);
}

void paint(HWND h, Button *b, HDC dc)
{
    UINT type = type_of(h);
    if (type == BS_OWNERDRAW) {
        draw_owner(h, b, dc, ODA_DRAWENTIRE);
        return;
    }
    HFONT old = ctl_select_font(dc, b->font);
    HBRUSH brush = ctl_color(h, dc, CTLCOLOR_BTN);
    std::string text(size_t(GetWindowTextLength(h)) + 1, '\0');
    int n = GetWindowText(h, text.data(), int(text.size()));
    text.resize(size_t(n > 0 ? n : 0));
    if (is_push(type)) {
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, brush);
        ctl_draw_push_button(dc, r, text.c_str(), b->state & BST_PUSHED, type == BS_DEFPUSHBUTTON,
                             b->state & BST_FOCUS, IsWindowEnabled(h));
    } else if (type == BS_GROUPBOX) {
        draw_group(h, dc, brush, text);
    } else {
        draw_check_or_radio(h, b, dc, brush, text);
    }
    SelectObject(dc, old);
}

UINT dlg_code(UINT type)
{
    switch (type) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_USERBUTTON:
    case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

LRESULT set_check(HWND h, Button *b, WPARAM wp)
{
    UINT type = type_of(h);
    if (!is_check(type) && !is_radio(type))
        return 0;
    UINT check = UINT(wp) & BST_CHECKMASK;
    if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
        check = BST_CHECKED;
    set_state(h, b, BST_CHECKMASK, check);
    return 0;
}

void press(HWND h, Button *b)
{
    b->mouse_down = true;
    if (GetFocus() != h)
        SetFocus(h);
    b->mouse_down = false;
    if (!(b = ctl_record<Button>(h)))
        return;
    SetCapture(h);
    set_state(h, b, BST_PUSHED, BST_PUSHED);
}

LRESULT proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Button *b = ctl_record<Button>(h);
    if (!b && msg != WM_NCCREATE)
        return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE:
        SetWindowLong(h, CTL_RECORD, (LONG_PTR) new Button);
        // A group box lies over its buttons: they show through it and take the mouse.
        if (type_of(h) == BS_GROUPBOX)
            SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
        return DefWindowProc(h, msg, wp, lp);
    case WM_NCDESTROY:
        SetWindowLong(h, CTL_RECORD, 0);
        delete b;
        return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE: return dlg_code(type_of(h));
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc)
            paint(h, b, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(h, msg, wp, lp);
        redraw(h);
        return r;
    }
    case WM_ENABLE: redraw(h); return 0;
    case WM_SETFONT:
        b->font = (HFONT)wp;
        if (LOWORD(lp))
            redraw(h);
        return 0;
    case WM_GETFONT: return (LRESULT)b->font;
    case WM_SETFOCUS:
        set_state(h, b, BST_FOCUS, BST_FOCUS);
        // Moved to by the keyboard (the dialog's arrows), an auto radio
        // button checks itself as a click would.
        if (type_of(h) == BS_AUTORADIOBUTTON && !b->mouse_down && !(b->state & BST_CHECKED))
            click(h, b);
        return 0;
    case WM_KILLFOCUS:
        if (GetCapture() == h)
            ReleaseCapture();
        if ((b = ctl_record<Button>(h)))
            set_state(h, b, BST_FOCUS | BST_PUSHED, 0);
        return 0;
    case WM_LBUTTONDBLCLK: {
        UINT t = type_of(h);
        if (is_radio(t) || t == BS_OWNERDRAW || t == BS_USERBUTTON) {
            ctl_notify(h, BN_DOUBLECLICKED);
            return 0;
        }
        press(h, b);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (type_of(h) != BS_GROUPBOX)
            press(h, b);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == h)
            set_state(h, b, BST_PUSHED, inside(h, lp) ? BST_PUSHED : 0);
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() != h)
            return 0;
        bool was = b->state & BST_PUSHED;
        ReleaseCapture();
        if (!(b = ctl_record<Button>(h)))
            return 0;
        set_state(h, b, BST_PUSHED, 0);
        if (was && inside(h, lp))
            click(h, b);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_SPACE && !(lp & (1L << 30)) && type_of(h) != BS_GROUPBOX)
            set_state(h, b, BST_PUSHED, BST_PUSHED);
        return 0;
    case WM_KEYUP:
        if (wp == VK_SPACE && (b->state & BST_PUSHED) && GetCapture() != h) {
            set_state(h, b, BST_PUSHED, 0);
            click(h, b);
        }
        return 0;
    case WM_CHAR: {
        // Check boxes take + and - as set and clear, as Windows does.
        UINT t = type_of(h);
        if (is_check(t) && (wp == '+' || wp == '=' || wp == '-')) {
            bool on = wp != '-';
            if (bool(b->state & BST_CHECKED) != on) {
                if (t == BS_AUTOCHECKBOX)
                    SendMessage(h, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
                ctl_notify(h, BN_CLICKED);
            }
        }
        return 0;
    }
    case BM_GETCHECK: return b->state & BST_CHECKMASK;
    case BM_SETCHECK: return set_check(h, b, wp);
    case BM_GETSTATE: return b->state;
    case BM_SETSTATE: set_state(h, b, BST_PUSHED, wp ? BST_PUSHED : 0); return 0;
    case BM_SETSTYLE: {
        LONG_PTR style = GetWindowLong(h, GWL_STYLE);
        SetWindowLong(h, GWL_STYLE, (style & ~BS_TYPEMASK) | (LONG_PTR(wp) & BS_TYPEMASK));
        if (LOWORD(lp))
            redraw(h);
        return 0;
    }
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

void ctl_register_button()
{
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = CTL_EXTRA;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "BUTTON";
    RegisterClass(&wc);
}
