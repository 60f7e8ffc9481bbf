// The dispatcher and its handlers: unknown numbers, the disabled state, the
// emulator's requests, the host's commands, copy and paste.
#include "commands_fixture.h"

#include "shell/commands_parts.h"

using cmdtest::CommandsTest;
using cmdtest::sink;

namespace {

// Takes at most one message of this number off the queue, so a later call reports only what is
// still waiting or was posted since. wParam is written only when a message was found.
int posted(HWND window, UINT message, WPARAM *wParam = nullptr)
{
    MSG msg;
    if (!PeekMessage(&msg, window, message, message, PM_REMOVE))
        return 0;
    if (wParam)
        *wParam = msg.wParam;
    return 1;
}

} // namespace

TEST_F(CommandsTest, UnknownNumbersGoToTheDefaultHandling)
{
    // A result of 0 is what makes the window procedure pass the command on to DefWindowProc. 65535
    // is the largest number LOWORD(wParam) can deliver.
    const int unknown[] = {0, 1, 899, 919, 950, 10004, 10016, 11003, 11009, 12008, 15005, 15550, 16001, 17005, 17030,
                           65535};
    for (int command : unknown)
        EXPECT_EQ(shell_dispatch(window, command, 0), 0) << command;
    // The counterpart: a known number gives 1, so the zeros above do not come from a dispatcher
    // that refuses everything.
    EXPECT_EQ(shell_dispatch(window, CMD_CLEAR_STATUS, 0), 1);
}

TEST_F(CommandsTest, CloseIsPostedAndDisabledCommandsDoNothing)
{
    block->commandsDisabled = 1;
    // The test window's class uses the fixture's own procedure, which goes straight to the
    // dispatcher. The program's procedure is therefore called by hand.
    CallWindowProc(PLOVANPROC, window, WM_COMMAND, CMD_CLOSE, 0);
    EXPECT_FALSE(posted(window, WM_CLOSE));
    block->commandsDisabled = 0;
    CallWindowProc(PLOVANPROC, window, WM_COMMAND, CMD_CLOSE, 0);
    EXPECT_TRUE(posted(window, WM_CLOSE));
}

TEST_F(CommandsTest, EmulatorRepliesAreSentOnlyFromTheEmulatorsBuffer)
{
    output("\x1b[5n"); // device status report: the emulator answers through 921
    // The reply is there without pumping messages: the emulator's notification reaches the
    // dispatcher and the recorder before output() returns.
    EXPECT_EQ(sink().network, "\x1b[0n");
    sink().network.clear();
    static const char elsewhere[] = "not the emulator's";
    // The result is still 1: the command counts as handled even though its text is refused.
    EXPECT_EQ(shell_dispatch(window, 921, (LPARAM)elsewhere), 1);
    // 0x1234 is not a readable address, so the handler has to judge the pointer itself; reading
    // the text behind it would crash the test.
    EXPECT_EQ(shell_dispatch(window, 921, (LPARAM)0x1234), 1);
    EXPECT_TRUE(sink().network.empty());
}

TEST_F(CommandsTest, HostProgramRequestsNeedApe)
{
    TempDir dir;
    const std::string marker = dir.file("ran");
    const std::string text = "touch " + marker;
    // The text is copied without a terminating NUL; osc_len alone tells the handler where it ends.
    std::memcpy(emu->osc_text, text.data(), text.size());
    emu->osc_len = (SHORT)text.size();
    block->ape = 0;
    for (int code : {1, 9}) {
        sink().boxes.clear();
        EXPECT_EQ(shell_dispatch(window, 932, code), 1);
        ASSERT_EQ(sink().boxes.size(), 1u) << code;
        char expected[256];
        LoadString(english::library(), 3159, expected, sizeof expected);
        EXPECT_EQ(sink().boxes[0], expected);
    }
    // Gives anything that was merely posted its turn before the marker is looked for, so a late
    // start would be noticed too.
    cmdtest::pump();
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
    // Allowed, code 9 runs it and waits for it.
    block->ape = 1;
    sink().boxes.clear();
    EXPECT_EQ(shell_dispatch(window, 932, 9), 1);
    EXPECT_TRUE(sink().boxes.empty());
    // Checked at once and not with eventually(): the dispatcher returns only after the program has
    // ended, so the file must exist by now.
    EXPECT_EQ(access(marker.c_str(), F_OK), 0);
}

TEST_F(CommandsTest, HostDirectoriesAndTitle)
{
    block->ape = 1;
    const std::string folder = "/tmp/downloads";
    std::memcpy(emu->osc_text, folder.data(), folder.size());
    emu->osc_len = (SHORT)folder.size();
    // Code 6 takes the text the emulator has stored as the download folder. The expected string
    // also shows that the handler terminates it according to osc_len.
    shell_dispatch(window, 932, 6);
    EXPECT_STREQ(block->download, "/tmp/downloads");
    output("\x1b]2;Remote title\x07");
    char title[64] = "";
    GetWindowText(window, title, sizeof title);
    EXPECT_STREQ(title, "Remote title");
}

TEST_F(CommandsTest, KeypadNotificationsSetTheKeypadModeAndNumLock)
{
    // With this switch on, application keypad mode (ESC =) turns Num Lock off and numeric mode
    // (ESC >) turns it on. Bit 0 of GetKeyState is the toggle state, not whether the key is held
    // down.
    block->numLockFollowsKeypad = 1;
    output("\x1b=");
    EXPECT_EQ(block->keypadApplication, 1);
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 0);
    output("\x1b>");
    EXPECT_EQ(block->keypadApplication, 0);
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 1);
    // The user's KEYPAD setting leaves the light alone.
    block->keypad = 1;
    output("\x1b=");
    // Still on from the ESC > above; without the keypad setting this ESC = would have switched it
    // off.
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 1);
}

TEST_F(CommandsTest, MenuSwitchesFollowTheirSettings)
{
    block->mainMenu = CreateMenu();
    AppendMenu(block->mainMenu, MF_STRING, 12304, "switch");
    // One command has to change three places together: the setting in the block, the emulator's
    // copy of it and the check mark in the menu. The second dispatch takes them back.
    shell_dispatch(window, 12304, 0);
    EXPECT_EQ(block->ansiToOem, 1);
    EXPECT_EQ(emu->ansi_to_oem, 1);
    EXPECT_TRUE(GetMenuState(block->mainMenu, 12304, MF_BYCOMMAND) & MF_CHECKED);
    shell_dispatch(window, 12304, 0);
    EXPECT_EQ(emu->ansi_to_oem, 0);
    EXPECT_FALSE(GetMenuState(block->mainMenu, 12304, MF_BYCOMMAND) & MF_CHECKED);
    // The test made this menu, so it destroys it and clears the handle before TearDown frees the
    // block.
    DestroyMenu(block->mainMenu);
    block->mainMenu = nullptr;
}

TEST_F(CommandsTest, ClearHistoryKeepsNoMoreLinesThanTheCursorRow)
{
    // On 24 rows the first 23 line feeds only move the cursor down; the other 37 scroll a line
    // into the history, enough for the check for more than 30.
    for (int i = 0; i < 60; i++)
        output("line\r\n");
    ASSERT_GT(emu->history_count, 30);
    shell_dispatch(window, 11012, 0);
    EXPECT_LE(emu->history_count, emu->cursor_row);
}

// ---- Paste -----------------------------------------------------------------

struct PasteCase {
    // What a line end on the clipboard becomes when sent: 0 gives CR, 1 gives CR LF, 2 gives LF.
    int newLine;
    const char *sent;
};

class Paste : public CommandsTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(Paste, LineEndsFollowNewline)
{
    block->newLine = GetParam().newLine;
    set_clipboard("one\r\ntwo\r\n");
    EXPECT_EQ(shell_dispatch(window, CMD_PASTE, 0), 1);
    EXPECT_EQ(sink().network, GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Newline, Paste,
                         ::testing::Values(PasteCase{0, "one\rtwo\r"}, PasteCase{1, "one\r\ntwo\r\n"},
                                           PasteCase{2, "one\ntwo\n"}));

TEST_F(CommandsTest, PasteIntoLocalNetShowsTheLines)
{
    // The connection stays online and of the network kind as SetUp left it, so the entry's name
    // alone sends the text to the terminal.
    std::strcpy(block->currentEntry, "LocalNet");
    set_clipboard("ab\r\ncd");
    shell_dispatch(window, CMD_PASTE, 0);
    EXPECT_EQ(sink().terminal, "ab\r\ncd");
    EXPECT_TRUE(sink().network.empty());
}

// ---- Copy ------------------------------------------------------------------

namespace {

// Marks cells as a mouse selection would, without the mouse. The bit is ORed in so that the cells
// keep their other attributes; row and columns have to lie on the screen.
void select_cells(TtyInfo *tty, int row, int first, int count)
{
    for (int c = first; c < first + count; c++)
        tty->attrs[SCREEN_INDEX(row, c)] |= ATTR_SELECTED;
}

} // namespace

TEST_F(CommandsTest, CopyTakesTheSelectedCellsLineByLine)
{
    output("hello world\r\nline two   \r\n\r\nlast");
    select_cells(tty, 0, 6, 5);  // "world"
    // The row holds 8 characters and 3 blanks, all 11 marked; the copy drops the blanks at the
    // end.
    select_cells(tty, 1, 0, 11); // "line two" and its blanks
    // A single marked cell is enough to make the row part of the selection, and it comes out as an
    // empty line.
    select_cells(tty, 2, 0, 1);  // the empty row inside the selection
    select_cells(tty, 3, 0, 4);
    ASSERT_EQ(shell_dispatch(window, CMD_COPY, 0), 1);
    // Line ends stand only between the rows: the last one gets none, so pasting it does not send a
    // Return.
    EXPECT_EQ(clipboard_text(), "world\r\nline two\r\n\r\nlast");
    // The highlight is gone afterwards.
    for (int row = 0; row < 4; row++)
        EXPECT_FALSE(tty->attrs[SCREEN_INDEX(row, 0)] & ATTR_SELECTED) << row;
    // And pasting it back sends what was copied.
    block->newLine = 1;
    // newLine 1 keeps CR LF as it is; with another setting the sent text would differ from the
    // copied one.
    shell_dispatch(window, CMD_PASTE, 0);
    EXPECT_EQ(sink().network, "world\r\nline two\r\n\r\nlast");
}

TEST_F(CommandsTest, CopyGivesUnwrittenCellsInsideTheSelectionAsBlanks)
{
    // "  cd" where the host moved the cursor instead of writing blanks: the
    // selection marks only column 0 and the written cells.
    output("ab\x1b[2;3Hcd");
    select_cells(tty, 0, 0, 2);
    select_cells(tty, 1, 0, 1);
    // The cursor sequence counts from 1, so "cd" stands in columns 2 and 3 of row 1. Column 1
    // stays unmarked and must still come out as a blank.
    select_cells(tty, 1, 2, 2);
    ASSERT_EQ(shell_dispatch(window, CMD_COPY, 0), 1);
    EXPECT_EQ(clipboard_text(), "ab\r\n  cd");
}

TEST_F(CommandsTest, CopyTakesHistoryLinesFirst)
{
    output("old line\r\n");
    // With the one above these make 31 line feeds: 23 reach the bottom row and 8 scroll, so "old
    // line" is now the oldest line of the history.
    for (int i = 0; i < 30; i++)
        output("\r\n");
    output("new");
    ASSERT_GT(emu->history_count, 0);
    HistoryLine *oldest = GETSCREENLINEFROMY(emu, 0);
    ASSERT_NE(oldest, nullptr);
    // A line in the history carries its own attributes, so it is marked there and not through the
    // screen's array.
    for (int c = 0; c < 3; c++)
        oldest->attrs[c] |= ATTR_SELECTED;
    select_cells(tty, emu->cursor_row, 0, 3);
    shell_dispatch(window, CMD_COPY, 0);
    EXPECT_EQ(clipboard_text(), "old\r\nnew");
}

// A copy with nothing marked must not empty the clipboard first, or the user would lose what was
// on it.
TEST_F(CommandsTest, CopyWithoutSelectionLeavesTheClipboard)
{
    set_clipboard("kept");
    output("text");
    shell_dispatch(window, CMD_COPY, 0);
    EXPECT_EQ(clipboard_text(), "kept");
}

TEST_F(CommandsTest, KeyboardMarkingEndsWithCopy)
{
    output("abc\r\ndef");
    // Marking moves the cursor to the top left corner, so the place is kept here to check that the
    // copy puts it back: row 1, column 3.
    const int row = emu->cursor_row, col = emu->cursor_col;
    shell_dispatch(window, CMD_KEYBOARD_MARK, 0);
    EXPECT_EQ(emu->cursor_row, 0);
    EXPECT_EQ(emu->cursor_col, 0);
    cmdtest::set_modifiers(0, 1, 0);
    // Shift with the right arrow marks one cell at a time; two presses take "ab". The extended
    // flag tells the arrow key from the 6 of the keypad.
    key(VK_RIGHT, 1, 77, 1);
    key(VK_RIGHT, 1, 77, 1);
    cmdtest::set_modifiers(0, 0, 0);
    EXPECT_TRUE(sink().network.empty()) << "marking keys go to the selection";
    shell_dispatch(window, CMD_COPY, 0);
    EXPECT_EQ(clipboard_text(), "ab");
    EXPECT_EQ(emu->cursor_row, row);
    EXPECT_EQ(emu->cursor_col, col);
    EXPECT_EQ(block->keyboardMarking, 0);
}

TEST_F(CommandsTest, PositionIsSavedAndResetCentresOnlyThePlace)
{
    TempDir dir;
    std::strcpy(block->settingsFile, dir.file("plovan.ini").c_str());
    // The section has the name SetUp put into currentEntry; the position is written there, next to
    // the network key.
    write_file(block->settingsFile, "[Test Host]\nnetwork=2\n");
    MoveWindow(window, 40, 50, 600, 400, FALSE);
    shell_dispatch(window, 15004, 0);
    const char *file = block->settingsFile;
    EXPECT_EQ(GetPrivateProfileInt("Test Host", "PosX", 0, file), 40);
    EXPECT_EQ(GetPrivateProfileInt("Test Host", "PosY", 0, file), 50);
    EXPECT_EQ(GetPrivateProfileInt("Test Host", "PosdX", 0, file), 600);
    EXPECT_EQ(GetPrivateProfileInt("Test Host", "PosdY", 0, file), 400);
    output("text");
    shell_dispatch(window, 11005, 0);
    // Both places become -100 while the saved width stays. The command also clears the screen,
    // which is why text was put there first.
    EXPECT_EQ(GetPrivateProfileInt("Test Host", "PosX", 0, file), -100);
    EXPECT_EQ(GetPrivateProfileInt("Test Host", "PosY", 0, file), -100);
    EXPECT_EQ(GetPrivateProfileInt("Test Host", "PosdX", 0, file), 600);
    EXPECT_NE(tty->chars[0], 't') << "the screen is cleared";
    EXPECT_EQ(emu->cursor_col, 0);
}

TEST_F(CommandsTest, TypesTheWordUnderTheRightClick)
{
    // The cell size turns the click into a cell: column 9 gives x = 75 and y = 21, which is column
    // 9 of row 1 with cells of 8 by 16.
    tty->cell_width = 8;
    tty->cell_height = 16;
    output("\r\nsay  hello-world now");
    // The line starts in column 0; "hello-world" fills columns 5 to 15 and "now" 17 to 19. Columns
    // 3 and 16 are blanks and 30 lies behind the text, so nothing is sent. Command 17002 adds a
    // line feed to the word.
    const struct {
        int column, command;
        const char *typed;
    } cases[] = {
        {0, 17001, "say"}, {2, 17001, "say"}, {3, 17001, ""}, {9, 17001, "hello-world"},
        {18, 17002, "now\n"}, {16, 17001, ""}, {30, 17001, ""},
    };
    for (const auto &c : cases) {
        sink().network.clear();
        block->rightClickPoint = MAKELONG(c.column * 8 + 3, 16 + 5);
        EXPECT_EQ(shell_dispatch(window, c.command, 0), 1);
        EXPECT_EQ(sink().network, c.typed) << c.column;
    }
}

TEST_F(CommandsTest, PasteWaitsForAConnection)
{
    set_clipboard("text");
    tty->online = 0;
    shell_dispatch(window, CMD_PASTE, 0);
    EXPECT_TRUE(sink().network.empty());
}

TEST_F(CommandsTest, ScriptCommandStopsARunningScript)
{
    // The file does not exist, so an attempt to start it would fail visibly. While a script is
    // active the command must only stop it.
    std::strcpy(block->pendingScript, "/nonexistent/script.scr");
    tty->script_active = 1;
    EXPECT_EQ(shell_dispatch(window, 3026, 0), 1);
    EXPECT_EQ(tty->script_active, 0);
    EXPECT_TRUE(sink().boxes.empty()) << "nothing was started";
}

TEST_F(CommandsTest, LocatorRequestIsAnswered)
{
    tty->cell_width = 8;
    tty->cell_height = 16;
    output("\x1b['|"); // locator off: event 0
    // rfind from position 0 tests the beginning only; the rest of the reply holds a position that
    // depends on where the mouse is.
    EXPECT_EQ(sink().network.rfind("\x1b[0;0;", 0), 0u) << sink().network;
    sink().network.clear();
    // The locator is switched on first, so the same request is now answered with event 1 instead
    // of 0.
    output("\x1b[1'z\x1b['|");
    EXPECT_EQ(sink().network.rfind("\x1b[1;0;", 0), 0u) << sink().network;
    EXPECT_EQ(sink().network.substr(sink().network.size() - 2), "&w");
}

// This window's window long 0 is still zero, as in the time before the blocks are attached. Every
// handler reached here has to cope with that.
TEST_F(CommandsTest, AWindowWithoutBlocksCrashesNothing)
{
    HWND bare = CreateWindow("CommandsTestMain", "bare", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(bare, nullptr);
    for (int command = 300; command <= 17100; command++) {
        // These start copies of the program (here: of this test).
        if (command == 10000 || command == 15000 || command == 15001)
            continue;
        shell_dispatch(bare, command, 0);
        // The low byte runs through all key codes. Its lowest bit also chooses the kind of
        // message, so odd codes arrive as key presses and even ones as characters.
        keys_handle(bare, (WPARAM)(command & 0xFF), 0, command & 1);
    }
    DestroyWindow(bare);
    // Messages the commands posted are worked off here, after the window is gone, and must do no
    // harm either.
    cmdtest::pump();
}
