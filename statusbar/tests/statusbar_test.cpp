// The status bar in a main window: its heights and place, the panes'
// geometry at several widths and fonts, pictures and LED dots on pixels,
// clicks through the layer's mouse input, the typing field, and pictures of
// it for a person to look at.
#include "qrxstat.h"
#include "status_internal.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kBarId = 417, kBase = 308;

struct Note {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Note> g_notes;
HWND g_bar = nullptr;

LRESULT CALLBACK main_proc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case WM_COMMAND:
    case STATUS_CONTROLCHAR:
        g_notes.push_back({m, w, l});
        return 0;
    case WM_SIZE:
        if (g_bar)
            SendMessage(g_bar, WM_SIZE, w, l);
        return 0;
    default:
        return DefWindowProc(h, m, w, l);
    }
}

void pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// A main window of client size w x h with a status bar at its bottom.
struct Main {
    HWND hwnd = nullptr, bar = nullptr;
    Main(int w, int h, bool input)
    {
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc{};
            wc.lpfnWndProc = main_proc;
            wc.lpszClassName = "StatusTestMain";
            wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
            RegisterClass(&wc);
            registered = true;
        }
        hwnd = CreateWindow("StatusTestMain", "Plovan", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr,
                            nullptr);
        bar = CREATESTATBAR(hwnd, kBarId, 0x1000, 0, kBase, 0, input ? 1 : 0);
        g_bar = bar;
        RECT r;
        GetClientRect(hwnd, &r);
        SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(r.right, r.bottom));
        pump();
        g_notes.clear();
    }
    ~Main()
    {
        g_bar = nullptr;
        DestroyWindow(hwnd);
    }
    statusBar *sb() const { return status_record(bar); }
    void set(int pane, const char *text) { SendMessage(bar, STATUS_SETPANE, WPARAM(pane), LPARAM(text)); }
    void set(int pane, HBITMAP picture) { SendMessage(bar, STATUS_SETPANE, WPARAM(pane), LPARAM(picture)); }
    COLORREF at(int x, int y) const
    {
        HDC dc = GetDC(bar);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(bar, dc);
        return c;
    }
    StatusLayout layout() const
    {
        StatusLayout lay;
        HDC dc = GetDC(bar);
        status_layout(bar, sb(), dc, &lay);
        ReleaseDC(bar, dc);
        return lay;
    }
    void click(int x, int y)
    {
        LayerMouseInput(bar, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        LayerMouseInput(bar, WM_LBUTTONUP, x, y, 0);
        pump();
    }
};

int extent(HFONT font, const char *text)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s = {0, 0};
    GetTextExtentPoint(dc, text, int(std::strlen(text)), &s);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return s.cx;
}

// A picture of w x h: a face colour with a dark outline.
HBITMAP make_picture(int w, int h, COLORREF face)
{
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bm);
    RECT r = {0, 0, w, h};
    HBRUSH grey = CreateSolidBrush(kGrey), fill = CreateSolidBrush(face);
    FillRect(mem, &r, grey);
    HGDIOBJ oldBrush = SelectObject(mem, fill);
    HGDIOBJ oldPen = SelectObject(mem, GetStockObject(BLACK_PEN));
    RoundRect(mem, 0, 0, w, h, 4, 4);
    SelectObject(mem, oldPen);
    SelectObject(mem, oldBrush);
    DeleteObject(grey);
    DeleteObject(fill);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return bm;
}

} // namespace

TEST(StatusBar, HeightsAndPlaceAtTheParentsBottom)
{
    int plain = 0;
    {
        Main m(640, 200, false);
        statusBar *sb = m.sb();
        ASSERT_NE(sb, nullptr);
        int bh = GetSystemMetrics(SM_CYBORDER);
        EXPECT_EQ(sb->paneHeight % 2, 0);
        EXPECT_GE(sb->paneHeight, sb->textHeight + 6 * bh);
        EXPECT_LE(sb->paneHeight, sb->textHeight + 6 * bh + 1);
        plain = STATUSGETSIZE(m.bar);
        EXPECT_EQ(plain, sb->paneHeight);
        EXPECT_EQ(sb->inputLine, nullptr);
        RECT r;
        GetWindowRect(m.bar, &r);
        POINT at = {r.left, r.top};
        ScreenToClient(m.hwnd, &at);
        EXPECT_EQ(at.x, 0);
        EXPECT_EQ(at.y, 200 - plain);
        EXPECT_EQ(r.right - r.left, 640);
        // The parent grows: the bar follows.
        MoveWindow(m.hwnd, 0, 0, 800, 300, TRUE);
        pump();
        GetWindowRect(m.bar, &r);
        at = {r.left, r.top};
        ScreenToClient(m.hwnd, &at);
        EXPECT_EQ(at.y, 300 - plain);
        EXPECT_EQ(r.right - r.left, 800);
        EXPECT_EQ(GetDlgCtrlID(m.bar), kBarId);
        EXPECT_TRUE(GetWindowLong(m.bar, GWL_STYLE) & WS_CHILD);
        EXPECT_TRUE(GetWindowLong(m.bar, GWL_EXSTYLE) & WS_EX_TOPMOST);
    }
    Main m(640, 200, true);
    statusBar *sb = m.sb();
    ASSERT_NE(sb->inputLine, nullptr);
    EXPECT_EQ(GetDlgCtrlID(sb->inputLine), STATUS_INPUT_ID);
    EXPECT_EQ(STATUSGETSIZE(m.bar), plain + sb->textHeight + 6 * GetSystemMetrics(SM_CYBORDER) + 4);
    RECT f;
    GetWindowRect(sb->inputLine, &f);
    EXPECT_EQ(f.right - f.left, 640 - 12);
}

TEST(StatusBar, FontSizeByScreenWidth)
{
    struct Case {
        int width, points;
    } cases[] = {{640, 8}, {800, 8}, {1023, 8}, {1024, 9}, {1280, 9}, {1920, 9}, {320, 8}};
    HDC dc = GetDC(nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(status_font_points(c.width), c.points);
        HFONT f = status_make_font(c.width);
        LOGFONT lf{};
        ASSERT_TRUE(GetObject(f, sizeof lf, &lf));
        EXPECT_EQ(lf.lfHeight, -((c.points * dpi + 36) / 72));
        EXPECT_EQ(lf.lfWeight, FW_MEDIUM);
        EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
        DeleteObject(f);
    }
    // The 9-point font is the taller one.
    HFONT small = status_make_font(800), large = status_make_font(1024);
    EXPECT_GT(extent(large, "Telnet VT100"), extent(small, "Telnet VT100"));
    DeleteObject(small);
    DeleteObject(large);
}

// Slots of 24, 24, 24 and 34 pixels from x = 4, text panes as wide as their
// texts plus 2, the LED slot of 46, a 4-pixel groove after each, and the
// message pane to 37 pixels before the right edge; grooves drawn in place.
TEST(StatusBar, PaneGeometryAtSeveralWidthsAndFonts)
{
    HFONT bigger = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    for (int width : {640, 800, 1200}) {
        for (bool own : {true, false}) {
            SCOPED_TRACE(std::to_string(width) + (own ? " own font" : " 16-pixel Arial"));
            Main m(width, 120, false);
            if (!own)
                SendMessage(m.bar, STATUS_SETFONT, WPARAM(bigger), 0);
            m.set(STATUS_PANE_TEXT3, "VT100");
            m.set(STATUS_PANE_TEXT4, "Telnet");
            m.set(STATUS_PANE_CLOCK, "12:34");
            m.set(STATUS_PANE_MESSAGE, "Connected to localhost");
            HFONT font = m.sb()->font;
            StatusLayout lay = m.layout();
            int x = 4, g = 0;
            const int slots[4] = {24, 24, 24, 34};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(lay.slots[i].left, x) << "slot " << i;
                EXPECT_EQ(lay.slots[i].right - lay.slots[i].left, slots[i]);
                x += slots[i];
                EXPECT_EQ(lay.grooves[g++], x);
                x += 4;
            }
            for (const char *t : {"VT100", "Telnet", "12:34"}) {
                int i = g - 4;
                EXPECT_EQ(lay.texts[i].left, x) << t;
                EXPECT_EQ(lay.texts[i].right - lay.texts[i].left, extent(font, t) + 2) << t;
                x += extent(font, t) + 2;
                EXPECT_EQ(lay.grooves[g++], x);
                x += 4;
            }
            EXPECT_EQ(lay.slots[4].left, x);
            EXPECT_EQ(lay.slots[4].right - lay.slots[4].left, 46);
            x += 46;
            EXPECT_EQ(lay.grooves[g++], x);
            EXPECT_EQ(lay.texts[3].left, x + 4);
            EXPECT_EQ(lay.texts[3].right, width - 37);
            EXPECT_EQ(lay.grooveCount, g);
            int mid = (lay.row.top + lay.row.bottom) / 2;
            for (int i = 0; i < lay.grooveCount; ++i) {
                EXPECT_EQ(m.at(lay.grooves[i] + 1, mid), kShadow) << "groove " << i;
                EXPECT_EQ(m.at(lay.grooves[i] + 2, mid), RGB(255, 255, 255)) << "groove " << i;
            }
            // The row's raised edge: black outline, white highlight, grey shadow.
            EXPECT_EQ(m.at(10, lay.row.top), RGB(0, 0, 0));
            EXPECT_EQ(m.at(10, lay.row.top + 1), RGB(255, 255, 255));
            EXPECT_EQ(m.at(10, lay.row.bottom - 2), kShadow);
        }
    }
    DeleteObject(bigger);
}

TEST(StatusBar, TextsAreCutToTheirPanesLength)
{
    Main m(640, 120, false);
    m.set(STATUS_PANE_TEXT4, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(m.sb()->texts[1], "ABCDEFGH");
    StatusLayout lay = m.layout();
    EXPECT_EQ(lay.texts[1].right - lay.texts[1].left, extent(m.sb()->font, "ABCDEFGH") + 2);
    std::string longer(200, 'x');
    m.set(STATUS_PANE_MESSAGE, longer.c_str());
    EXPECT_EQ(std::strlen(m.sb()->texts[3]), size_t(STATUS_MESSAGE_TEXT));
    // An empty clock is as wide as "00:00"; a missing text empties the pane.
    lay = m.layout();
    EXPECT_EQ(lay.texts[2].right - lay.texts[2].left, extent(m.sb()->font, "00:00") + 2);
    m.set(STATUS_PANE_MESSAGE, static_cast<const char *>(nullptr));
    EXPECT_STREQ(m.sb()->texts[3], "");
    // Text is drawn dark (the button-text colour, smoothed) inside its pane.
    m.set(STATUS_PANE_TEXT3, "WWWW");
    lay = m.layout();
    int dark = 0;
    for (int x = lay.texts[0].left; x < lay.texts[0].right; ++x)
        for (int y = lay.texts[0].top; y < lay.texts[0].bottom; ++y)
            dark += GetRValue(m.at(x, y)) < 96;
    EXPECT_GT(dark, 10);
}

TEST(StatusBar, PicturesAndLedsOnPixels)
{
    Main m(640, 120, false);
    HBITMAP plug = make_picture(16, 16, RGB(0, 128, 0));
    HBITMAP leds = make_picture(36, 14, RGB(64, 64, 64));
    m.set(STATUS_PANE_PICTURE1, plug);
    m.set(STATUS_PANE_LEDS, leds);
    StatusLayout lay = m.layout();
    // Slot 1 is 24 wide: the 16-pixel picture starts 4 - 2 pixels in.
    int px = lay.slots[0].left + (24 - 16) / 2 - 2, py = lay.row.top + (lay.row.bottom - lay.row.top - 16) / 2;
    EXPECT_EQ(m.at(px + 8, py + 8), RGB(0, 128, 0));
    EXPECT_EQ(m.at(px - 1, py + 8), kGrey);
    auto lit = [&](int i) {
        const RECT &d = lay.leds[i];
        return m.at((d.left + d.right) / 2, (d.top + d.bottom) / 2) == kLedColour &&
               m.at(d.left, d.top) == kLedColour && m.at(d.right - 1, d.bottom - 1) == kLedColour;
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(lit(i)) << i;
    SendMessage(m.bar, STATUS_SETLEDS, 0x5, 0);
    UpdateWindow(m.bar);
    EXPECT_TRUE(lit(0));
    EXPECT_FALSE(lit(1));
    EXPECT_TRUE(lit(2));
    EXPECT_FALSE(lit(3));
    // Dots sit 9 pixels apart from slot + 5, 7 below the picture's top.
    int top = lay.row.top + (lay.row.bottom - lay.row.top - 14) / 2;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lay.leds[i].left, lay.slots[4].left + 5 + 9 * i);
        EXPECT_EQ(lay.leds[i].top, top + 7);
    }
    SendMessage(m.bar, STATUS_SETLEDS, 0xFA, 0); // only bits 0-3 count
    UpdateWindow(m.bar);
    EXPECT_EQ(m.sb()->ledBits, 0xA);
    EXPECT_FALSE(lit(0));
    EXPECT_TRUE(lit(3));
    DestroyWindow(m.bar); // the pictures stay the caller's
    BITMAP bm;
    EXPECT_TRUE(GetObject(plug, sizeof bm, &bm));
    DeleteObject(plug);
    DeleteObject(leds);
}

TEST(StatusBar, ClicksReachTheParent)
{
    Main m(640, 120, false);
    HBITMAP leds = make_picture(36, 14, RGB(64, 64, 64));
    m.set(STATUS_PANE_LEDS, leds);
    m.set(STATUS_PANE_MESSAGE, "Dialling");
    SendMessage(m.bar, STATUS_SETLEDS, 0x5, 0);
    UpdateWindow(m.bar);
    StatusLayout lay = m.layout();
    g_notes.clear();

    // A click on the third dot clears bit 2 and the dot goes dark.
    const RECT &d = lay.leds[2];
    m.click((d.left + d.right) / 2, (d.top + d.bottom) / 2);
    EXPECT_EQ(m.sb()->ledBits, 0x1);
    EXPECT_NE(m.at(d.left + 1, d.top + 1), kLedColour);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].message, UINT(WM_COMMAND));
    EXPECT_EQ(g_notes[0].wParam, WPARAM(kBase));
    EXPECT_EQ(g_notes[0].lParam, 0);
    EXPECT_STREQ(m.sb()->texts[3], "Dialling") << "a click on the LEDs keeps the message";

    // Between two dots: inside the LED area, nothing cleared.
    g_notes.clear();
    m.click(lay.leds[0].right + 2, (lay.leds[0].top + lay.leds[0].bottom) / 2);
    EXPECT_EQ(m.sb()->ledBits, 0x1);
    EXPECT_EQ(g_notes.size(), 1u);

    // Anywhere else: the message pane is emptied.
    g_notes.clear();
    m.click(lay.texts[3].left + 10, (lay.row.top + lay.row.bottom) / 2);
    EXPECT_STREQ(m.sb()->texts[3], "");
    EXPECT_EQ(m.sb()->ledBits, 0x1);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].wParam, WPARAM(kBase));

    // A command of control 2001 flips the toggle state and reports it.
    g_notes.clear();
    SendMessage(m.bar, WM_COMMAND, STATUS_TOGGLE_ID, 0);
    SendMessage(m.bar, WM_COMMAND, STATUS_TOGGLE_ID, 0);
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[0].wParam, WPARAM(kBase + 1));
    EXPECT_EQ(g_notes[0].lParam, 1);
    EXPECT_EQ(g_notes[1].lParam, 0);
    DestroyWindow(m.bar);
    DeleteObject(leds);
}

TEST(StatusBar, TypingFieldSendsControlCharactersToTheOwner)
{
    Main m(640, 120, true);
    HWND field = m.sb()->inputLine;
    ASSERT_NE(field, nullptr);
    SendMessage(m.bar, STATUS_FOCUSINPUT, 0, 0);
    EXPECT_EQ(GetFocus(), field);
    for (char c : std::string("lsx"))
        PostMessage(field, WM_CHAR, WPARAM(BYTE(c)), 1);
    PostMessage(field, WM_CHAR, 8, 1); // backspace edits
    pump();
    char text[64] = {};
    GetWindowText(field, text, sizeof text);
    EXPECT_STREQ(text, "ls");
    g_notes.clear();
    for (WPARAM c : {WPARAM(13), WPARAM(9), WPARAM(27), WPARAM(3), WPARAM(0)})
        PostMessage(field, WM_CHAR, c, 1);
    pump();
    GetWindowText(field, text, sizeof text);
    EXPECT_STREQ(text, "ls");
    std::vector<WPARAM> chars;
    for (const Note &n : g_notes) {
        if (n.message != STATUS_CONTROLCHAR)
            continue;
        chars.push_back(n.wParam);
        EXPECT_EQ(HWND(n.lParam), field);
    }
    EXPECT_EQ(chars, (std::vector<WPARAM>{13, 9, 27, 3, 0}));
    // The field shows on light grey, in a sunken frame above the pane row.
    RECT f;
    GetWindowRect(field, &f);
    POINT at = {f.right - 4, f.top + 2};
    ScreenToClient(m.bar, &at);
    EXPECT_EQ(m.at(at.x, at.y), kGrey);
    EXPECT_EQ(m.at(4, m.sb()->inputLineTop - 1), kShadow);
    DestroyWindow(m.bar);
    EXPECT_FALSE(IsWindow(field));
}

TEST(StatusBar, RefusesWhatIsNoBar)
{
    EXPECT_EQ(CREATESTATBAR(nullptr, 1, 0x1000, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(STATUSGETSIZE(nullptr), 0);
    Main m(320, 100, false);
    EXPECT_EQ(STATUSGETSIZE(m.hwnd), 0) << "the main window is no bar";
    statusBar *sb = m.sb();
    SETSTATBARTEXT(m.hwnd, STATUS_PANE_MESSAGE, LPARAM("x"), sb);
    SETSTATBARTEXT(m.bar, STATUS_PANE_MESSAGE, LPARAM("x"), nullptr);
    m.set(0, "x");
    m.set(10, "x");
    EXPECT_STREQ(sb->texts[3], "");
    SendMessage(m.bar, STATUS_FOCUSINPUT, 0, 0); // no field: nothing happens
}

// For a person to look at: a terminal-sized window with the bar and its
// typing field, every pane filled, the LEDs on and then off.
TEST(StatusBar, Pictures)
{
    Main m(640, 140, true);
    HBITMAP p1 = make_picture(16, 16, RGB(0, 160, 0)), p2 = make_picture(16, 16, RGB(32, 96, 200)),
            p7 = make_picture(16, 16, RGB(160, 160, 160)), p8 = make_picture(24, 16, RGB(230, 180, 40)),
            leds = make_picture(36, 14, RGB(48, 48, 48));
    m.set(STATUS_PANE_PICTURE1, p1);
    m.set(STATUS_PANE_PICTURE2, p2);
    m.set(STATUS_PANE_PICTURE7, p7);
    m.set(STATUS_PANE_PICTURE8, p8);
    m.set(STATUS_PANE_LEDS, leds);
    m.set(STATUS_PANE_TEXT3, "VT320");
    m.set(STATUS_PANE_TEXT4, "Telnet");
    m.set(STATUS_PANE_CLOCK, "14:05");
    m.set(STATUS_PANE_MESSAGE, "Connected to localhost:23");
    SetWindowText(m.sb()->inputLine, "ls -l");
    SendMessage(m.bar, STATUS_SETLEDS, 0xB, 0);
    UpdateWindow(m.hwnd);
    pump();
    EXPECT_TRUE(LayerSaveWindowPng(m.hwnd, test_png_path("statusbar_leds_on.png").c_str()));
    SendMessage(m.bar, STATUS_SETLEDS, 0, 0);
    UpdateWindow(m.bar);
    EXPECT_TRUE(LayerSaveWindowPng(m.hwnd, test_png_path("statusbar_leds_off.png").c_str()));
    DestroyWindow(m.bar);
    for (HBITMAP b : {p1, p2, p7, p8, leds})
        DeleteObject(b);
}

TEST(StatusBar, LoadsByItsWindowsName)
{
    HINSTANCE h = LoadLibrary("QRXSTAT.DLL");
    ASSERT_GE(uintptr_t(h), uintptr_t(HINSTANCE_ERROR));
    EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(h, "CREATESTATBAR")), reinterpret_cast<void *>(&CREATESTATBAR));
    for (const char *name : {"STATUSGETSIZE", "SETSTATBARTEXT", "STATUSWNDPROC", "EDITSUBPROC"})
        EXPECT_NE(GetProcAddress(h, name), nullptr) << name;
    FreeLibrary(h);
}

// The main program ends the bar by sending it WM_DESTROY and then destroying
// it: the second end finds nothing left to free.
TEST(StatusBar, DestroyMessageBeforeDestroyWindow)
{
    Main m(640, 120, true);
    HWND field = m.sb()->inputLine;
    m.set(STATUS_PANE_MESSAGE, "Bye");
    SendMessage(m.bar, WM_DESTROY, 0, 0);
    EXPECT_EQ(STATUSGETSIZE(m.bar), 0);
    m.set(STATUS_PANE_MESSAGE, "again");
    InvalidateRect(m.bar, nullptr, TRUE);
    PostMessage(field, WM_CHAR, 'a', 1);
    pump();
    EXPECT_TRUE(DestroyWindow(m.bar));
    EXPECT_FALSE(IsWindow(field));
    m.bar = nullptr;
}
