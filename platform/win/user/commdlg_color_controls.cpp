// The colour dialog's own controls: the grids of colour boxes, the
// hue/saturation spectrum, the luminosity bar and the swatch of the colour
// being made. Each keeps its state in a record behind window long 0.
#include "commdlg_color_internal.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kColumns = 8;

template <typename T> T *record(HWND h) { return reinterpret_cast<T *>(GetWindowLong(h, 0)); }

void notify(HWND h)
{
    SendMessage(GetParent(h), WM_COMMAND, WPARAM(GetDlgCtrlID(h)),
                MAKELPARAM(LOWORD((UINT_PTR)h), CCN_SELECT));
}

void fill(HDC dc, const RECT &r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void sunken(HDC dc, const RECT &r)
{
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ old = SelectObject(dc, dark);
    MoveTo(dc, r.left, r.bottom - 1);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    SelectObject(dc, light);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left, r.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(dark);
    DeleteObject(light);
}

// ---- Boxes -----------------------------------------------------------

struct Boxes {
    const COLORREF *colors = nullptr;
    int rows = 6;
    int sel = -1;
};

RECT box_rect(HWND h, const Boxes *b, int i)
{
    RECT c;
    GetClientRect(h, &c);
    int w = c.right / kColumns, ht = c.bottom / b->rows;
    int col = i % kColumns, row = i / kColumns;
    return {col * w, row * ht, col * w + w, row * ht + ht};
}

void paint_boxes(HWND h, Boxes *b)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &c, face);
    DeleteObject(face);
    for (int i = 0; b->colors && i < b->rows * kColumns; ++i) {
        RECT r = box_rect(h, b, i);
        RECT cell = {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        sunken(dc, cell);
        RECT inner = {cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
        fill(dc, inner, b->colors[i]);
        if (i == b->sel) {
            RECT mark = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
            FrameRect(dc, &mark, black);
            DeleteObject(black);
            if (GetFocus() == h) {
                RECT focus = {r.left, r.top, r.right, r.bottom};
                DrawFocusRect(dc, &focus);
            }
        }
    }
    EndPaint(h, &ps);
}

void select_box(HWND h, Boxes *b, int i)
{
    b->sel = i;
    InvalidateRect(h, nullptr, TRUE);
    notify(h);
}

LRESULT boxes_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Boxes *b = record<Boxes>(h);
    switch (msg) {
    case WM_CREATE: {
        auto *n = new Boxes;
        n->rows = (GetWindowLong(h, GWL_STYLE) & 1) ? 2 : 6;
        SetWindowLong(h, 0, LONG_PTR(n));
        return 0;
    }
    case WM_NCDESTROY:
        delete b;
        SetWindowLong(h, 0, 0);
        return DefWindowProc(h, msg, wp, lp);
    default:
        break;
    }
    if (!b)
        return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
    case CBX_SETCOLORS:
        b->colors = (const COLORREF *)lp;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case CBX_SETSEL:
        b->sel = int(wp) < b->rows * kColumns ? int(wp) : -1;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case CBX_GETSEL:
        return b->sel;
    case WM_PAINT:
        paint_boxes(h, b);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(h);
        POINT pt = {(short)LOWORD(lp), (short)HIWORD(lp)};
        for (int i = 0; i < b->rows * kColumns; ++i) {
            RECT r = box_rect(h, b, i);
            if (PtInRect(&r, pt)) {
                select_box(h, b, i);
                break;
            }
        }
        return 0;
    }
    case WM_KEYDOWN: {
        int n = b->rows * kColumns, i = b->sel < 0 ? 0 : b->sel;
        switch (wp) {
        case VK_LEFT: i = (i + n - 1) % n; break;
        case VK_RIGHT: i = (i + 1) % n; break;
        case VK_UP: i = (i + n - kColumns) % n; break;
        case VK_DOWN: i = (i + kColumns) % n; break;
        default: return DefWindowProc(h, msg, wp, lp);
        }
        select_box(h, b, i);
        return 0;
    }
    default:
        return DefWindowProc(h, msg, wp, lp);
    }
}

// ---- Spectrum and luminosity bar --------------------------------------

struct Picker {
    int x = 0, y = 0;              // spectrum: hue, saturation; bar: -, luminosity
    int base_h = 0, base_s = 0;    // bar: the colour it shades
    bool tracking = false;
};

bool is_bar(HWND h)
{
    char cls[32] = "";
    GetClassName(h, cls, sizeof cls);
    return lstrcmpi(cls, "PlovanColorLuminosity") == 0;
}

// The bar's gradient takes its left part; the marker the rest.
int bar_width(const RECT &c) { return std::max(4, c.right * 5 / 8); }

void paint_gradient(HDC dc, const RECT &r, bool bar, const Picker *p)
{
    int w = r.right - r.left, ht = r.bottom - r.top;
    if (w <= 0 || ht <= 0)
        return;
    std::vector<unsigned char> bits(size_t(w) * size_t(ht) * 4);
    for (int y = 0; y < ht; ++y) {
        // Rows of a bottom-up DIB: the first is the bottom.
        int level = ht > 1 ? y * kHlsMax / (ht - 1) : 0;
        for (int x = 0; x < w; ++x) {
            Hls v = bar ? Hls{p->base_h, level, p->base_s} : Hls{w > 1 ? x * (kHlsMax - 1) / (w - 1) : 0, 120, level};
            COLORREF c = color_from_hls(v);
            unsigned char *px = &bits[(size_t(y) * size_t(w) + size_t(x)) * 4];
            px[0] = GetBValue(c);
            px[1] = GetGValue(c);
            px[2] = GetRValue(c);
            px[3] = 0;
        }
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = ht;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, r.left, r.top, w, ht, 0, 0, 0, ht, bits.data(), &bi, DIB_RGB_COLORS);
}

void paint_picker(HWND h, Picker *p)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    bool bar = is_bar(h);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &c, face);
    DeleteObject(face);
    RECT field = {1, 1, (bar ? bar_width(c) : c.right) - 1, c.bottom - 1};
    sunken(dc, {field.left - 1, field.top - 1, field.right + 1, field.bottom + 1});
    paint_gradient(dc, field, bar, p);
    int fh = field.bottom - field.top, fw = field.right - field.left;
    int y = field.bottom - 1 - p->y * (fh - 1) / kHlsMax;
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    if (bar) {
        // A black triangle beside the bar points at the luminosity.
        int x = field.right + 2;
        POINT tri[3] = {{x, y}, {c.right - 1, y - 4}, {c.right - 1, y + 4}};
        Polygon(dc, tri, 3);
    } else {
        // A cross hair at the hue and saturation, left open in the middle.
        int x = field.left + p->x * (fw - 1) / (kHlsMax - 1);
        RECT parts[4] = {{x - 8, y - 1, x - 3, y + 1}, {x + 3, y - 1, x + 8, y + 1},
                         {x - 1, y - 8, x + 1, y - 3}, {x - 1, y + 3, x + 1, y + 8}};
        HRGN clip = CreateRectRgn(field.left, field.top, field.right, field.bottom);
        SelectClipRgn(dc, clip);
        for (RECT &r : parts)
            FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }
    SelectObject(dc, old_brush);
    EndPaint(h, &ps);
}

void track(HWND h, Picker *p, LPARAM lp)
{
    RECT c;
    GetClientRect(h, &c);
    bool bar = is_bar(h);
    int right = bar ? bar_width(c) : c.right;
    int fw = std::max(2, right - 2), fh = std::max(2, int(c.bottom) - 2);
    int x = std::clamp((short)LOWORD(lp) - 1, 0, fw - 1), y = std::clamp((short)HIWORD(lp) - 1, 0, fh - 1);
    if (!bar)
        p->x = x * (kHlsMax - 1) / (fw - 1);
    p->y = (fh - 1 - y) * kHlsMax / (fh - 1);
    InvalidateRect(h, nullptr, FALSE);
    notify(h);
}

LRESULT picker_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Picker *p = record<Picker>(h);
    switch (msg) {
    case WM_CREATE:
        SetWindowLong(h, 0, LONG_PTR(new Picker));
        return 0;
    case WM_NCDESTROY:
        delete p;
        SetWindowLong(h, 0, 0);
        return DefWindowProc(h, msg, wp, lp);
    default:
        break;
    }
    if (!p)
        return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
    case CCM_SETPOS:
        p->x = std::clamp(int(wp), 0, kHlsMax - 1);
        p->y = std::clamp(int(lp), 0, kHlsMax);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case CCM_SETBASE:
        p->base_h = int(wp);
        p->base_s = int(lp);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case CCM_GETX:
        return p->x;
    case CCM_GETY:
        return p->y;
    case WM_PAINT:
        paint_picker(h, p);
        return 0;
    case WM_LBUTTONDOWN:
        p->tracking = true;
        SetCapture(h);
        track(h, p, lp);
        return 0;
    case WM_MOUSEMOVE:
        if (p->tracking)
            track(h, p, lp);
        return 0;
    case WM_LBUTTONUP:
        if (p->tracking) {
            p->tracking = false;
            ReleaseCapture();
        }
        return 0;
    default:
        return DefWindowProc(h, msg, wp, lp);
    }
}

// ---- Swatch -----------------------------------------------------------

LRESULT swatch_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case CCM_SETCOLOR:
        SetWindowLong(h, 0, LONG_PTR(lp));
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT c;
        GetClientRect(h, &c);
        sunken(dc, c);
        RECT inner = {1, 1, c.right - 1, c.bottom - 1};
        fill(dc, inner, COLORREF(GetWindowLong(h, 0)));
        EndPaint(h, &ps);
        return 0;
    }
    default:
        return DefWindowProc(h, msg, wp, lp);
    }
}

bool register_one(const char *name, WNDPROC proc)
{
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    return RegisterClass(&wc) != 0;
}

} // namespace

void color_register_classes()
{
    static bool done = false;
    if (done)
        return;
    register_one("PlovanColorBoxes", boxes_proc);
    register_one("PlovanColorSpectrum", picker_proc);
    register_one("PlovanColorLuminosity", picker_proc);
    register_one("PlovanColorSwatch", swatch_proc);
    done = true;
}
