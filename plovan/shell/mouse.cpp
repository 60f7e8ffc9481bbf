// The mouse in the terminal: selecting text, the click position sent to
// the host (LMC 2), the right-click menu and the middle button.
#include "shell.h"

#include "commands.h"
#include "keys.h"
#include "qrxvideo.h"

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
    c.col = x / tty->cell_width;
    if (c.row < 0)
        c.row = 0;
    if (c.row >= tty->rows)
        c.row = tty->rows > 0 ? tty->rows - 1 : 0;
    if (c.col < 0)
        c.col = 0;
    if (c.col >= SCREEN_STRIDE)
        c.col = SCREEN_STRIDE - 1;
    return c;
}

bool modifier_down(WPARAM keys) { return (keys & (MK_SHIFT | MK_CONTROL)) != 0; }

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
