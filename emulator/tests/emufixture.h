// An emulator record set without a window, for tests of the core.
#pragma once

#include <memory>
#include <string>

#include "emu.h"

struct EmuFixture {
    std::unique_ptr<TtyInfo> tty;
    std::unique_ptr<EmulatorState> st;
    std::unique_ptr<BYTE[]> chars;
    std::unique_ptr<DWORD[]> attrs;

    // type, rows, cols, scrollback lines; colour byte 0x07.
    EmuFixture(int type = EMU_VT100, int rows = 24, int cols = 80, int scrollback = 1000);
    ~EmuFixture();

    void feed(const std::string &bytes);
    // Feeds the bytes in calls of at most chunk bytes.
    void feed_chunked(const std::string &bytes, size_t chunk);
    // Row text with NUL as '.'.
    std::string row(int r) const;
    // Columns 0 .. n-1 of a row.
    std::string row(int r, int n) const;
    std::string history(int i) const; // first cols characters, NUL as '.'
    DWORD attr(int r, int c) const { return tty->attrs[SCREEN_INDEX(r, c)]; }
    int cursor_row() const { return st->cursor_row; }
    int cursor_col() const { return st->cursor_col; }
};
