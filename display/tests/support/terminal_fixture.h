// A terminal window for the display tests: the records the main program
// would allocate, a screen font and the line-drawing font, and pixel probes
// of the window's image.
#pragma once

#include "qrxvideo.h"
#include "qrxvt100.h"
#include "testsupport.h"

#include <string>

// Palette entries the tests recognise by value.
COLORREF test_palette(int index);

struct TerminalOptions {
    int rows = 24;
    int cols = 80;
    int fontHeight = 16;
    const char *face = "qrx_ansi";
    SHORT emulation = 11;
    DWORD defaultAttr = 0x07;
};

class Terminal {
public:
    explicit Terminal(const TerminalOptions &o = TerminalOptions());
    ~Terminal();
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    TtyInfo *tty = nullptr;
    EmulatorState *st = nullptr;
    HWND hwnd = nullptr;

    // Writes text into the buffer (not painted).
    void put(int row, int col, const std::string &text, DWORD attr);
    // The whole screen through PAINTTTY, as WM_PAINT would.
    void paint();
    void pump();
    COLORREF pixel(int x, int y) const;
    // Pixels of cell (row, col) of the window's text area.
    int count_colour(int row, int col, COLORREF c) const;
    bool cell_is(int row, int col, COLORREF c) const; // every pixel
    bool cell_has(int row, int col, COLORREF c) const { return count_colour(row, col, c) > 0; }
    void save_png(const std::string &name) const;
};

// Adds the built line-drawing font to this process's font table.
void add_linedraw_font();
