// The right-click menu (17000-17029): the word under the click, and the
// Edit, print and font commands again.
#include "commands_parts.h"

#include "capture/capture.h"
#include "desktop/programs.h"
#include "keyboard/keys.h"
#include "net/tools.h"
#include "script/script.h"
#include "qrxvideo.h"

#include <algorithm>
#include <string>

namespace {

// Acts on the commands of the right-click menu. For the word commands, the click point kept in the
// settings block is turned into a row and column, and the word is cut out of the screen characters
// there; it is then typed to the host or given to a script. The other entries are translated into
// the numbers the Edit, print, font and network handlers know, so the menu does the same work as
// those commands. The point must be stored before a word command arrives.
constexpr int kTypeWord = 17001, kTypeWordLine = 17002, kBoardScript = 17003;
constexpr int kScriptRunning = 3302, kScriptFailed = 3301;
constexpr int kCopy = 17006, kPaste = 17007, kCopyPaste = 17008, kClear = 17009;
constexpr int kPrintFirst = 17010, kPrintLast = 17013, kClipboardViewer = 17014;
constexpr int kCursorBack = 17016, kClearHistory = 17017, kDumpSave = 17018;
constexpr int kTypeAddress = 17020, kFtpAddress = 17021;
constexpr int kPresetFirst = 17023, kPresetLast = 17025, kChooseFirst = 17027, kChooseLast = 17029;
constexpr int kEditClear = 11011, kEditCursorBack = 11004, kEditClearHistory = 11012, kEditDumpSave = 11013;
constexpr int kNetTypeAddress = 11015, kNetFtpAddress = 11016;
constexpr char kClipboardProgram[] = "clipbrd";
constexpr BYTE kLf = 10;

// The screen row under the last right-click, NUL as blank, and its column.
int clicked_row(const CommandBlocks &b, std::string *line, int *column)
{
    const TtyInfo *tty = b.tty;
    // Before the terminal has a font and a size these are 0, and the divisions below would fail.
    if (tty->cell_height <= 0 || tty->cell_width <= 0 || tty->rows <= 0)
        return 0;
    // LOWORD and HIWORD are unsigned; the cast brings back negative positions, so 0xFFFF is -1 and
    // not 65535.
    const int x = (SHORT)LOWORD(b.block->rightClickPoint);
    const int y = (SHORT)HIWORD(b.block->rightClickPoint);
    // The bars lie above the text and are taken off first. With bars of 30 and 20 pixels and cells
    // 16 high, y = 100 gives (100 - 50) / 16 = row 3. A click on the bars counts as row 0, one
    // below the text as the last row.
    int row = (y - tty->tool_bar_height - tty->button_bar_height) / tty->cell_height;
    row = row < 0 ? 0 : row >= tty->rows ? tty->rows - 1 : row;
    *column = x / (tty->cell_width * std::max(1, CELLSPAN(tty, row)));
    const BYTE *chars = tty->chars + SCREEN_INDEX(row, 0);
    line->clear();
    for (int c = 0; c < tty->cols && c < SCREEN_STRIDE; c++)
        line->push_back(chars[c] ? (char)chars[c] : ' ');
    // With the trailing blanks gone, a click to the right of the text lies beyond the end of the
    // line, which clicked_word takes as no word.
    while (!line->empty() && line->back() == ' ')
        line->pop_back();
    return 1;
}

// The longest run of non-blanks holding the clicked column; empty on a blank.
std::string clicked_word(const CommandBlocks &b)
{
    std::string line;
    int column = 0;
    if (!clicked_row(b, &line, &column))
        return "";
    // The column is not clamped by clicked_row, so both ends are tested here before it is used as
    // an index.
    if (line.empty() || column < 0 || column >= (int)line.size() || line[(size_t)column] == ' ')
        return "";
    // In "ls foo.txt -l" with column 5 clicked, the blank before is at 2 and the one after at 10,
    // so 7 characters from 3 are taken: foo.txt. With no blank on a side, the word runs to that
    // end of the line.
    size_t first = line.rfind(' ', (size_t)column);
    first = first == std::string::npos ? 0 : first + 1;
    size_t end = line.find(' ', (size_t)column);
    if (end == std::string::npos)
        end = line.size();
    return line.substr(first, end - first);
}

void type_word(HWND window, int addLineFeed)
{
    CommandBlocks b;
    if (!commands_blocks(window, &b))
        return;
    const std::string word = clicked_word(b);
    // A click on a blank sends nothing, not even the line feed.
    if (word.empty())
        return;
    // Taken as unsigned so that characters above 127 do not reach sendCharToHost as negative
    // numbers.
    for (unsigned char c : word)
        sendCharToHost(window, c);
    if (addLineFeed)
        sendCharToHost(window, kLf);
}

// A serial entry's board script, given the clicked word as its target.
void board_script(HWND window)
{
    CommandBlocks b;
    if (!commands_blocks(window, &b) || b.block->network != CONNECTION_SERIAL || !b.block->bbScript[0])
        return;
    const std::string word = clicked_word(b);
    // A word that is too long is refused whole, since a shortened one would be a different target.
    // An empty word is let through, so the script also runs after a click on a blank.
    if (word.size() >= SCRIPT_DIAL_TARGET)
        return;
    prepareScript(b.tty, SCRIPT_SERIAL);
    showStatusText(window, kScriptRunning);
    const int result = runScript(b.tty, b.block->bbScript, word.c_str());
    showStatusText(window, result < 0 ? kScriptFailed : STR_STATUS_CLEAR);
}

} // namespace

int commands_mouse(HWND window, int command, LPARAM lParam)
{
    if (command >= kPrintFirst && command <= kPrintLast)
        return capture_command(window, command, lParam);
    if (command >= kPresetFirst && command <= kPresetLast) {
        // The offset within the range is the preset: 17024 uses preset 1, and 17028 below lets the
        // user choose preset 1.
        commands_font_preset(window, command - kPresetFirst, 0);
        return 1;
    }
    if (command >= kChooseFirst && command <= kChooseLast) {
        commands_font_preset(window, command - kChooseFirst, 1);
        return 1;
    }
    switch (command) {
    case kTypeWord:
    case kTypeWordLine:
        type_word(window, command == kTypeWordLine);
        return 1;
    case kBoardScript:
        board_script(window);
        return 1;
    case kCopy:
        commands_copy(window);
        return 1;
    case kPaste:
        commands_paste(window);
        return 1;
    case kCopyPaste:
        // The copy must come first, so that the paste sends the text just selected and not the
        // older clipboard contents.
        commands_copy(window);
        commands_paste(window);
        return 1;
    case kClear:
        // This and the entries like it return the other handler's result, so a command refused
        // there counts as not handled here too.
        return commands_edit(window, kEditClear, lParam);
    case kClipboardViewer:
        programs_run_line(window, kClipboardProgram, SW_SHOWNORMAL, nullptr);
        return 1;
    case kCursorBack:
        return commands_edit(window, kEditCursorBack, lParam);
    case kClearHistory:
        return commands_edit(window, kEditClearHistory, lParam);
    case kDumpSave:
        return commands_edit(window, kEditDumpSave, lParam);
    case kTypeAddress:
        return net_command(window, kNetTypeAddress, lParam);
    case kFtpAddress:
        return net_command(window, kNetFtpAddress, lParam);
    default:
        return 0;
    }
}
