// The EDIT control's record and the pieces its files share: the text with
// its line starts (kept up to date near each change, never rebuilt whole on
// a keystroke), the one-step undo, and the view (scrolling, caret, painting).
#pragma once

#include "ctl.h"

#include <string>
#include <vector>

struct EditUndo {
    int pos = 0;             // where the change was made
    int inserted = 0;        // characters put in at pos
    std::string removed;     // what was there before
    bool typing = false;     // keys typed one after another merge into one step
    bool valid = false;
};

struct Edit {
    std::string text;
    std::vector<int> lines{0}; // start of every line (display lines when wrapping)
    int anchor = 0, caret = 0; // the selection: anchor to caret
    int limit = 0x7FFFFFFE;    // the 64 KB local heap of Windows 3.1 is no bound here
    bool modified = false;
    bool focused = false;
    bool tracking = false;     // a mouse drag is selecting
    char password = 0;
    HFONT font = nullptr;
    int line_height = 16;
    int avg_width = 8;
    int widths[256] = {};      // character widths of the font
    int top = 0;               // first visible line (multi-line)
    int xoff = 0;              // pixels scrolled to the left
    EditUndo undo;
    DWORD style = 0;
    std::vector<int> tab_units; // EM_SETTABSTOPS in dialog units; empty: every 32
    std::vector<int> tabs;      // the same in pixels of the font
    bool has_rect = false;      // EM_SETRECT gave the formatting rectangle
    RECT rect{};
    bool fmt_lines = false;     // EM_FMTLINES: soft breaks read as CR CR LF
};

bool edit_multi(const Edit *e);
bool edit_wraps(const Edit *e);
RECT edit_format_rect(HWND h, const Edit *e);

// Text and lines.
int edit_line_of(const Edit *e, int pos);
int edit_line_end(const Edit *e, int line); // the end of its characters (before a CR LF)
void edit_relayout(HWND h, Edit *e, int pos, int removed, int inserted);
void edit_layout_all(HWND h, Edit *e);
// Replaces the selection with s (the limit applied; EN_MAXTEXT when cut short).
// Returns false when nothing could be changed.
bool edit_replace_sel(HWND h, Edit *e, const std::string &s, bool typing, bool can_undo);
void edit_set_text(HWND h, Edit *e, const char *s);
bool edit_undo(HWND h, Edit *e);
int edit_word_left(const Edit *e, int pos);
int edit_word_right(const Edit *e, int pos);

// The view.
void edit_measure_font(HWND h, Edit *e);
// Where a character drawn at x ends: tabs go to the next stop.
int edit_advance(const Edit *e, int x, char c);
// The text as WM_GETTEXT gives it: with EM_FMTLINES, soft breaks as CR CR LF.
std::string edit_formatted_text(const Edit *e);
int edit_x_of(const Edit *e, int line, int pos); // pixels from the line's start
int edit_pos_at(HWND h, const Edit *e, POINT client);
void edit_scroll_to_caret(HWND h, Edit *e);
void edit_update_caret(HWND h, Edit *e);
void edit_update_bars(HWND h, Edit *e);
void edit_paint(HWND h, Edit *e, HDC dc);
int edit_visible_lines(HWND h, const Edit *e);
void edit_scroll_lines(HWND h, Edit *e, int dy);
