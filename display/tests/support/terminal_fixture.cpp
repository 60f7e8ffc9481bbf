#include "terminal_fixture.h"

#include <cstdlib>
#include <cstring>

namespace {

const char kClass[] = "PlovanClass";

LRESULT CALLBACK terminal_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (auto *tty = reinterpret_cast<TtyInfo *>(GetWindowLong(h, 0)))
            PAINTTTY(h, dc, tty);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

void register_class()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASS wc{};
    wc.lpfnWndProc = terminal_proc;
    wc.cbWndExtra = sizeof(void *);
    wc.hbrBackground = CreateSolidBrush(RGB(0, 0, 0));
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
    done = true;
}

} // namespace

COLORREF test_palette(int i)
{
    static const COLORREF p[24] = {
        RGB(0, 0, 0),       RGB(0, 0, 128),     RGB(0, 128, 0),     RGB(0, 128, 128),   RGB(128, 0, 0),
        RGB(128, 0, 128),   RGB(128, 128, 0),   RGB(192, 192, 192), RGB(40, 40, 40),    RGB(10, 20, 30),
        RGB(20, 30, 40),    RGB(30, 40, 50),    RGB(255, 128, 64),  RGB(50, 60, 70),    RGB(60, 70, 80),
        RGB(230, 230, 230), RGB(128, 128, 128), RGB(0, 0, 255),     RGB(0, 255, 0),     RGB(0, 255, 255),
        RGB(255, 0, 0),     RGB(255, 0, 255),   RGB(255, 255, 0),   RGB(255, 255, 255),
    };
    return p[i];
}

void add_linedraw_font()
{
    static bool added = false;
    if (!added)
        added = AddFontResource(DECFNT_TTF) > 0;
}

Terminal::Terminal(const TerminalOptions &o)
{
    register_class();
    add_linedraw_font();
    tty = static_cast<TtyInfo *>(std::calloc(1, sizeof(TtyInfo)));
    st = static_cast<EmulatorState *>(std::calloc(1, sizeof(EmulatorState)));
    tty->emulator_state = st;
    tty->chars_base = static_cast<BYTE *>(std::calloc(SCREEN_CELLS, 1));
    tty->attrs_base = static_cast<DWORD *>(std::calloc(SCREEN_CELLS, sizeof(DWORD)));
    tty->rows = SHORT(o.rows);
    tty->cols = SHORT(o.cols);
    tty->default_attr = o.defaultAttr;
    tty->emulation = st->emulation_type = st->emulation_active = o.emulation;
    for (int i = 0; i < 24; ++i)
        tty->palette[i] = test_palette(i);
    tty->linedraw_fg = RGB(0, 200, 100);
    tty->linedraw_bg = RGB(100, 0, 200);
    tty->block_cursor = 1;

    hwnd = CreateWindow(kClass, "terminal", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    SetWindowLong(hwnd, 0, LONG_PTR(tty));
    CREATETTYINFO(hwnd, tty);
    LOGFONT &lf = tty->screen_logfont;
    lf.lfHeight = o.fontHeight;
    lf.lfPitchAndFamily = FIXED_PITCH;
    std::strncpy(lf.lfFaceName, o.face, LF_FACESIZE - 1);
    RESETTTYSCREEN(hwnd, tty);
    // The line-drawing fonts, as the main program makes them.
    LOGFONT ld = lf;
    ld.lfCharSet = SYMBOL_CHARSET;
    ld.lfWeight = FW_NORMAL;
    std::strcpy(ld.lfFaceName, "Plovan LineDraw");
    tty->font_linedraw = CreateFontIndirect(&ld);
    ld.lfUnderline = 1;
    tty->font_linedraw_underline = CreateFontIndirect(&ld);
    MoveWindow(hwnd, 0, 0, tty->text_width_px, tty->text_height_px, TRUE);
    pump();
}

Terminal::~Terminal()
{
    DESTROYTTYINFO(hwnd, tty);
    DestroyWindow(hwnd);
    pump();
    std::free(tty->chars_base);
    std::free(tty->attrs_base);
    std::free(st);
    std::free(tty);
}

void Terminal::put(int row, int col, const std::string &text, DWORD attr)
{
    for (size_t i = 0; i < text.size(); ++i) {
        tty->chars[SCREEN_INDEX(row, col + int(i))] = BYTE(text[i]);
        tty->attrs[SCREEN_INDEX(row, col + int(i))] = attr;
    }
}

void Terminal::paint()
{
    HDC dc = GetDC(hwnd);
    PAINTTTY(hwnd, dc, tty);
    ReleaseDC(hwnd, dc);
}

void Terminal::pump()
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

COLORREF Terminal::pixel(int x, int y) const
{
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

int Terminal::count_colour(int row, int col, COLORREF c) const
{
    HDC dc = GetDC(hwnd);
    int n = 0;
    const int x0 = col * tty->cell_width, y0 = row * tty->cell_height + tty->tool_bar_height + tty->button_bar_height;
    for (int y = y0; y < y0 + tty->cell_height; ++y)
        for (int x = x0; x < x0 + tty->cell_width; ++x)
            n += GetPixel(dc, x, y) == c;
    ReleaseDC(hwnd, dc);
    return n;
}

bool Terminal::cell_is(int row, int col, COLORREF c) const
{
    return count_colour(row, col, c) == tty->cell_width * tty->cell_height;
}

void Terminal::save_png(const std::string &name) const { LayerSaveWindowPng(hwnd, test_png_path(name).c_str()); }
