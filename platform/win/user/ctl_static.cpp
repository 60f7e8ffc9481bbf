// STATIC: text (left, centred, right, simple, no word wrap, SS_NOPREFIX),
// icons, bitmaps, black/grey/white rectangles and frames.
#include "ctl.h"

#include <cstdlib>
#include <string>

namespace {

struct Static {
    HFONT font = nullptr;
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr;
};

UINT kind(HWND h) { return UINT(GetWindowLong(h, GWL_STYLE) & SS_TYPEMASK); }

bool is_text(UINT k) { return k <= SS_RIGHT || k == SS_SIMPLE || k == SS_LEFTNOWORDWRAP; }

void paint_text(HWND h, Static *s, HDC dc, UINT k)
{
    RECT r;
    GetClientRect(h, &r);
    HFONT old = ctl_select_font(dc, s->font);
    HBRUSH brush = ctl_color(h, dc, CTLCOLOR_STATIC);
    FillRect(dc, &r, brush);
    std::string buf(size_t(GetWindowTextLength(h)) + 1, '\0');
    int n = GetWindowText(h, buf.data(), int(buf.size()));
    UINT flags = DT_EXPANDTABS;
    switch (k) {
    case SS_CENTER: flags |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: flags |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: flags |= DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: break;
    default: flags |= DT_WORDBREAK; break;
    }
    if (GetWindowLong(h, GWL_STYLE) & SS_NOPREFIX)
        flags |= DT_NOPREFIX;
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(h))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (n > 0)
        DrawText(dc, buf.c_str(), n, &r, flags);
    SelectObject(dc, old);
}

void paint(HWND h, Static *s, HDC dc)
{
    UINT k = kind(h);
    if (is_text(k)) {
        paint_text(h, s, dc, k);
        return;
    }
    RECT r;
    GetClientRect(h, &r);
    switch (k) {
    case SS_ICON: {
        HBRUSH brush = ctl_color(h, dc, CTLCOLOR_STATIC);
        FillRect(dc, &r, brush);
        if (s->icon)
            DrawIcon(dc, 0, 0, s->icon);
        break;
    }
    case SS_BITMAP:
        if (s->bitmap) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, s->bitmap);
            BITMAP bm{};
            GetObject(s->bitmap, sizeof bm, &bm);
            BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        break;
    // Windows 3.1 takes these from the frame, shadow and window colours.
    case SS_BLACKRECT: ctl_fill(dc, r, COLOR_WINDOWFRAME); break;
    case SS_GRAYRECT: ctl_fill(dc, r, COLOR_BTNSHADOW); break;
    case SS_WHITERECT: ctl_fill(dc, r, COLOR_WINDOW); break;
    case SS_BLACKFRAME: ctl_frame(dc, r, COLOR_WINDOWFRAME); break;
    case SS_GRAYFRAME: ctl_frame(dc, r, COLOR_BTNSHADOW); break;
    case SS_WHITEFRAME: ctl_frame(dc, r, COLOR_WINDOW); break;
    default: break; // SS_USERITEM: the program draws it
    }
}

// An icon or bitmap static named by its text: a resource of the instance.
void load_image(HWND h, Static *s, const CREATESTRUCT *cs)
{
    UINT k = kind(h);
    if (!cs || !cs->lpszName || (k != SS_ICON && k != SS_BITMAP))
        return;
    LPCSTR name = cs->lpszName;
    // Templates give "#n" or the number as the name.
    if (!IS_INTRESOURCE(name) && name[0] == '#')
        name = MAKEINTRESOURCE(atoi(name + 1));
    if (k == SS_ICON) {
        s->icon = LoadIcon(cs->hInstance, name);
        if (s->icon)
            SetWindowPos(h, nullptr, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        s->bitmap = LoadBitmap(cs->hInstance, name);
    }
}

LRESULT proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Static *s = ctl_record<Static>(h);
    if (!s && msg != WM_NCCREATE)
        return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: {
        SetWindowLong(h, CTL_RECORD, (LONG_PTR) new Static);
        auto *cs = (CREATESTRUCT *)lp;
        UINT k = kind(h);
        if (cs && (k == SS_ICON || k == SS_BITMAP)) {
            CREATESTRUCT plain = *cs;
            plain.lpszName = nullptr; // the name is a resource, not a text
            return DefWindowProc(h, msg, wp, (LPARAM)&plain);
        }
        return DefWindowProc(h, msg, wp, lp);
    }
    case WM_CREATE: load_image(h, s, (const CREATESTRUCT *)lp); return 0;
    case WM_NCDESTROY:
        SetWindowLong(h, CTL_RECORD, 0);
        if (s->bitmap)
            DeleteObject(s->bitmap);
        delete s;
        return DefWindowProc(h, msg, wp, lp);
    case WM_NCHITTEST: return HTTRANSPARENT; // clicks go to the parent, as Windows
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc)
            paint(h, s, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SETFONT:
        s->font = (HFONT)wp;
        if (LOWORD(lp))
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return (LRESULT)s->font;
    case STM_SETICON: {
        HICON old = s->icon;
        s->icon = (HICON)wp;
        InvalidateRect(h, nullptr, TRUE);
        return (LRESULT)old;
    }
    case STM_GETICON: return (LRESULT)s->icon;
    case STM_SETIMAGE: {
        HBITMAP old = s->bitmap;
        s->bitmap = (HBITMAP)wp; // the static owns it from now on
        InvalidateRect(h, nullptr, TRUE);
        return (LRESULT)old;
    }
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

void ctl_register_static()
{
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = CTL_EXTRA;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "STATIC";
    RegisterClass(&wc);
}
