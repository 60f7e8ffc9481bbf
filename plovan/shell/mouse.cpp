// The mouse in the terminal: selecting text, the click position sent to
// the host (LMC 2), the right-click menu and the middle button.
#include "shell.h"

#include "commands.h"
#include "keys.h"
#include "qrxvideo.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kSelectText = 0;
constexpr int kSendPosition = 2;
constexpr char kClickFormat[] = "\033}%d,%d\r";
constexpr int kClickTextSize = 32;

int text_top(const TtyInfo *tty) { return tty->tool_bar_height + tty->button_bar_height; }

struct Cell {
    int row, col;
};

// The cell under a client point, the row held to the screen rows.
Cell cell_at(const TtyInfo *tty, int x, int y)
{
    Cell c = {0, 0};
    if (tty->cell_width <= 0 || tty->cell_height <= 0)
        return c;
    c.row = (y - text_top(tty)) / tty->cell_height;
    if (c.row < 0)
        c.row = 0;
    if (c.row >= tty->rows)
        c.row = tty->rows > 0 ? tty->rows - 1 : 0;
    // A cell of a double line covers two screen columns.
    c.col = x / (tty->cell_width * std::max(1, CELLSPAN(tty, c.row)));
    if (c.col < 0)
        c.col = 0;
    if (c.col >= SCREEN_STRIDE)
        c.col = SCREEN_STRIDE - 1;
    return c;
}

bool modifier_down(WPARAM keys) { return (keys & (MK_SHIFT | MK_CONTROL)) != 0; }

// DEC locator events and buttons of the report.
constexpr int kLocatorRequest = 1;
constexpr int kLeftDown = 2, kLeftUp = 3, kRightDown = 6, kRightUp = 7, kOutsideFilter = 10;
constexpr int kButtonLeft = 4, kButtonMiddle = 2, kButtonRight = 1;
constexpr int kEventsDown = 1, kEventsUp = 2; // locator_events bits
constexpr int kLocatorOneShot = 2;
constexpr int kLocatorPixels = 1;
constexpr BYTE kCsi8 = 0x9B;

bool reporting(const TtyInfo *tty, WPARAM keys)
{
    return tty->online && tty->emulator_state->locator_on > 0 && !modifier_down(keys);
}

int buttons_of(WPARAM keys)
{
    return ((keys & MK_LBUTTON) ? kButtonLeft : 0) | ((keys & MK_MBUTTON) ? kButtonMiddle : 0) |
           ((keys & MK_RBUTTON) ? kButtonRight : 0);
}

// A movement leaves the filter rectangle (rows and columns from 1): the
// filter is dropped and the host told.
void locator_move(HWND window, TtyInfo *tty, WPARAM keys, int x, int y)
{
    EmulatorState *emu = tty->emulator_state;
    if (!emu->locator_filter_on || tty->cell_width <= 0 || tty->cell_height <= 0)
        return;
    int row = (y - text_top(tty)) / tty->cell_height + 1, col = x / tty->cell_width + 1;
    const SHORT *f = emu->locator_filter; // top, left, bottom, right; omitted: the cell itself
    bool outside = (f[0] > 0 && row < f[0]) || (f[1] > 0 && col < f[1]) || (f[2] > 0 && row > f[2]) ||
                   (f[3] > 0 && col > f[3]);
    if (!outside)
        return;
    emu->locator_filter_on = 0;
    shell_locator_report(window, kOutsideFilter, buttons_of(keys), x, y);
}

void extend_selection(HWND window, TtyInfo *tty, SettingsBlock *block, Cell c)
{
    HDC hdc = GetDC(window);
    SelectObject(hdc, tty->font_normal);
    TOGGLECURSOR(tty, 0);
    DWORD end = EDIT_DOSELECT(window, hdc, tty, c.col, c.row, block->selectionStart);
    TOGGLECURSOR(tty, 1);
    ReleaseDC(window, hdc);
    block->selectionEnd = int(LOWORD(end));
}

void start_selection(HWND window, TtyInfo *tty, SettingsBlock *block, WPARAM keys, Cell c)
{
    if (keys & MK_SHIFT) {
        if (block->selectionStart >= 0) {
            extend_selection(window, tty, block, c);
        } else {
            block->selectionStart = SCREEN_INDEX(c.row, c.col);
            HIGHLIGHTTEXT(tty, c.col, c.row, 1);
        }
        return;
    }
    block->selectionStart = SCREEN_INDEX(c.row, c.col);
    block->selectionEnd = -2;
    block->selectionDragging = 1;
    SetCapture(window);
    EDIT_CLEARSELECTION(window, tty);
}

void left_down(HWND window, TtyInfo *tty, SettingsBlock *block, WPARAM keys, int x, int y)
{
    SetFocus(window);
    if (!block->selectionAllowed)
        return;
    if (block->lmc == kSendPosition && !modifier_down(keys)) {
        char text[kClickTextSize];
        int n = shell_click_text(tty, x, y, text, sizeof text);
        sendToHost(window, reinterpret_cast<const BYTE *>(text), n);
        return;
    }
    if (block->lmc == kSelectText || block->lmc == kSendPosition)
        start_selection(window, tty, block, keys, cell_at(tty, x, y));
}

void left_up(HWND window, TtyInfo *tty, SettingsBlock *block, WPARAM keys, int x, int y)
{
    if (!modifier_down(keys) && block->selectionDragging) {
        ReleaseCapture();
        Cell c = cell_at(tty, x, y);
        block->selectionEnd = SCREEN_INDEX(c.row, c.col);
        // A press and release on one cell selects nothing.
        if (block->selectionEnd == block->selectionStart) {
            EDIT_CLEARSELECTION(window, tty);
            block->selectionStart = -1;
            block->selectionEnd = -2;
        }
    }
    block->selectionDragging = 0;
}

void right_down(HWND window, SettingsBlock *block, int x, int y)
{
    block->rightClickPoint = DWORD(MAKELONG(x, y));
    if (!block->mousePopup)
        return;
    POINT at = {x, y};
    ClientToScreen(window, &at);
    TrackPopupMenu(block->mousePopup, TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
}

} // namespace

int shell_locator_text(const TtyInfo *tty, int event, int buttons, int x, int y, char *out, int size)
{
    if (!tty || !out || size <= 0 || tty->cell_width <= 0 || tty->cell_height <= 0)
        return 0;
    out[0] = 0;
    const EmulatorState *emu = tty->emulator_state;
    if (emu->locator_on <= 0) {
        if (event != kLocatorRequest)
            return 0;
        event = 0; // the answer to a request while the locator is off
    }
    bool down = event == kLeftDown || event == kRightDown, up = event == kLeftUp || event == kRightUp;
    if ((down && !(emu->locator_events & kEventsDown)) || (up && !(emu->locator_events & kEventsUp)))
        return 0;
    int row, col;
    if (emu->locator_unit == kLocatorPixels) {
        row = y - text_top(tty) + 1;
        col = x + 1;
    } else {
        row = (y - text_top(tty)) / tty->cell_height + 1;
        col = x / tty->cell_width + 1;
    }
    if (row < 1)
        row = 1;
    if (col < 1)
        col = 1;
    int n = emu->c1_8bit ? std::snprintf(out, size_t(size), "%c%d;%d;%d;%d&w", char(kCsi8), event, buttons, row, col)
                         : std::snprintf(out, size_t(size), "\033[%d;%d;%d;%d&w", event, buttons, row, col);
    return n < 0 ? 0 : (n < size ? n : size - 1);
}

void shell_locator_report(HWND window, int event, int buttons, int x, int y)
{
    TtyInfo *tty = shell_tty(window);
    if (!tty)
        return;
    char text[kClickTextSize];
    int n = shell_locator_text(tty, event, buttons, x, y, text, sizeof text);
    if (n <= 0)
        return;
    sendToHost(window, reinterpret_cast<const BYTE *>(text), n);
    EmulatorState *emu = tty->emulator_state;
    if (emu->locator_on == kLocatorOneShot)
        emu->locator_on = 0;
}

int shell_click_text(const TtyInfo *tty, int x, int y, char *out, int size)
{
    if (!tty || !out || size <= 0 || tty->cell_width <= 0 || tty->cell_height <= 0)
        return 0;
    int row = (y - text_top(tty)) / tty->cell_height + 1;
    int col = x / tty->cell_width + 1;
    int n = std::snprintf(out, size_t(size), kClickFormat, row, col);
    return n < 0 ? 0 : (n < size ? n : size - 1);
}

LRESULT shell_mouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TtyInfo *tty = shell_tty(window);
    SettingsBlock *block = shell_settings(window);
    if (!tty || !block)
        return 0;
    int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
    // The host asked for the mouse: it gets the buttons, not a selection.
    if (reporting(tty, wParam) || (message == WM_RBUTTONDOWN && tty->online && tty->emulator_state->locator_on > 0)) {
        switch (message) {
        case WM_MOUSEMOVE:
            locator_move(window, tty, wParam, x, y);
            return 0;
        case WM_LBUTTONDOWN:
            shell_locator_report(window, kLeftDown, buttons_of(wParam), x, y);
            return 0;
        case WM_LBUTTONUP:
            shell_locator_report(window, kLeftUp, buttons_of(wParam), x, y);
            return 0;
        case WM_RBUTTONDOWN:
            shell_locator_report(window, kRightDown, buttons_of(wParam), x, y);
            return 0;
        case WM_RBUTTONUP:
            shell_locator_report(window, kRightUp, buttons_of(wParam), x, y);
            return 0;
        default:
            break;
        }
    }
    switch (message) {
    case WM_MOUSEMOVE:
        if (block->selectionDragging)
            extend_selection(window, tty, block, cell_at(tty, x, y));
        break;
    case WM_LBUTTONDOWN:
        left_down(window, tty, block, wParam, x, y);
        break;
    case WM_LBUTTONUP:
        left_up(window, tty, block, wParam, x, y);
        break;
    case WM_RBUTTONDOWN:
        right_down(window, block, x, y);
        break;
    case WM_MBUTTONUP:
        PostMessage(window, WM_COMMAND, CMD_SETUP_NOTEBOOK, 0);
        break;
    default:
        break;
    }
    return 0;
}
