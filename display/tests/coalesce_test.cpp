// Gathered painting must not change what the window shows: after a stream
// fed in calls of any size (each call painting what it changed, or calls
// left for the frame timer), the window equals one full repaint of the
// buffer, pixel for pixel.
#include "terminal_fixture.h"

#include <ctype.h>
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace {

std::string scrolling_text()
{
    std::mt19937 rng(1);
    std::string s;
    while (s.size() < 12000) {
        int n = int(rng() % 120); // some lines wrap, some are empty
        for (int i = 0; i < n; ++i)
            s += "abcdefghijklmnopqrstuvwxyz ,."[rng() % 29];
        s += rng() % 7 ? "\r\n" : "\n";
    }
    return s;
}

std::string addressing_with_colour()
{
    std::mt19937 rng(2);
    std::string s;
    char buf[64];
    while (s.size() < 12000) {
        snprintf(buf, sizeof buf, "\x1b[%u;%uH\x1b[%u;%u;%um", unsigned(1 + rng() % 24), unsigned(1 + rng() % 80),
                 unsigned(rng() % 2 ? 1 : 22), unsigned(30 + rng() % 8), unsigned(40 + rng() % 8));
        s += buf;
        for (int i = 1 + int(rng() % 12); i > 0; --i)
            s += char('A' + rng() % 26);
    }
    return s + "\x1b[0m";
}

std::string dense_editing()
{
    std::mt19937 rng(3);
    const char *ops[] = {"L", "M", "@", "P", "K", "1K", "2K", "X", "J", "1J", "S", "T"};
    std::string s;
    char buf[64];
    while (s.size() < 12000) {
        snprintf(buf, sizeof buf, "\x1b[%u;%uH\x1b[%u%s", unsigned(1 + rng() % 24), unsigned(1 + rng() % 80),
                 unsigned(1 + rng() % 4), ops[rng() % 12]);
        s += buf;
        s += "text\r\n";
    }
    return s;
}

// Lines deleted and inserted on a full screen, with no text after them: the
// rows a deletion brings in at the bottom are blank.
std::string line_editing()
{
    std::mt19937 rng(5);
    std::string s;
    char buf[64];
    while (s.size() < 12000) {
        s += "\x1b[H";
        for (int r = 0; r < 24; ++r)
            s += "row " + std::to_string(r) + " of a full screen" + (r < 23 ? "\r\n" : "");
        for (int i = 0; i < 6; ++i) {
            snprintf(buf, sizeof buf, "\x1b[%u;1H\x1b[%u%c", unsigned(1 + rng() % 24), unsigned(1 + rng() % 3),
                     rng() % 3 ? 'M' : 'L');
            s += buf;
        }
    }
    return s;
}

// Scrolling regions, reverse index and origin mode between lines of text.
std::string regions()
{
    std::mt19937 rng(4);
    std::string s;
    char buf[64];
    while (s.size() < 12000) {
        unsigned top = 1 + rng() % 12, bottom = top + 1 + rng() % 11;
        snprintf(buf, sizeof buf, "\x1b[%u;%ur\x1b[?6%c\x1b[%u;1H", top, bottom, rng() % 2 ? 'h' : 'l',
                 unsigned(1 + rng() % 24));
        s += buf;
        for (int i = int(rng() % 30); i > 0; --i)
            s += rng() % 4 ? "line of text in a region\r\n" : "\x1bM\x1bMup\r";
    }
    return s + "\x1b[r";
}

std::vector<std::pair<std::string, std::string>> vttest_streams()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const char *menu : {"menu1", "menu2", "menu8"}) {
        std::string dir = std::string(CASES_DIR) + "/vttest/" + menu;
        DIR *d = opendir(dir.c_str());
        if (!d)
            continue;
        std::vector<std::string> names;
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.substr(n.size() - 4) == ".bin")
                names.push_back(n);
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        std::string all;
        for (const std::string &n : names) {
            std::ifstream f(dir + "/" + n, std::ios::binary);
            std::ostringstream b;
            b << f.rdbuf();
            all += b.str();
        }
        out.emplace_back(std::string("vttest ") + menu, all);
    }
    return out;
}

// The pixels of the text area, copied into a bitmap of the screen's format.
std::vector<DWORD> grab(const Terminal &t)
{
    const int w = t.tty->cols * t.tty->cell_width, h = t.tty->rows * t.tty->cell_height;
    HDC dc = GetDC(t.hwnd);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bm = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(mem, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> px(size_t(w) * size_t(h));
    int lines = GetDIBits(mem, bm, 0, UINT(h), px.data(), &info, DIB_RGB_COLORS);
    EXPECT_EQ(lines, h);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(t.hwnd, dc);
    return px;
}

// Where the two pictures first differ, as "row R col C", or "".
std::string first_difference(const Terminal &t, const std::vector<DWORD> &a, const std::vector<DWORD> &b)
{
    const int w = t.tty->cols * t.tty->cell_width;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return "row " + std::to_string(int(i) / w / t.tty->cell_height) + " col " +
                   std::to_string(int(i) % w / t.tty->cell_width);
    return a.size() == b.size() ? "" : "size";
}

enum class Pace { EveryCall, Frames };

// Lets the frame timer paint what is left.
void settle(Terminal &t)
{
    for (int i = 0; i < 200 && t.st->paint_waiting; ++i) {
        MSG m;
        if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        else
            usleep(1000);
    }
}

// What the window shows against a full repaint ("" when they agree); the
// window is then the full repaint.
std::string check(Terminal &t)
{
    settle(t);
    if (t.st->paint_waiting)
        return "a paint still waits";
    std::vector<DWORD> shown = grab(t);
    t.paint();
    return first_difference(t, shown, grab(t));
}

struct Stream {
    std::string name, bytes;
    SHORT type;
};

TEST(Coalesce, ChunkedStreamsShowWhatAFullRepaintShows)
{
    std::vector<Stream> streams = {{"scrolling text", scrolling_text(), EMU_VT102},
                                   {"scrolling text, ANSI", scrolling_text(), EMU_ANSI},
                                   {"addressing with colours", addressing_with_colour(), EMU_ANSI},
                                   {"dense editing", dense_editing(), EMU_VT102},
                                   {"line editing", line_editing(), EMU_VT102},
                                   {"regions", regions(), EMU_VT102}};
    for (auto &v : vttest_streams())
        streams.push_back({v.first, v.second, EMU_VT102});
    ASSERT_GE(streams.size(), 9u) << "the vttest streams are missing";
    struct Way {
        size_t chunk;
        Pace pace;
    };
#ifdef PLOVAN_SANITIZED
    // Every path once: the sanitizer build is many times slower.
    const std::vector<Way> ways = {{300, Pace::EveryCall}, {64, Pace::Frames}};
    const size_t kChecks = 1;
#else
    const std::vector<Way> ways = {{64, Pace::EveryCall}, {1000, Pace::EveryCall}, {3, Pace::Frames}};
    const size_t kChecks = 4; // the window is compared this often in a stream
#endif
    for (const Stream &s : streams) {
        for (int fast = 0; fast < 2; ++fast) {
            for (const auto &way : ways) {
                if (fast && way.chunk < 1000)
                    continue; // fast scrolling differs only in how scrolls are gathered
                Terminal t;
                SETEMULATORDEFAULTS(t.tty, t.tty->default_attr, t.tty->rows, t.tty->cols, 100);
                SETEMULATORMODE(t.st, s.type);
                t.st->fast_scroll = SHORT(fast);
                t.paint();
                const size_t calls = (s.bytes.size() + way.chunk - 1) / way.chunk;
                const size_t every = std::max<size_t>(1, calls / kChecks);
                std::string where;
                for (size_t k = 0; k < calls && where.empty(); ++k) {
                    if (way.pace == Pace::EveryCall)
                        t.st->paint_tick = GetTickCount() - 1000; // a quiet frame before each call
                    const size_t at = k * way.chunk;
                    SETEMULATORDATA(t.tty, reinterpret_cast<const BYTE *>(s.bytes.data() + at),
                                    int(std::min(way.chunk, s.bytes.size() - at)));
                    if ((k + 1) % every == 0 || k + 1 == calls) {
                        where = check(t);
                        if (!where.empty())
                            where += " after byte " + std::to_string(at + way.chunk);
                    }
                }
                EXPECT_EQ(where, "") << s.name << ", calls of " << way.chunk << " bytes"
                                     << (way.pace == Pace::Frames ? " paced by frames" : "")
                                     << (fast ? ", fast scroll" : "");
            }
        }
    }
}

// The inputs of the emulator's data-driven cases, each in the emulation
// types and size its case gives.
struct CaseInput {
    std::string path, bytes;
    int rows = 24, cols = 80;
    std::vector<SHORT> types;
};

bool unescape(const std::string &s, std::string *out)
{
    static const std::string from = "ernts\\", to = "\x1b\r\n\t \\";
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            *out += s[i];
        } else if (i + 1 < s.size() && from.find(s[i + 1]) != std::string::npos) {
            *out += to[from.find(s[++i])];
        } else if (i + 3 < s.size() + 0 && s[i + 1] == 'x' && isxdigit(BYTE(s[i + 2])) && isxdigit(BYTE(s[i + 3]))) {
            *out += char(strtol(s.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

std::vector<CaseInput> case_inputs()
{
    std::vector<CaseInput> out;
    DIR *top = opendir(CASES_DIR);
    while (dirent *t = top ? readdir(top) : nullptr) {
        std::string dir = std::string(CASES_DIR) + "/" + t->d_name;
        DIR *d = t->d_name[0] == '.' ? nullptr : opendir(dir.c_str());
        while (dirent *e = d ? readdir(d) : nullptr) {
            std::string name = e->d_name;
            if (name.size() < 6 || name.substr(name.size() - 5) != ".case")
                continue;
            CaseInput c;
            c.path = dir + "/" + name;
            SHORT type = 11;
            std::ifstream f(c.path);
            std::string line;
            bool ok = true;
            while (std::getline(f, line) && line != "expect:") {
                std::istringstream words(line);
                std::string w;
                words >> w;
                if (w == "args:") {
                    std::string v;
                    while (words >> w >> v) {
                        if (w == "--emulation")
                            type = SHORT(std::stoi(v));
                        else if (w == "--rows")
                            c.rows = std::stoi(v);
                        else if (w == "--cols")
                            c.cols = std::stoi(v);
                    }
                } else if (w == "in:") {
                    ok = ok && unescape(line.substr(line.size() > 3 && line[3] == ' ' ? 4 : 3), &c.bytes);
                } else if (w == "types:") {
                    while (words >> w)
                        c.types.push_back(SHORT(std::stoi(w)));
                }
            }
            if (c.types.empty())
                c.types.push_back(type);
            if (ok && !c.bytes.empty() && c.rows <= SCREEN_MAX_ROWS && c.cols <= SCREEN_MAX_COLS)
                out.push_back(c);
        }
        if (d)
            closedir(d);
    }
    if (top)
        closedir(top);
    return out;
}

// Every case's input, a byte a call with each call painting, ends as a full
// repaint shows it, in every emulation type.
TEST(Coalesce, CaseInputsByteByByteShowWhatAFullRepaintShows)
{
    std::vector<CaseInput> cases = case_inputs();
    ASSERT_GE(cases.size(), 100u) << "the emulator's cases are missing";
    for (const CaseInput &c : cases) {
        for (SHORT type : c.types) {
            TerminalOptions o;
            o.rows = c.rows;
            o.cols = c.cols;
            o.emulation = type;
            Terminal t(o);
            SETEMULATORDEFAULTS(t.tty, t.tty->default_attr, t.tty->rows, t.tty->cols, 100);
            SETEMULATORMODE(t.st, type);
            t.paint();
            for (size_t at = 0; at < c.bytes.size(); ++at) {
                t.st->paint_tick = GetTickCount() - 1000;
                SETEMULATORDATA(t.tty, reinterpret_cast<const BYTE *>(c.bytes.data() + at), 1);
            }
            EXPECT_EQ(check(t), "") << c.path << ", type " << type;
        }
    }
}

// Calls faster than a frame leave their painting to the timer; the first
// call after a quiet frame paints at once.
TEST(Coalesce, FastCallsWaitForTheFrameTimer)
{
    Terminal t;
    SETEMULATORDEFAULTS(t.tty, t.tty->default_attr, t.tty->rows, t.tty->cols, 100);
    SETEMULATORMODE(t.st, EMU_VT102);
    t.paint();
    const COLORREF background = t.pixel(1, 1);
    t.st->paint_tick = GetTickCount() - 1000;
    SETEMULATORDATA(t.tty, reinterpret_cast<const BYTE *>("\x1b[7mA"), 5);
    EXPECT_FALSE(t.st->paint_waiting);
    EXPECT_NE(t.pixel(1, 1), background) << "the reverse A is shown at once";
    SETEMULATORDATA(t.tty, reinterpret_cast<const BYTE *>("\rB"), 2);
    EXPECT_TRUE(t.st->paint_waiting);
    // Closing the record drops its timer with it.
    CLOSEEMULATORSCREEN(t.st);
    EXPECT_FALSE(t.st->paint_waiting);
}

} // namespace
