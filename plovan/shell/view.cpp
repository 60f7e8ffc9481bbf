// The view of the terminal: scroll bars and the history, holding input
// while the view is scrolled back, fitting the screen to the window, and
// the display state of a loaded entry.
#include "shell.h"

#include "colours.h"
#include "net/connection.h"
#include "qrxvideo.h"
#include "qrxvt100.h"
#include "serial/serial.h"
#include "directory/settings.h"

#include <cstring>

namespace {

constexpr int kHScrollLast = 79;
constexpr int kDefaultRows = 24, kDefaultCols = 80;
constexpr int kCentred = -100; // PosX/PosY that centre the window
constexpr int kScreenResizeRows = 1, kScreenResizeFont = 2;

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool history_has_lines(const TtyInfo *tty) { return tty->history_top > 0 || tty->scrollback_offset > 0; }

void hold_input(HWND window, TtyInfo *tty, SettingsBlock *block)
{
    if (block->inputHeld || !tty->online)
        return;
    block->inputHeld = 1;
    if (block->network == CONNECTION_NETWORK)
        setReadNotification(tty, 0);
    // A serial port's notifications are left unread while inputHeld is set.
    (void)window;
}

void resume_input(HWND window, TtyInfo *tty, SettingsBlock *block)
{
    if (!block->inputHeld)
        return;
    block->inputHeld = 0;
    // A held screen (command 309) keeps reading paused until it ends.
    if (!tty->online || block->screenHeld)
        return;
    if (block->network == CONNECTION_NETWORK)
        setReadNotification(tty, 1);
    else
        serial_resume_reading(window);
}

// The caret is hidden while the view shows the history and comes back with
// the visibility it had.
void hide_cursor_for_history(TtyInfo *tty)
{
    if (tty->cursor_on == -1)
        return;
    TOGGLECURSOR(tty, 0);
    tty->cursor_on_saved = tty->cursor_on;
    tty->cursor_on = -1;
}

void restore_cursor(TtyInfo *tty)
{
    if (tty->cursor_on != -1)
        return;
    tty->cursor_on = tty->cursor_on_saved;
    TOGGLECURSOR(tty, 1);
}

void after_view_move(HWND window, TtyInfo *tty, SettingsBlock *block)
{
    if (tty->scrollback_offset > 0) {
        hide_cursor_for_history(tty);
        hold_input(window, tty, block);
    } else {
        restore_cursor(tty);
        resume_input(window, tty, block);
    }
}

void reset_screen(HWND window)
{
    if (TtyInfo *tty = shell_tty(window))
        RESETTTYSCREEN(window, tty);
}

void vertical(HWND window, TtyInfo *tty, SettingsBlock *block, int code, int thumb)
{
    EmulatorState *emu = tty->emulator_state;
    int page = tty->rows > 1 ? tty->rows - 1 : 1;
    int n = 0;
    switch (code) {
    case SB_LINEUP:
        n = -1;
        break;
    case SB_LINEDOWN:
        n = 1;
        break;
    case SB_PAGEUP:
        n = -page;
        break;
    case SB_PAGEDOWN:
        n = page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        n = thumb - tty->history_top;
        break;
    default:
        return;
    }
    if (n == 0 || (n < 0 && tty->history_top == 0))
        return;
    SCROLL_LINES(emu, tty, n);
    after_view_move(window, tty, block);
}

void horizontal(TtyInfo *tty, int code, int thumb)
{
    EmulatorState *emu = tty->emulator_state;
    int offset = emu->h_offset;
    switch (code) {
    case SB_LINELEFT:
        offset -= 1;
        break;
    case SB_LINERIGHT:
        offset += 1;
        break;
    case SB_PAGELEFT:
        offset = 0;
        break;
    case SB_PAGERIGHT:
        offset = kHScrollLast;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        offset = thumb;
        break;
    default:
        return;
    }
    emu->h_offset = SHORT(clamp(offset, 0, kHScrollLast));
    DOREFRESH(tty, 0, tty->rows, 0, tty->cols);
    SetScrollPos(tty->hwnd_terminal, SB_HORZ, emu->h_offset, TRUE);
    SETEMULATORCURSOR(tty, emu->cursor_row, emu->cursor_col);
}

// Where the window goes: the entry's place, centred on -100, and the size
// that fits the text area unless the entry keeps one.
void place_window(HWND window, TtyInfo *tty, SettingsBlock *block)
{
    int width = block->posDX > 0 ? block->posDX : tty->window_width_px;
    int height = block->posDY > 0 ? block->posDY : tty->window_height_px;
    int x = block->posX, y = block->posY;
    if (x == kCentred || y == kCentred) {
        x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    MoveWindow(window, x < 0 ? 0 : x, y < 0 ? 0 : y, width, height, TRUE);
}

void make_background_brush(HWND window, TtyInfo *tty, SettingsBlock *block)
{
    HBRUSH brush = CreateSolidBrush(block->bg);
    if (!brush)
        return;
    SetClassLong(window, GCW_HBRBACKGROUND, LONG_PTR(brush));
    if (tty->brush_background)
        DeleteObject(tty->brush_background);
    tty->brush_background = brush;
}

} // namespace

void shell_update_scroll_bars(HWND window)
{
    TtyInfo *tty = shell_tty(window);
    if (!tty)
        return;
    SetScrollRange(window, SB_VERT, 0, tty->vscroll_bar ? tty->scrollback_lines : 0, TRUE);
    SetScrollRange(window, SB_HORZ, 0, tty->hscroll_bar ? kHScrollLast : 0, TRUE);
    if (tty->hscroll_bar)
        SetScrollPos(window, SB_HORZ, 0, TRUE);
}

void shell_scroll(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TtyInfo *tty = shell_tty(window);
    SettingsBlock *block = shell_settings(window);
    (void)lParam;
    if (!tty || !block || !tty->emulator_state || !history_has_lines(tty))
        return;
    // Windows 3.1: the code in wParam, the thumb position in the low word of lParam.
    int code = int(LOWORD(wParam));
    int thumb = short(LOWORD(lParam));
    if (message == WM_VSCROLL)
        vertical(window, tty, block, code, thumb);
    else
        horizontal(tty, code, thumb);
}

void shell_view_live(HWND window)
{
    TtyInfo *tty = shell_tty(window);
    SettingsBlock *block = shell_settings(window);
    if (!tty || !block || tty->scrollback_offset <= 0)
        return;
    SCROLL_LINES(tty->emulator_state, tty, tty->scrollback_offset);
    after_view_move(window, tty, block);
    shell_update_scroll_bars(window);
    SetScrollPos(window, SB_VERT, tty->history_top, TRUE);
}

void shell_set_title(HWND window)
{
    SettingsBlock *block = shell_settings(window);
    if (!block)
        return;
    SetWindowText(window, block->title[0] ? block->title : block->currentEntry);
}

void shell_make_fonts(HWND window)
{
    TtyInfo *tty = shell_tty(window);
    SettingsBlock *block = shell_settings(window);
    if (!tty || !block)
        return;
    colours_build_linedraw_fonts(window, tty, tty->emulator_state, block, 1, reset_screen);
}

void shell_fit_screen(HWND window)
{
    TtyInfo *tty = shell_tty(window);
    SettingsBlock *block = shell_settings(window);
    if (!tty || !block || tty->cell_width <= 0 || tty->cell_height <= 0)
        return;
    int width = block->clientWidth;
    int height = block->clientHeight - tty->status_bar_height - tty->tool_bar_height - tty->button_bar_height;
    if (width <= 0 || height <= 0)
        return;
    if (block->screenReSize == kScreenResizeRows) {
        int rows = clamp(height / tty->cell_height, 1, SCREEN_MAX_ROWS);
        int cols = clamp(width / tty->cell_width, 1, SCREEN_STRIDE);
        if (rows == tty->rows && cols == tty->cols)
            return;
        EmulatorState *emu = tty->emulator_state;
        tty->rows = SHORT(rows);
        tty->cols = SHORT(cols);
        emu->screen_rows = SHORT(rows);
        emu->screen_cols = emu->term_cols = SHORT(cols);
        emu->top_margin = 0;
        emu->bottom_margin = SHORT(rows);
        emu->cursor_row = SHORT(clamp(emu->cursor_row, 0, rows - 1));
        emu->cursor_col = SHORT(clamp(emu->cursor_col, 0, cols - 1));
        RESETTTYSCREEN(window, tty);
        SETSCROLLLIMITS(emu, tty);
        block->maxRows = rows;
        block->maxCols = cols;
        if (tty->online && block->network == CONNECTION_NETWORK)
            net_window_resized(tty);
        settings_write_number(block, block->currentEntry, "MAXROWS", rows, block->settingsFile);
        settings_write_number(block, block->currentEntry, "MAXCOLS", cols, block->settingsFile);
    } else if (block->screenReSize == kScreenResizeFont) {
        LOGFONT font;
        if (!colours_fit_font(&tty->screen_logfont, tty->cols, tty->rows, width, height, &font))
            return;
        if (font.lfHeight == tty->screen_logfont.lfHeight && font.lfWidth == tty->screen_logfont.lfWidth)
            return;
        tty->screen_logfont = font;
        shell_make_fonts(window);
    } else {
        return;
    }
    InvalidateRect(window, nullptr, TRUE);
    if (tty->online) {
        CREATETHECURSER(window, tty);
        SETEMULATORCURSOR(tty, tty->emulator_state->cursor_row, tty->emulator_state->cursor_col);
    }
}

void shell_display_from_entry(HWND window)
{
    TtyInfo *tty = shell_tty(window);
    SettingsBlock *block = shell_settings(window);
    if (!tty || !block)
        return;
    shell_set_title(window);
    tty->screen_logfont = block->screenFont;
    tty->logfont_132 = block->font132;
    make_background_brush(window, tty, block);
    colours_set_display_defaults(tty, block);
    tty->rows = SHORT(block->maxRows > 0 ? clamp(block->maxRows, 1, SCREEN_MAX_ROWS) : kDefaultRows);
    tty->cols = SHORT(block->maxCols > 0 ? clamp(block->maxCols, 1, SCREEN_STRIDE) : kDefaultCols);
    tty->scrollback_lines = SHORT(clamp(block->scrollLines, 0, HISTORY_MAX_SCROLLBACK));
    tty->vscroll_bar = tty->scrollback_lines > 0;
    tty->emulation = SHORT(block->emulation);
    shell_set_emulation_names(window);
    tty->connection_kind = SHORT(block->network);
    tty->duplex = SHORT(block->duplex);
    tty->autowrap = SHORT(block->autoWrap);
    if (!tty->online) {
        // The screen of the new entry, blank in its colours until a
        // connection starts it again.
        EmulatorState *emu = tty->emulator_state;
        emu->notify_hwnd = window;
        SETEMULATORDEFAULTS(tty, tty->default_attr, tty->rows, tty->cols, tty->scrollback_lines);
        SETEMULATORMODE(emu, tty->emulation);
        CLEARTHESCREEN(tty);
    }
}

void shell_display_show(HWND window)
{
    TtyInfo *tty = shell_tty(window);
    SettingsBlock *block = shell_settings(window);
    if (!tty || !block)
        return;
    shell_make_fonts(window);
    shell_update_scroll_bars(window);
    place_window(window, tty, block);
    InvalidateRect(window, nullptr, TRUE);
}

void shell_apply_display(HWND window)
{
    shell_display_from_entry(window);
    shell_display_show(window);
}
