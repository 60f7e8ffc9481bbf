// DefWindowProc: what Windows 3.1 does for a message the window leaves alone.
#include "backend.h"
#include "ctl.h"
#include "defwnd_internal.h"
#include "menu_ui.h"
#include "userstate.h"

#include <algorithm>
#include <cstring>

namespace {

LRESULT set_text(HWND hwnd, LPCSTR text)
{
    Window *w = win_get(hwnd);
    if (!w)
        return FALSE;
    w->text = text ? text : "";
    if (!w->parent)
        backend_top_sync(w);
    if ((w->style & WS_CAPTION) == WS_CAPTION)
        paint_invalidate_frame(w);
    return TRUE;
}

LRESULT get_text(HWND hwnd, WPARAM size, LPSTR buffer)
{
    Window *w = win_get(hwnd);
    if (!w || !buffer || size == 0)
        return 0;
    size_t n = std::min<size_t>(w->text.size(), size - 1);
    memcpy(buffer, w->text.data(), n);
    buffer[n] = 0;
    return LRESULT(n);
}

LRESULT erase_background(HWND hwnd, HDC hdc)
{
    Window *w = win_get(hwnd);
    if (!w || !hdc)
        return 0;
    HBRUSH brush = class_brush(w->cls->background);
    if (!brush)
        return 0; // nothing erased: BeginPaint's fErase says so
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, brush);
    return 1;
}

LRESULT set_cursor(HWND hwnd, WPARAM wp, LPARAM lp)
{
    Window *w = win_get(hwnd);
    if (!w)
        return FALSE;
    // The parent gets the first say, as Windows.
    if (w->parent && win_send(w->parent, WM_SETCURSOR, wp, lp))
        return TRUE;
    if (!(w = win_get(hwnd)))
        return FALSE;
    int hit = short(LOWORD(lp));
    UINT mouse = HIWORD(lp);
    switch (hit) {
    case HTERROR:
        if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN)
            MessageBeep(0);
        return FALSE;
    case HTCLIENT:
        if (w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return TRUE;
        }
        return FALSE;
    case HTLEFT:
    case HTRIGHT: SetCursor(LoadCursor(nullptr, IDC_SIZEWE)); return TRUE;
    case HTTOP:
    case HTBOTTOM: SetCursor(LoadCursor(nullptr, IDC_SIZENS)); return TRUE;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: SetCursor(LoadCursor(nullptr, IDC_SIZENWSE)); return TRUE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: SetCursor(LoadCursor(nullptr, IDC_SIZENESW)); return TRUE;
    default: SetCursor(LoadCursor(nullptr, IDC_ARROW)); return TRUE;
    }
}

LRESULT ctl_color(HDC hdc, int type)
{
    if (type == CTLCOLOR_SCROLLBAR) {
        SetBkColor(hdc, RGB(255, 255, 255));
        SetTextColor(hdc, RGB(0, 0, 0));
        return (LRESULT)syscolor_brush(COLOR_SCROLLBAR);
    }
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    return (LRESULT)syscolor_brush(COLOR_WINDOW);
}

LRESULT sys_command(HWND hwnd, WPARAM wp, LPARAM lp)
{
    switch (wp & 0xFFF0) {
    case SC_CLOSE: win_send(hwnd, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    case SC_MOVE:
    case SC_SIZE: defwnd_move_size(hwnd, wp, lp); break;
    case SC_KEYMENU:
        if (lp == ' ')
            sysmenu_track(hwnd, true);
        else
            menubar_key_menu(hwnd, char(lp));
        break;
    case SC_MOUSEMENU:
        if ((wp & 0x000F) == HTSYSMENU)
            sysmenu_track(hwnd, false);
        else
            menubar_mouse_menu(hwnd, POINT{short(LOWORD(lp)), short(HIWORD(lp))});
        break;
    case SC_VSCROLL:
    case SC_HSCROLL: {
        POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
        sb_track(hwnd, (wp & 0xFFF0) == SC_VSCROLL ? SB_VERT : SB_HORZ, p);
        break;
    }
    default: break;
    }
    return 0;
}

} // namespace

HBRUSH class_brush(HBRUSH background)
{
    uintptr_t v = (uintptr_t)background;
    if (v >= 1 && v <= COLOR_ENDCOLORS + 1)
        return syscolor_brush(int(v - 1));
    return background;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_NCCREATE: {
        auto *cs = (CREATESTRUCT *)lp;
        if (cs && cs->lpszName)
            if (Window *w = win_get(hwnd))
                w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        Window *w = win_get(hwnd);
        auto *rc = (RECT *)lp;
        if (!w || !rc)
            return 0;
        RECT in;
        nc_window_insets(w, &in);
        rc->left += in.left;
        rc->top += in.top;
        rc->right = std::max(rc->left, rc->right - int(in.right));
        rc->bottom = std::max(rc->top, rc->bottom - int(in.bottom));
        return 0;
    }
    case WM_NCHITTEST: return nc_hittest_default(hwnd, POINT{short(LOWORD(lp)), short(HIWORD(lp))});
    case WM_NCPAINT: nc_paint_default(hwnd); return 0;
    case WM_NCACTIVATE:
        if (Window *w = win_get(hwnd))
            paint_invalidate_frame(w);
        return TRUE;
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND: return erase_background(hwnd, (HDC)wp);
    case WM_PAINT:
    case WM_PAINTICON: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT: return set_text(hwnd, (LPCSTR)lp);
    case WM_GETTEXT: return get_text(hwnd, wp, (LPSTR)lp);
    case WM_GETTEXTLENGTH: {
        Window *w = win_get(hwnd);
        return w ? LRESULT(w->text.size()) : 0;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETCURSOR: return set_cursor(hwnd, wp, lp);
    case WM_MOUSEACTIVATE: {
        Window *w = win_get(hwnd);
        if (w && w->parent)
            if (LRESULT r = win_send(w->parent, WM_MOUSEACTIVATE, wp, lp))
                return r;
        return MA_ACTIVATE;
    }
    case WM_CTLCOLOR: return ctl_color((HDC)wp, HIWORD(lp));
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE && !HIWORD(lp))
            SetFocus(hwnd);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        auto *pos = (WINDOWPOS *)lp;
        if (pos)
            winpos_send_move_size(hwnd, pos->flags);
        return 0;
    }
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_SYSKEYDOWN:
        if (wp == VK_F4 && (HIWORD(lp) & KF_ALTDOWN)) {
            Window *w = win_get(hwnd);
            Window *top = win_top_of(w);
            if (top)
                PostMessage(top->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        menubar_default_key(hwnd, msg, wp, lp);
        return 0;
    case WM_SYSKEYUP:
    case WM_SYSCHAR: menubar_default_key(hwnd, msg, wp, lp); return 0;
    case WM_SYSCOMMAND: return sys_command(hwnd, wp, lp);
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // As Windows: a press on a window's scroll bar becomes SC_VSCROLL or SC_HSCROLL.
        if (wp == HTVSCROLL || wp == HTHSCROLL)
            win_send(hwnd, WM_SYSCOMMAND, (wp == HTVSCROLL ? SC_VSCROLL : SC_HSCROLL) | wp, lp);
        else if (wp == HTMENU && msg == WM_NCLBUTTONDOWN)
            win_send(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTMENU, lp);
        else if (wp == HTSYSMENU)
            // A press opens the system menu; a double click closes, as Windows 3.1.
            win_send(hwnd, WM_SYSCOMMAND, msg == WM_NCLBUTTONDOWN ? (SC_MOUSEMENU | HTSYSMENU) : SC_CLOSE, lp);
        else if (wp == HTCAPTION && msg == WM_NCLBUTTONDOWN)
            win_send(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lp);
        else if ((wp == HTCAPTION && (GetWindowLong(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX)) || wp == HTMAXBUTTON)
            // A double click on the caption, or the button, maximises or gives the size back.
            win_send(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lp);
        else if (wp == HTMINBUTTON && msg == WM_NCLBUTTONDOWN)
            win_send(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lp);
        else if (wp >= HTLEFT && wp <= HTBOTTOMRIGHT && msg == WM_NCLBUTTONDOWN)
            win_send(hwnd, WM_SYSCOMMAND, SC_SIZE | (wp - HTLEFT + 1), lp); // the edge, as Windows codes it
        return 0;
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION: return TRUE;
    case WM_GETMINMAXINFO:
    case WM_WINDOWPOSCHANGING:
    case WM_SHOWWINDOW:
    case WM_PARENTNOTIFY:
    default: return 0;
    }
}
