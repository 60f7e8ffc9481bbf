#include "replay.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <thread>

#include "qrxvideo_calls.h"
#include "qrxvt100.h"
#ifdef PLOVAN_HAVE_QRXVIDEO
#include "qrxvideo.h"
#endif

namespace {

const char kClassName[] = "QrxReplay";

struct Notification {
    int id;
    long value;
    std::string text; // 921 only
};

// The notifications of the run in progress (the tool runs one at a time).
std::vector<Notification> *g_notes = nullptr;

LRESULT replay_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_COMMAND:
        if (g_notes) {
            Notification n{(int)LOWORD(wp), (long)(LONG)lp, {}};
            if (n.id == EMN_SEND && lp)
                n.text = (const char *)lp;
            g_notes->push_back(n);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
#ifdef PLOVAN_HAVE_QRXVIDEO
        TtyInfo *tty = (TtyInfo *)GetWindowLong(hwnd, 0);
        if (tty)
            PAINTTTY(hwnd, dc, tty);
#else
        (void)dc;
#endif
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

bool register_class()
{
    static bool done = false;
    if (done)
        return true;
    WNDCLASS wc = {};
    wc.lpfnWndProc = replay_proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = GetModuleHandle(nullptr);
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = kClassName;
    done = RegisterClass(&wc) != 0;
    return done;
}

// The standard VGA colours in PC order, then the settings' 8-15, then bright.
const COLORREF kPalette[24] = {
    RGB(0, 0, 0),       RGB(0, 0, 170),     RGB(0, 170, 0),     RGB(0, 170, 170),   RGB(170, 0, 0),
    RGB(170, 0, 170),   RGB(170, 85, 0),    RGB(170, 170, 170), RGB(85, 85, 85),    RGB(85, 85, 255),
    RGB(85, 255, 85),   RGB(85, 255, 255),  RGB(255, 85, 85),   RGB(255, 85, 255),  RGB(255, 255, 85),
    RGB(255, 255, 255), RGB(85, 85, 85),    RGB(85, 85, 255),   RGB(85, 255, 85),   RGB(85, 255, 255),
    RGB(255, 85, 85),   RGB(255, 85, 255),  RGB(255, 255, 85),  RGB(255, 255, 255)};

// One terminal: the records the main program would allocate and a window.
struct Terminal {
    HGLOBAL h_tty = nullptr, h_state = nullptr, h_chars = nullptr, h_attrs = nullptr;
    TtyInfo *tty = nullptr;
    EmulatorState *st = nullptr;
    HWND hwnd = nullptr;
    bool font_installed = false;

    ~Terminal()
    {
        if (st)
            CLOSEEMULATORSCREEN(st);
#ifdef PLOVAN_HAVE_QRXVIDEO
        if (font_installed)
            REMOVEFONT(tty);
        if (hwnd && tty)
            DESTROYTTYINFO(hwnd, tty);
#endif
        if (hwnd)
            DestroyWindow(hwnd);
        for (HGLOBAL h : {h_tty, h_state, h_chars, h_attrs}) {
            if (h) {
                GlobalUnlock(h);
                GlobalFree(h);
            }
        }
    }

    // The line-drawing fonts as the main program makes them (SYMBOL
    // character set, the installed face).
    void make_linedraw_fonts()
    {
#ifdef PLOVAN_HAVE_QRXVIDEO
        INSTALLFONT(tty);
        font_installed = true;
        LOGFONT lf = tty->screen_logfont;
        lf.lfCharSet = SYMBOL_CHARSET;
        lf.lfWeight = FW_NORMAL;
        strcpy(lf.lfFaceName, "Plovan LineDraw");
        tty->font_linedraw = CreateFontIndirect(&lf);
        lf.lfUnderline = 1;
        tty->font_linedraw_underline = CreateFontIndirect(&lf);
#endif
    }

    bool open(const ReplayOptions &o, std::string *error, bool fonts = false)
    {
        if (!register_class()) {
            *error = "cannot register the window class";
            return false;
        }
        const UINT flags = GMEM_MOVEABLE | GMEM_ZEROINIT;
        h_tty = GlobalAlloc(flags, sizeof(TtyInfo));
        h_state = GlobalAlloc(flags, sizeof(EmulatorState));
        h_chars = GlobalAlloc(flags, SCREEN_CELLS);
        h_attrs = GlobalAlloc(flags, SCREEN_CELLS * sizeof(DWORD));
        if (!h_tty || !h_state || !h_chars || !h_attrs) {
            *error = "out of memory";
            return false;
        }
        tty = (TtyInfo *)GlobalLock(h_tty);
        st = (EmulatorState *)GlobalLock(h_state);
        tty->h_tty_info = h_tty;
        tty->h_emulator_state = h_state;
        tty->h_screen_chars = h_chars;
        tty->h_screen_attrs = h_attrs;
        tty->emulator_state = st;
        tty->chars = tty->chars_base = (BYTE *)GlobalLock(h_chars);
        tty->attrs = tty->attrs_base = (DWORD *)GlobalLock(h_attrs);
        tty->rows = (SHORT)o.rows;
        tty->cols = (SHORT)o.cols;
        tty->scrollback_lines = (SHORT)o.scrollback;
        tty->emulation = (SHORT)o.emulation;
        tty->block_cursor = 1;
        tty->cursor_on = 1;
        memcpy(tty->palette, kPalette, sizeof kPalette);
        hwnd = CreateWindow(kClassName, "qrxreplay", WS_OVERLAPPEDWINDOW, 0, 0, 8 * o.cols + 16, 16 * o.rows + 40,
                            nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
        if (!hwnd) {
            *error = "cannot create the window";
            return false;
        }
        SetWindowLong(hwnd, 0, (LONG_PTR)tty);
        st->notify_hwnd = hwnd;
        st->fast_scroll = 1;
        tty->hwnd_terminal = hwnd;
#ifdef PLOVAN_HAVE_QRXVIDEO
        CREATETTYINFO(hwnd, tty);
        strcpy(tty->screen_logfont.lfFaceName, "Courier");
        tty->screen_logfont.lfHeight = 16;
        tty->screen_logfont.lfPitchAndFamily = 1;
        RESETTTYSCREEN(hwnd, tty);
        if (fonts)
            make_linedraw_fonts();
        DOSIZE(hwnd, tty);
        ShowWindow(hwnd, SW_SHOWNORMAL);
#endif
        if (!SETEMULATORDEFAULTS(tty, 0x07, o.rows, o.cols, o.scrollback)) {
            *error = "rows, columns or scrollback out of range";
            return false;
        }
        if (!SETEMULATORMODE(st, o.emulation)) {
            *error = "unknown emulation type";
            return false;
        }
        CLEARTHESCREEN(tty);
        tty->online = 1;
        return true;
    }

    void feed(const std::string &bytes, int chunk)
    {
        size_t step = chunk > 0 ? (size_t)chunk : bytes.size();
        if (bytes.empty())
            return;
        for (size_t i = 0; i < bytes.size(); i += step) {
            size_t n = std::min(step, bytes.size() - i);
            SETEMULATORDATA(tty, (const BYTE *)bytes.data() + i, (int)n);
        }
    }

    // Posted notifications arrive through the queue.
    void pump()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
};

void cells_line(std::string *out, const BYTE *chars, int cols, bool hex)
{
    char buf[4];
    for (int c = 0; c < cols; c++) {
        BYTE b = chars[c];
        if (hex) {
            snprintf(buf, sizeof buf, "%02x", b);
            *out += buf;
        } else {
            *out += b == 0 ? '.' : (b >= 32 && b <= 126 ? (char)b : '?');
        }
    }
    *out += '\n';
}

void attrs_line(std::string *out, const DWORD *attrs, int cols)
{
    char buf[12];
    for (int c = 0; c < cols; c++) {
        snprintf(buf, sizeof buf, c ? " %08x" : "%08x", (unsigned)attrs[c]);
        *out += buf;
    }
    *out += '\n';
}

bool parse_int(const std::string &s, int lo, int hi, int *v)
{
    char *end = nullptr;
    long x = strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || x < lo || x > hi)
        return false;
    *v = (int)x;
    return true;
}

} // namespace

std::string replay_escape(const std::string &bytes)
{
    std::string s;
    char buf[8];
    for (unsigned char c : bytes) {
        switch (c) {
        case '\n': s += "\\n"; break;
        case '\r': s += "\\r"; break;
        case '\t': s += "\\t"; break;
        case '\\': s += "\\\\"; break;
        case '"': s += "\\\""; break;
        default:
            if (c < 32 || c >= 127) {
                snprintf(buf, sizeof buf, "\\x%02x", c);
                s += buf;
            } else {
                s += (char)c;
            }
        }
    }
    return s;
}

bool replay_parse_args(const std::vector<std::string> &args, ReplayOptions *o, std::vector<std::string> *files,
                       std::string *error)
{
    struct NumberOption {
        const char *name;
        int *value;
        int lo, hi;
    } numbers[] = {{"--emulation", &o->emulation, 1, 21},
                   {"--rows", &o->rows, 1, SCREEN_MAX_ROWS},
                   {"--cols", &o->cols, 1, SCREEN_MAX_COLS},
                   {"--scrollback", &o->scrollback, 0, HISTORY_MAX_SCROLLBACK},
                   {"--chunk", &o->chunk, 1, 1 << 30}};
    struct FlagOption {
        const char *name;
        bool *value;
    } flags[] = {{"--attrs", &o->attrs}, {"--hex", &o->hex}, {"--history", &o->history}, {"--bench", &o->bench}};
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        bool known = false;
        for (auto &n : numbers) {
            if (a != n.name)
                continue;
            known = true;
            if (i + 1 >= args.size() || !parse_int(args[i + 1], n.lo, n.hi, n.value)) {
                *error = a + " needs a number from " + std::to_string(n.lo) + " to " + std::to_string(n.hi);
                return false;
            }
            i++;
        }
        for (auto &f : flags) {
            if (a == f.name) {
                *f.value = true;
                known = true;
            }
        }
        if (known)
            continue;
        if (a.size() > 1 && a[0] == '-') {
            *error = "unknown option " + a;
            return false;
        }
        files->push_back(a);
    }
    return true;
}

bool replay_run(const ReplayOptions &o, const std::vector<std::string> &inputs, std::string *report, std::string *error)
{
    std::vector<Notification> notes;
    g_notes = &notes;
    Terminal t;
    if (!t.open(o, error)) {
        g_notes = nullptr;
        return false;
    }
    notes.clear(); // the reset's own notification is not the stream's
    for (const std::string &in : inputs)
        t.feed(in, o.chunk);
    // Posted notifications (907, 908, 917) come last, after those sent.
    t.pump();
    g_notes = nullptr;

    std::string out;
    for (const Notification &n : notes) {
        out += "notify " + std::to_string(n.id) + " ";
        out += n.id == EMN_SEND ? "\"" + replay_escape(n.text) + "\"" : std::to_string(n.value);
        out += '\n';
    }
    EmulatorState *st = t.st;
    TtyInfo *tty = t.tty;
    if (o.history) {
        for (int i = 0; i < st->history_count; i++) {
            HistoryLine *line = GETSCREENLINEFROMY(st, i);
            out += "h ";
            cells_line(&out, line->chars, o.cols, o.hex);
            if (o.attrs) {
                out += "h ";
                attrs_line(&out, line->attrs, o.cols);
            }
        }
    }
    out += "cursor " + std::to_string(st->cursor_row) + " " + std::to_string(st->cursor_col) + "\n";
    for (int r = 0; r < o.rows; r++) {
        cells_line(&out, tty->chars + SCREEN_INDEX(r, 0), o.cols, o.hex);
        if (o.attrs)
            attrs_line(&out, tty->attrs + SCREEN_INDEX(r, 0), o.cols);
    }
    *report = out;
    return true;
}

bool replay_png(const ReplayOptions &o, const std::vector<std::string> &inputs, const std::string &path,
                std::string *error)
{
#ifdef PLOVAN_HAVE_QRXVIDEO
    Terminal t;
    if (!t.open(o, error, true))
        return false;
    for (const std::string &in : inputs)
        t.feed(in, o.chunk);
    t.pump();
    DOREFRESH(t.tty, 0, t.st->screen_rows, 0, t.st->term_cols);
    if (!LayerSaveWindowPng(t.hwnd, path.c_str())) {
        *error = "cannot save " + path;
        return false;
    }
    return true;
#else
    *error = "built without the display library";
    return false;
#endif
}

double replay_bench(const ReplayOptions &o, const std::string &input, double seconds)
{
    std::string error;
    Terminal t;
    if (input.empty() || !t.open(o, &error, true))
        return 0;
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    double bytes = 0, elapsed = 0;
    do {
        t.feed(input, o.chunk);
        t.pump();
        bytes += (double)input.size();
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < seconds);
    // The paint the last calls left for the frame timer belongs to the run.
    while (t.st->paint_waiting) {
        t.pump();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    elapsed = std::chrono::duration<double>(clock::now() - start).count();
    return bytes / elapsed / 1e6;
}
