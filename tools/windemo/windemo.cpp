// A small program of the Windows-style layer: text in the fixed faces and
// character sets, a caret on a typing line, a clock on a timer and a message
// box (Enter shows what was typed, F1 tells how to use the demo).
#include "windows.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr char kClass[] = "WinDemo";
constexpr UINT kClockTimer = 1;
constexpr int kMargin = 8;
constexpr int kBytesPerRow = 56;
constexpr int kRowsPerFace = (256 - 0x20) / kBytesPerRow;

struct Face {
    const char *name;
    BYTE charset;
    COLORREF colour;
};

constexpr Face kFaces[] = {
    {"qrx_oem", OEM_CHARSET, RGB(0, 0, 128)},
    {"qrx_ansi", ANSI_CHARSET, RGB(128, 0, 0)},
    {"qrx_oem_linedraw", SYMBOL_CHARSET, RGB(0, 96, 0)},
};

struct Demo {
    HFONT fonts[sizeof kFaces / sizeof kFaces[0]] = {};
    int cell_w = 8;
    int cell_h = 16;
    char typed[80] = {};
    int typed_len = 0;
    char clock[32] = {};
};

Demo *demo_of(HWND hwnd) { return (Demo *)GetWindowLong(hwnd, 0); }

constexpr int kFaceCount = sizeof kFaces / sizeof kFaces[0];

int face_y(const Demo *d, int index) { return kMargin + d->cell_h / 2 + index * (kRowsPerFace + 1) * d->cell_h; }
int typing_row_y(const Demo *d) { return face_y(d, kFaceCount) + d->cell_h / 2; }

void place_caret(HWND hwnd, const Demo *d)
{
    SetCaretPos(kMargin + (d->typed_len + 2) * d->cell_w, typing_row_y(d));
}

void update_clock(HWND hwnd, Demo *d)
{
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(d->clock, sizeof d->clock, "%H:%M:%S", &local);
    RECT r;
    GetClientRect(hwnd, &r);
    r.bottom = kMargin + d->cell_h;
    r.left = r.right - 10 * d->cell_w;
    InvalidateRect(hwnd, &r, TRUE);
}

// Each face shows the bytes 0x20-0xFF, 56 to a row, with the row's first byte in hex.
void paint_face(HDC hdc, const Demo *d, int index, int y)
{
    SelectObject(hdc, d->fonts[index]);
    SetTextColor(hdc, kFaces[index].colour);
    char label[64];
    snprintf(label, sizeof label, "%s (character set %d)", kFaces[index].name, kFaces[index].charset);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(ANSI_VAR_FONT));
    TextOut(hdc, kMargin, y, label, (int)strlen(label));
    SelectObject(hdc, old);
    for (int row = 0; row < kRowsPerFace; ++row) {
        char line[8 + kBytesPerRow];
        int first = 0x20 + row * kBytesPerRow;
        int n = snprintf(line, sizeof line, "%02X ", first);
        for (int i = 0; i < kBytesPerRow; ++i)
            line[n++] = (char)(first + i);
        TextOut(hdc, kMargin, y + (row + 1) * d->cell_h, line, n);
    }
}

void paint(HWND hwnd, Demo *d)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    SetBkMode(hdc, TRANSPARENT);
    RECT client;
    GetClientRect(hwnd, &client);

    SelectObject(hdc, d->fonts[0]);
    SetTextColor(hdc, RGB(0, 0, 0));
    TextOut(hdc, client.right - 10 * d->cell_w, kMargin, d->clock, (int)strlen(d->clock));

    for (int i = 0; i < kFaceCount; ++i)
        paint_face(hdc, d, i, face_y(d, i));

    SelectObject(hdc, d->fonts[0]);
    SetTextColor(hdc, RGB(0, 0, 0));
    SetBkMode(hdc, OPAQUE);
    SetBkColor(hdc, RGB(255, 255, 224));
    char line[96];
    int n = snprintf(line, sizeof line, "> %-60s", d->typed);
    TextOut(hdc, kMargin, typing_row_y(d), line, n);
    SetBkColor(hdc, RGB(255, 255, 255));
    static const char hint[] = "Type here; Enter shows a message box, F1 help.";
    SetTextColor(hdc, RGB(96, 96, 96));
    SetBkMode(hdc, TRANSPARENT);
    TextOut(hdc, kMargin, typing_row_y(d) + d->cell_h + 4, hint, (int)sizeof hint - 1);
    EndPaint(hwnd, &ps);
}

void on_char(HWND hwnd, Demo *d, BYTE ch)
{
    if (ch == '\r') {
        char text[160];
        snprintf(text, sizeof text, "You typed:\n\n%s", d->typed_len ? d->typed : "(nothing)");
        MessageBox(hwnd, text, "Plovan layer demo", MB_OK | MB_ICONASTERISK);
        return;
    }
    if (ch == '\b') {
        if (d->typed_len > 0)
            d->typed[--d->typed_len] = 0;
    } else if (ch >= 0x20 && d->typed_len < (int)sizeof d->typed - 1) {
        d->typed[d->typed_len++] = (char)ch;
        d->typed[d->typed_len] = 0;
    } else {
        MessageBeep(0);
        return;
    }
    RECT r;
    GetClientRect(hwnd, &r);
    r.top = typing_row_y(d);
    r.bottom = r.top + d->cell_h;
    InvalidateRect(hwnd, &r, FALSE);
    place_caret(hwnd, d);
}

BOOL on_create(HWND hwnd)
{
    Demo *d = new Demo;
    for (int i = 0; i < kFaceCount; ++i)
        d->fonts[i] = CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, kFaces[i].charset, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, kFaces[i].name);
    HDC hdc = GetDC(hwnd);
    SelectObject(hdc, d->fonts[0]);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    ReleaseDC(hwnd, hdc);
    d->cell_w = tm.tmAveCharWidth;
    d->cell_h = tm.tmHeight;
    SetWindowLong(hwnd, 0, (LONG_PTR)d);
    update_clock(hwnd, d);
    SetTimer(hwnd, kClockTimer, 1000, nullptr);
    return TRUE;
}

LRESULT CALLBACK demo_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Demo *d = demo_of(hwnd);
    switch (msg) {
    case WM_CREATE:
        return on_create(hwnd) ? 0 : -1;
    case WM_PAINT:
        paint(hwnd, d);
        return 0;
    case WM_TIMER:
        update_clock(hwnd, d);
        return 0;
    case WM_SETFOCUS:
        CreateCaret(hwnd, nullptr, d->cell_w, d->cell_h);
        place_caret(hwnd, d);
        ShowCaret(hwnd);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        return 0;
    case WM_CHAR:
        on_char(hwnd, d, (BYTE)wParam);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_F1)
            MessageBox(hwnd, "This window is drawn by the Windows-style layer.\n"
                             "The rows show each fixed face in its character set.",
                       "About the demo", MB_OK | MB_ICONASTERISK);
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, kClockTimer);
        for (HFONT f : d->fonts)
            DeleteObject(f);
        delete d;
        SetWindowLong(hwnd, 0, 0);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

int PASCAL WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    WNDCLASS wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = demo_proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = kClass;
    if (!RegisterClass(&wc))
        return 1;
    HWND hwnd = CreateWindow(kClass, "Plovan layer demo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             640, 420, nullptr, nullptr, instance, nullptr);
    if (!hwnd)
        return 1;
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (int)msg.wParam;
}
