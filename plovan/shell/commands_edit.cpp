// The Edit commands: copying the selection, pasting as typed, keyboard
// marking, resetting and clearing the terminal.
#include "commands_parts.h"

#include "capture/capture.h"
#include "directory/settings.h"
#include "keyboard/keys.h"
#include "net/tools.h"
#include "qrxvideo.h"
#include "qrxvt100.h"
#include "serial/serial.h"

#include <cstring>
#include <string>

namespace {

constexpr int kCopy = 11001, kPaste = 11002, kCursorBack = 11004, kReset = 11005;
constexpr int kBreakShort = 11006, kBreakLong = 11007, kInterrupt = 11008;
constexpr int kDumpNumbered = 11010, kClear = 11011, kClearHistory = 11012, kDumpSave = 11013;
constexpr int kTypeAddress = 11015, kFtpAddress = 11016, kKeyboardMark = 11017;
constexpr int kBreakShortMs = 250, kBreakLongMs = 1500;
constexpr int kClipboardFailed = 3165;
constexpr int kCentred = -100;
constexpr int kNoSelectionStart = -1, kNoSelectionEnd = -2;
constexpr BYTE kCr = 13, kLf = 10;
constexpr BYTE kBoxFirst = 176, kBoxLast = 218;

// One cell as the clipboard shows it.
BYTE cell_text(const CommandBlocks &b, BYTE c, DWORD attr)
{
    if (c == 0)
        return ' ';
    int graphic = (attr & ATTR_LINEDRAW) != 0;
    if (b.block->oemToDec && c >= kBoxFirst && c <= kBoxLast) {
        const BYTE dec = OEMTODEC(c);
        if (dec) {
            c = dec;
            graphic = 1;
        }
    }
    if (graphic)
        c = (BYTE)TRANSLATEGRAPHIC(attr, c, (WORD)(b.block->gc ? b.block->gc : LINEDRAW_ASCII));
    if (b.emu && b.emu->mapping_on && b.emu->mapping_loaded)
        c = b.emu->receive_map[c];
    return c ? c : ' ';
}

// The selected cells of one row as a line, when it has any. Cells the host
// never wrote are not marked by the selection; between marked cells they
// are blanks, or indented text would lose its indentation.
void add_row(const CommandBlocks &b, const BYTE *chars, const DWORD *attrs, std::string &text)
{
    int first = -1, last = -1;
    for (int col = 0; col < SCREEN_STRIDE; col++) {
        if (attrs[col] & ATTR_SELECTED) {
            if (first < 0)
                first = col;
            last = col;
        }
    }
    if (first < 0)
        return;
    std::string line;
    for (int col = first; col <= last; col++)
        line.push_back(attrs[col] & ATTR_SELECTED ? (char)cell_text(b, chars[col], attrs[col]) : ' ');
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    text += line;
    text += "\r\n";
}

// History lines above the view first, then the rows on the screen.
std::string selection_text(const CommandBlocks &b)
{
    std::string text;
    if (b.emu) {
        const int above = b.tty->history_top < b.emu->history_count ? b.tty->history_top : b.emu->history_count;
        for (int i = 0; i < above; i++) {
            const HistoryLine *line = GETSCREENLINEFROMY(b.emu, i);
            if (line)
                add_row(b, line->chars, line->attrs, text);
        }
    }
    for (int row = 0; row < b.tty->rows && row < SCREEN_MAX_ROWS; row++)
        add_row(b, b.tty->chars + SCREEN_INDEX(row, 0), b.tty->attrs + SCREEN_INDEX(row, 0), text);
    if (text.size() >= 2)
        text.resize(text.size() - 2);
    return text;
}

int put_on_clipboard(HWND window, const std::string &text)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, (DWORD)text.size() + 1);
    if (!memory)
        return 0;
    char *p = static_cast<char *>(GlobalLock(memory));
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    if (!OpenClipboard(window)) {
        GlobalFree(memory);
        shell_message(window, kClipboardFailed, nullptr, MB_ICONSTOP);
        return 0;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_TEXT, memory))
        GlobalFree(memory);
    CloseClipboard();
    return 1;
}

void end_marking(HWND window, const CommandBlocks &b)
{
    if (!b.block->keyboardMarking)
        return;
    if (b.emu)
        MOVECURSOR(b.emu, b.tty, b.block->markSavedRow, b.block->markSavedCol);
    b.block->keyboardMarking = 0;
    if (b.block->cursorSelectMode == 2)
        ShowCaret(window);
    b.block->cursorSelectMode = 0;
}

void keyboard_mark(HWND window, const CommandBlocks &b)
{
    if (!b.emu)
        return;
    b.block->markSavedRow = b.emu->cursor_row;
    b.block->markSavedCol = b.emu->cursor_col;
    EDIT_CLEARSELECTION(window, b.tty);
    MOVECURSOR(b.emu, b.tty, 0, 0);
    b.block->keyboardMarking = 1;
    b.block->cursorSelectMode = 1;
}

// Screen, modes, scrolling region and cursor as the emulation starts them;
// the window is centred the next time it is placed.
void reset_terminal(HWND window, const CommandBlocks &b)
{
    if (b.emu) {
        SETEMULATORMODE(b.emu, b.emu->emulation_type);
        b.emu->top_margin = 0;
        b.emu->bottom_margin = b.emu->screen_rows;
        b.emu->origin_mode = 0;
        ERASEENTIRESCREEN(b.emu, b.tty);
        MOVECURSOR(b.emu, b.tty, 0, 0);
        SETSCROLLLIMITS(b.emu, b.tty);
    }
    CLEARTHESCREEN(b.tty);
    // Only the place is forgotten; the saved size stays.
    b.block->posX = kCentred;
    b.block->posY = kCentred;
    const char *file = b.block->connectionFile[0] ? b.block->connectionFile : b.block->settingsFile;
    settings_write_number(b.block, b.block->currentEntry, "PosX", kCentred, file);
    settings_write_number(b.block, b.block->currentEntry, "PosY", kCentred, file);
    RECT r;
    if (GetWindowRect(window, &r)) {
        const int w = r.right - r.left, h = r.bottom - r.top;
        SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2,
                     0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    InvalidateRect(window, nullptr, TRUE);
}

void clear_history(HWND window, const CommandBlocks &b)
{
    if (!b.emu)
        return;
    shell_view_live(window);
    while (b.emu->history_count > b.emu->cursor_row && b.emu->history_count > 0) {
        DELETETOPLINE(b.emu);
        if (b.tty->history_top > 0)
            b.tty->history_top--;
    }
    shell_update_scroll_bars(window);
}

int line_break(HWND window, const CommandBlocks &b, int command)
{
    if (b.tty->connection_kind == CONNECTION_NETWORK)
        return net_command(window, command, 0);
    if (command != kInterrupt)
        serial_break(window, command == kBreakShort ? kBreakShortMs : kBreakLongMs);
    return 1;
}

} // namespace

int commands_copy(HWND window)
{
    CommandBlocks b;
    if (!commands_blocks(window, &b))
        return 0;
    const std::string text = selection_text(b);
    if (!text.empty() && put_on_clipboard(window, text)) {
        EDIT_CLEARSELECTION(window, b.tty);
        b.block->selectionStart = kNoSelectionStart;
        b.block->selectionEnd = kNoSelectionEnd;
    }
    end_marking(window, b);
    return 1;
}

int commands_paste(HWND window)
{
    CommandBlocks b;
    // As typed: nothing goes out while no connection is open.
    if (!commands_blocks(window, &b) || !b.tty->online || !IsClipboardFormatAvailable(CF_TEXT))
        return 0;
    if (!OpenClipboard(window)) {
        shell_message(window, kClipboardFailed, nullptr, MB_ICONSTOP);
        return 0;
    }
    // Sending may run messages; the text is taken out of the clipboard first.
    std::string text;
    HANDLE data = GetClipboardData(CF_TEXT);
    if (const char *p = data ? static_cast<const char *>(GlobalLock(data)) : nullptr) {
        text = p;
        GlobalUnlock(data);
    }
    CloseClipboard();
    shell_view_live(window);
    for (unsigned char c : text) {
        if ((c == kLf && b.block->newLine == 0) || (c == kCr && b.block->newLine == 2))
            continue;
        // The blocks are looked up again: a send may have ended the connection.
        if (!commands_blocks(window, &b))
            break;
        if (b.emu && b.emu->mapping_on && b.emu->mapping_loaded)
            c = b.emu->receive_map[c];
        sendCharToHost(window, c);
    }
    return 1;
}

int commands_edit(HWND window, int command, LPARAM lParam)
{
    CommandBlocks b;
    if (!commands_blocks(window, &b))
        return 0;
    switch (command) {
    case kCopy:
        return commands_copy(window);
    case kPaste:
        commands_paste(window);
        return 1;
    case kCursorBack:
        if (b.tty->online) {
            b.tty->cursor_on = 1;
            TOGGLECURSOR(b.tty, 1);
            shell_view_live(window);
        }
        return 1;
    case kReset:
        reset_terminal(window, b);
        return 1;
    case kBreakShort:
    case kBreakLong:
    case kInterrupt:
        return line_break(window, b, command);
    case kDumpNumbered:
    case kDumpSave:
        return capture_command(window, command, lParam);
    case kClear:
        CLEARTHESCREEN(b.tty);
        if (b.tty->online && b.emu)
            ERASEENTIRESCREEN(b.emu, b.tty);
        return 1;
    case kClearHistory:
        clear_history(window, b);
        return 1;
    case kTypeAddress:
    case kFtpAddress:
        return net_command(window, command, lParam);
    case kKeyboardMark:
        keyboard_mark(window, b);
        return 1;
    default:
        return 0;
    }
}
