// The program's core: the six blocks, then the main window: start-up from
// a settings file, its messages, timers and view, and shut-down writing
// [TERM].
#include "shell_fixture.h"

#include "attr.h"
#include "bars/bars.h"
#include "qrxstat.h"
#include "qrxvideo.h"
#include "commands.h"
#include "directory/directory.h"
#include "directory/settings.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "script/script.h"

using shelltest::ShellWindowTest;
using shelltest::pump;
using shelltest::pump_for;
using shelltest::seen;

namespace {

// Copies of the program elsewhere on this desktop do not count here.
::testing::Environment *const runtime = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("shellcore"));

std::string window_title(HWND w)
{
    // A title longer than 255 characters would be cut.
    char text[256] = "";
    GetWindowText(w, text, sizeof text);
    return text;
}

std::string menu_text(HMENU menu, UINT id)
{
    // MF_BYCOMMAND finds the item by its id in the submenus too, so the callers need not know
    // where it stands.
    char text[128] = "";
    GetMenuString(menu, id, text, sizeof text, MF_BYCOMMAND);
    return text;
}

// The keys of a section in file order.
std::vector<std::string> keys_of(const std::string &file, const char *section)
{
    // A null key name asks for the names of all keys in the section. They come one after the
    // other, each closed by a zero, with one more zero after the last. The loop steps over each
    // name and its zero and stops at the empty one.
    std::vector<char> names(65536);
    GetPrivateProfileString(section, nullptr, "", names.data(), int(names.size()), file.c_str());
    std::vector<std::string> out;
    for (const char *p = names.data(); *p; p += std::strlen(p) + 1)
        out.push_back(p);
    return out;
}

// Compares without regard to case, as settings files do. A missing key gives -1, which the order
// check in ShutDownWritesTermInItsOrder turns into a failure.
int position(const std::vector<std::string> &keys, const std::string &key)
{
    for (size_t i = 0; i < keys.size(); ++i)
        if (strcasecmp(keys[i].c_str(), key.c_str()) == 0)
            return int(i);
    return -1;
}

} // namespace

TEST_F(ShellWindowTest, StartUpShowsTheEntryMenusAndStatusBar)
{
    // The checks below read what the fixture's settings file says, such as the title, the entry
    // name, the colours and the screen size, and the defaults of the keys it leaves out.
    start(shelltest::settings_text());
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(window_title(window), "Local Test");
    SettingsBlock *b = block();
    EXPECT_STREQ(b->currentEntry, "LocalNet");
    ASSERT_NE(b->languageLibrary, nullptr);
    ASSERT_EQ(GetMenu(window), b->mainMenu);
    ASSERT_NE(b->mousePopup, nullptr);
    EXPECT_NE(b->windowMenu, nullptr);
    // Not connected: Disconnect greyed; printer off checked; the
    // accelerator labels name their keys.
    EXPECT_TRUE(GetMenuState(b->mainMenu, CMD_DISCONNECT, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(b->mainMenu, CMD_PRINTER_OFF, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_NE(menu_text(b->mainMenu, CMD_COPY).find("Ctrl+Ins"), std::string::npos);
    // Positions count from 0: the first item of the second menu in the menu bar.
    EXPECT_EQ(GetMenuItemID(GetSubMenu(b->mainMenu, 1), 0), UINT(CMD_COPY));
    // The status bar and the pictures of the offline state.
    ASSERT_NE(b->statusBarWindow, nullptr);
    EXPECT_GT(tty()->status_bar_height, 0);
    EXPECT_NE(b->statusPictures[STATUS_PANE_PICTURE1], nullptr);
    EXPECT_NE(b->statusPictures[STATUS_PANE_PICTURE2], nullptr);
    EXPECT_NE(b->statusPictures[STATUS_PANE_LEDS], nullptr);
    // The screen and its fonts follow the entry.
    EXPECT_EQ(tty()->rows, 24);
    EXPECT_EQ(tty()->cols, 80);
    // The entry's bg=24,28,38 ends up in palette slot 14.
    EXPECT_EQ(tty()->palette[14], RGB(24, 28, 38));
    // The emulation's names: shown, and told to a telnet host.
    EXPECT_STREQ(tty()->emulator_state->term_name, "vt100");
    EXPECT_STRNE(tty()->emulator_state->emulation_name, "");
    EXPECT_NE(tty()->font_normal, nullptr);
    EXPECT_NE(tty()->font_linedraw, nullptr);
    // No selection: the start is -1 and the end, -2, lies before it.
    EXPECT_EQ(b->selectionStart, -1);
    EXPECT_EQ(b->selectionEnd, -2);
    // The settings have no ScreenReSize key, so this is the default; the tests of the values 0 and
    // 1 set it themselves.
    EXPECT_EQ(b->screenReSize, 2);
    EXPECT_NE(GetClassLong(window, GCW_HICON), 0);
}

TEST_F(ShellWindowTest, AcceleratorsOffGiveThePlainEditLabels)
{
    // The test's line stands before the fixture's Accelerators=1 and therefore counts. The labels
    // are compared whole, so a key name left behind them would fail.
    start(shelltest::settings_text("Accelerators=0"));
    EXPECT_EQ(menu_text(block()->mainMenu, CMD_COPY), "&Copy");
    EXPECT_EQ(menu_text(block()->mainMenu, CMD_PASTE), "&Paste");
}

TEST_F(ShellWindowTest, TooManyCopiesCloseByThemselves)
{
    // With a limit of 0 the first copy is already one too many. The window is still created, and
    // start() succeeds; it closes while messages are pumped.
    start(shelltest::settings_text("MAXINSTANCE=0"));
    HWND w = window;
    pump();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(shell_process()->shuttingDown, 1);
}

TEST_F(ShellWindowTest, ClockTexts)
{
    // now and start are in seconds and the remaining seconds are dropped: 9 * 3600 + 61 gives
    // 09:01, and 59 gives 00:00. Hours do not start again at 24. In the row with the wrapped
    // clock, start is 3600 before the wrap and now is 3600 after it, so the unsigned difference is
    // 7200, or 02:00.
    struct Case {
        int mode;
        DWORD now, start;
        // The time-of-day rows give their time here; the rows that count from the start use now
        // and start instead.
        int hour, minute;
        const char *text;
    } cases[] = {
        {CLOCK_TIME_OF_DAY, 0, 0, 9, 5, "09:05"},
        {CLOCK_TIME_OF_DAY, 0, 0, 23, 59, "23:59"},
        {CLOCK_SINCE_START, 1000, 1000, 0, 0, "00:00"},
        {CLOCK_SINCE_START, 1000 + 59, 1000, 0, 0, "00:00"},
        {CLOCK_SINCE_START, 1000 + 9 * 3600 + 61, 1000, 0, 0, "09:01"},
        {CLOCK_SINCE_START, 1000 + 12 * 3600 + 30 * 60, 1000, 0, 0, "12:30"},
        {CLOCK_SINCE_START, 100 * 3600, 0, 0, 0, "100:00"},
        // The 32-bit clock wrapped since the start.
        {CLOCK_SINCE_START, 0x00000E10u, 0xFFFFFFFFu - 3599u, 0, 0, "02:00"},
        {CLOCK_NONE, 5000, 0, 12, 0, ""},
    };
    for (const Case &c : cases) {
        char text[CLOCK_TEXT_SIZE];
        shell_clock_text(c.mode, c.now, c.start, c.hour, c.minute, text, sizeof text);
        EXPECT_STREQ(text, c.text) << "mode " << c.mode << " now " << c.now;
    }
}

TEST_F(ShellWindowTest, ClockSwitchesToItsLongPeriodAfterTheFirstTick)
{
    start(shelltest::settings_text());
    EXPECT_EQ(shell_process()->clockFirstTick, 1);
    // The handler is called directly. The first call must clear the flag that start-up set, so
    // later ticks find it at 0.
    shell_timer(window, TIMER_CLOCK);
    EXPECT_EQ(shell_process()->clockFirstTick, 0);
}

TEST_F(ShellWindowTest, NoActivityTimerDisconnects)
{
    // A limit of one second. The restart at about 0.6 s moves the end to 1.6 s, so nothing may
    // have fired at 1.2 s, and one disconnect must have come by 1.9 s.
    start(shelltest::settings_text("NOACTIVITYTIMER=1"));
    // Must come after start(), since it puts its own procedure in front of the existing window's.
    watch_commands();
    tty()->online = 1;
    shell_restart_no_activity(window);
    pump_for(600);
    // Activity restarts it: not fired yet at 1.2 s from the start.
    shell_restart_no_activity(window);
    pump_for(600);
    EXPECT_TRUE(std::find(seen().commands.begin(), seen().commands.end(), CMD_DISCONNECT) == seen().commands.end());
    pump_for(700);
    // Exactly one: a timer that went on firing or was set twice would show here.
    EXPECT_EQ(std::count(seen().commands.begin(), seen().commands.end(), CMD_DISCONNECT), 1);
}

TEST_F(ShellWindowTest, ClickPositionText)
{
    start(shelltest::settings_text());
    TtyInfo *t = tty();
    // The text begins below the tool bar and the button bar, so top is the y of the first row.
    const int w = t->cell_width, h = t->cell_height, top = t->tool_bar_height + t->button_bar_height;
    // The text is ESC }, then row, comma, column and a carriage return, both counted from 1. The
    // last case is in column index 79 and row index 23 and so gives 24,80: the row comes first
    // although x is passed first. The second case is the last pixel of the first cell and must
    // still give 1,1.
    struct Case {
        int x, y;
        const char *text;
    } cases[] = {
        {0, top, "\033}1,1\r"},
        {w - 1, top + h - 1, "\033}1,1\r"},
        {w, top + h, "\033}2,2\r"},
        {79 * w + 1, top + 23 * h + 1, "\033}24,80\r"},
    };
    for (const Case &c : cases) {
        char text[32];
        shell_click_text(t, c.x, c.y, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.x << "," << c.y;
    }
}

TEST_F(ShellWindowTest, LocatorReports)
{
    start(shelltest::settings_text());
    TtyInfo *t = tty();
    EmulatorState *e = t->emulator_state;
    const int w = t->cell_width, h = t->cell_height, top = t->tool_bar_height + t->button_bar_height;
    // The numbers of an answer are event, buttons, row and column. For x = 2 * w and y = top + h
    // that is row 2, column 3. In these rows, events 2 and 6 need bit 1 of events and events 3 and
    // 7 need bit 2. Event 1 is answered whatever the bits are, and is reported as 0 while the
    // locator is off.
    struct Case {
        int on, unit, events, c1_8bit;
        int event, buttons, x, y;
        // The last row's text is written as two literals because a hex escape takes all the hex
        // digits that follow: in one literal the 7 would become part of \x9b.
        const char *text;
    } cases[] = {
        // The answer to a request, also while the locator is off (event 0).
        {1, 0, 0, 0, 1, 0, 0, top, "\033[1;0;1;1&w"},
        {0, 0, 0, 0, 1, 0, 2 * w, top + h, "\033[0;0;2;3&w"},
        {0, 0, 3, 0, 2, 4, 0, top, ""},
        // Button events only when the host asked for them.
        {1, 0, 1, 0, 2, 4, 0, top, "\033[2;4;1;1&w"},
        {1, 0, 1, 0, 3, 0, 0, top, ""},
        {1, 0, 2, 0, 3, 0, 0, top, "\033[3;0;1;1&w"},
        {1, 0, 2, 0, 6, 1, 0, top, ""},
        // Pixels, counted from 1; the 8-bit introducer.
        {1, 1, 3, 0, 6, 1, 9, top + 4, "\033[6;1;5;10&w"},
        {1, 0, 3, 1, 7, 0, 0, top, "\x9b" "7;0;1;1&w"},
    };
    for (const Case &c : cases) {
        // The state a host would set by escape sequences is written straight into the emulator,
        // afresh for each row.
        e->locator_on = SHORT(c.on);
        e->locator_unit = SHORT(c.unit);
        e->locator_events = SHORT(c.events);
        e->c1_8bit = SHORT(c.c1_8bit);
        char text[32];
        shell_locator_text(t, c.event, c.buttons, c.x, c.y, text, sizeof text);
        EXPECT_STREQ(text, c.text) << "event " << c.event << " on " << c.on << " events " << c.events;
    }
    // The last row leaves the 8-bit mode on; it is switched off before the window closes.
    e->c1_8bit = 0;
}

TEST_F(ShellWindowTest, ShiftClickWithClickPositionModeStartsASelection)
{
    start(shelltest::settings_text("", "LMC=2"));
    output("hello world");
    SettingsBlock *b = block();
    // Set by hand, since without a connection attempt the left button selects nothing.
    b->selectionAllowed = 1;
    ASSERT_EQ(b->lmc, 2);
    // One pixel into the third cell, so the selection must start at column index 2.
    const int x = 2 * tty()->cell_width + 1, y = tty()->tool_bar_height + 1;
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(x, y));
    EXPECT_EQ(b->selectionStart, SCREEN_INDEX(0, 2));
    EXPECT_TRUE(tty()->attrs[SCREEN_INDEX(0, 2)] & ATTR_SELECTED);
    EXPECT_FALSE(b->selectionDragging);
}

TEST_F(ShellWindowTest, DraggingSelectsAndAClickInPlaceSelectsNothing)
{
    start(shelltest::settings_text());
    output("0123456789");
    SettingsBlock *b = block();
    // The extra pixel keeps the pointer inside a cell and off the border between two.
    const int cw = tty()->cell_width, top = tty()->tool_bar_height + 1;
    // Before a connection attempt the left button selects nothing.
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, top));
    EXPECT_FALSE(b->selectionDragging);
    b->selectionAllowed = 1;
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, top));
    EXPECT_TRUE(b->selectionDragging);
    SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5 * cw + 1, top));
    SendMessage(window, WM_LBUTTONUP, 0, MAKELPARAM(5 * cw + 1, top));
    EXPECT_FALSE(b->selectionDragging);
    // The drag runs from cell 0 into cell 5. The five cells before the pointer's must be marked
    // and cell 6 must not; the pointer's own cell is left unchecked.
    for (int c = 0; c < 5; ++c)
        EXPECT_TRUE(tty()->attrs[SCREEN_INDEX(0, c)] & ATTR_SELECTED) << c;
    EXPECT_FALSE(tty()->attrs[SCREEN_INDEX(0, 6)] & ATTR_SELECTED);

    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3 * cw + 1, top));
    SendMessage(window, WM_LBUTTONUP, 0, MAKELPARAM(3 * cw + 1, top));
    // Press and release in the same cell: the earlier selection must be gone too, so all ten cells
    // are looked at.
    for (int c = 0; c < 10; ++c)
        EXPECT_FALSE(tty()->attrs[SCREEN_INDEX(0, c)] & ATTR_SELECTED) << c;
    EXPECT_EQ(b->selectionStart, -1);
}

TEST_F(ShellWindowTest, DraggingOnADoubleWidthLineTakesTheCellsUnderThePointer)
{
    start(shelltest::settings_text());
    output("0123456789");
    // The display draws a line whose cells carry the double-width bit at
    // twice the width, whoever wrote them.
    tty()->attrs[SCREEN_INDEX(0, 0)] |= ATTR_DOUBLE_WIDTH;
    // Makes sure that the bit on the first cell is enough for the line to count as double width;
    // otherwise the test would check an ordinary line.
    ASSERT_EQ(CELLSPAN(tty(), 0), 2);
    SettingsBlock *b = block();
    b->selectionAllowed = 1;
    const int cw = tty()->cell_width, top = tty()->tool_bar_height + 1;
    // Screen column 7 is the second half of cell 3.
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, top));
    SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7 * cw + 1, top));
    SendMessage(window, WM_LBUTTONUP, 0, MAKELPARAM(7 * cw + 1, top));
    // Column 7 halved is cell 3, and the cell under the pointer is not taken, so cells 0 to 2 are
    // marked. Taking the screen column for the cell number would mark cells 3 to 5 as well.
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ((tty()->attrs[SCREEN_INDEX(0, c)] & ATTR_SELECTED) != 0, c < 3) << c;
}

TEST_F(ShellWindowTest, MouseActivateEatsTheClickOnlyWithoutTheFocus)
{
    start(shelltest::settings_text());
    block()->hasFocus = 0;
    // MA_ACTIVATEANDEAT activates the window and throws the click away, so a click that only
    // brings the window forward does not also act on the text.
    EXPECT_EQ(SendMessage(window, WM_MOUSEACTIVATE, WPARAM(window), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
              MA_ACTIVATEANDEAT);
    block()->hasFocus = 1;
    EXPECT_EQ(SendMessage(window, WM_MOUSEACTIVATE, WPARAM(window), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)), 0);
}

TEST_F(ShellWindowTest, ScrollingBackHoldsInputAndNewDataLosesNothing)
{
    start(shelltest::settings_text());
    TtyInfo *t = tty();
    t->online = 1;
    // A visible cursor to begin with, so that the change can be seen: -1 while the view is
    // scrolled back, and 1 again afterwards.
    t->cursor_on = 1;
    // 60 lines are more than the 24 rows of the screen, so the first ones move into the history.
    for (int i = 0; i < 60; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "line %d\r\n", i);
        output(line);
    }
    ASSERT_GT(t->history_top, 0);
    SendMessage(window, WM_VSCROLL, SB_PAGEUP, 0);
    // A page is one row less than the screen, 23 here, so one line of the old view stays visible.
    EXPECT_EQ(t->scrollback_offset, t->rows - 1);
    EXPECT_EQ(block()->inputHeld, 1);
    EXPECT_EQ(t->cursor_on, -1);
    EXPECT_NE(screen_row(t->rows - 2), "line 59");

    // Data arriving meanwhile goes to the live screen, all of it.
    output("after\r\n");
    // New output ends the scrolling back by itself: offset, hold and cursor all return.
    EXPECT_EQ(t->scrollback_offset, 0);
    EXPECT_EQ(block()->inputHeld, 0);
    EXPECT_EQ(t->cursor_on, 1);
    EXPECT_EQ(screen_row(t->rows - 3), "line 59");
    EXPECT_EQ(screen_row(t->rows - 2), "after");

    // Scrolled back and down again by hand: live, input resumed.
    SendMessage(window, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(t->scrollback_offset, 1);
    EXPECT_EQ(block()->inputHeld, 1);
    SendMessage(window, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(t->scrollback_offset, 0);
    EXPECT_EQ(block()->inputHeld, 0);
}

TEST_F(ShellWindowTest, ScrollingUpAtTheOldestLineDoesNothing)
{
    start(shelltest::settings_text());
    // One line does not fill the screen, so the history is empty. Input must not be held either,
    // because there is no way back down that would release it.
    output("only one line");
    SendMessage(window, WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(tty()->scrollback_offset, 0);
    EXPECT_EQ(block()->inputHeld, 0);
}

TEST_F(ShellWindowTest, FittingRowsAndColumnsToTheWindow)
{
    start(shelltest::settings_text("ScreenReSize=1"));
    TtyInfo *t = tty();
    SettingsBlock *b = block();
    ASSERT_EQ(b->screenReSize, 1);
    // The height that is not text; it has to be added to the rows to get the height of the client
    // area.
    const int bars = t->status_bar_height + t->tool_bar_height + t->button_bar_height;
    struct Case {
        int cols, rows; // the client area in cells
        int wantCols, wantRows;
    } cases[] = {
        {100, 30, 100, 30},
        {40, 10, 40, 10},
        {400, 200, 180, 64}, // held at the buffer's limits
    };
    for (const Case &c : cases) {
        // The size is written into the block and not made by moving the window, so sizes larger
        // than the desktop can be tried. The extra half cell and the extra pixel must be rounded
        // away and not give another column or row.
        b->clientWidth = c.cols * t->cell_width + t->cell_width / 2;
        b->clientHeight = c.rows * t->cell_height + bars + 1;
        shell_fit_screen(window);
        EXPECT_EQ(t->cols, c.wantCols) << c.cols;
        EXPECT_EQ(t->rows, c.wantRows) << c.rows;
        // The scrolling region has to follow the new number of rows; a margin left from the old
        // size would not match the screen.
        EXPECT_EQ(t->emulator_state->bottom_margin, c.wantRows);
    }
    // Written back into the entry.
    EXPECT_EQ(GetPrivateProfileInt("LocalNet", "MAXCOLS", 0, dir.file("plovan.ini").c_str()), 180);
    // The file has the values of the last case, after the limits were applied: 180 and 64, not 400
    // and 200.
    EXPECT_EQ(GetPrivateProfileInt("LocalNet", "MAXROWS", 0, dir.file("plovan.ini").c_str()), 64);
}

TEST_F(ShellWindowTest, FittingTheFontToTheWindow)
{
    start(shelltest::settings_text());
    TtyInfo *t = tty();
    SettingsBlock *b = block();
    // In this mode the number of rows and columns stays and the font changes, the opposite of the
    // test before.
    ASSERT_EQ(b->screenReSize, 2);
    const int bars = t->status_bar_height + t->tool_bar_height + t->button_bar_height;
    const int before = t->cell_height;
    b->clientWidth = 80 * t->cell_width * 2;
    b->clientHeight = 24 * t->cell_height * 2 + bars;
    shell_fit_screen(window);
    EXPECT_GT(t->cell_height, before);
    // The client area has room for a cell of twice the size, but no font need have exactly that
    // height. So the test asks for a larger cell that still fits.
    EXPECT_LE(t->cell_height * 24, b->clientHeight - bars);
    EXPECT_LE(t->cell_width * 80, b->clientWidth);
    EXPECT_EQ(t->rows, 24);
    EXPECT_EQ(t->cols, 80);
}

TEST_F(ShellWindowTest, TypingLineSendsItsTextOnReturn)
{
    start(shelltest::settings_text("", "TBI=1"));
    // A real connection this time, because the typed text has to come back on the screen.
    directory_connect(window);
    pump();
    ASSERT_TRUE(tty()->online);
    HWND field = GetDlgItem(block()->statusBarWindow, STATUS_INPUT_ID);
    ASSERT_NE(field, nullptr);
    SetWindowText(field, "typed line");
    // The message names the field by the low word of its handle, in the low word of lParam; wParam
    // has the character.
    SendMessage(window, WM_SHELL_KEYPAD_CHAR, '\r', MAKELPARAM(LOWORD(reinterpret_cast<UINT_PTR>(field)), 0));
    pump();
    // Starts with a character in it, so an empty string afterwards was really read from the field.
    char left[32] = "?";
    GetWindowText(field, left, sizeof left);
    EXPECT_STREQ(left, "");
    bool shown = false;
    // The row depends on what the session has printed before, so the whole screen is searched.
    for (int r = 0; r < tty()->rows; ++r)
        shown = shown || screen_row(r).find("typed line") != std::string::npos;
    EXPECT_TRUE(shown);
}

TEST_F(ShellWindowTest, ClosingWhileConnectedAsksFirst)
{
    start(shelltest::settings_text());
    tty()->online = 1;
    // Must be set up before WM_CLOSE: SendMessage does not return while the box is open, and the
    // timer that answers it fires in the box's own loop.
    shelltest::answer_next_box(IDNO);
    SendMessage(window, WM_CLOSE, 0, 0);
    pump();
    EXPECT_EQ(shelltest::box_answer().answered, 1);
    EXPECT_EQ(shelltest::box_answer().text, "A connection is still open. Do you want to end it and close Plovan?");
    EXPECT_TRUE(IsWindow(window));

    // Also resets the count, so the 1 below stands for the second box alone.
    shelltest::answer_next_box(IDYES);
    SendMessage(window, WM_CLOSE, 0, 0);
    pump();
    EXPECT_EQ(shelltest::box_answer().answered, 1);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ShellWindowTest, AnEntryThatForbidsClosingWhileConnectedRefuses)
{
    start(shelltest::settings_text("", "QUICK=2"));
    tty()->online = 1;
    // The box only informs here, so OK is the answer, and the window must still be there
    // afterwards.
    shelltest::answer_next_box(IDOK);
    SendMessage(window, WM_CLOSE, 0, 0);
    pump();
    EXPECT_EQ(shelltest::box_answer().answered, 1);
    EXPECT_NE(shelltest::box_answer().text.find("do not allow"), std::string::npos);
    EXPECT_TRUE(IsWindow(window));
    // TearDown closes the window, and there should be no open connection in its way then.
    tty()->online = 0;
}

TEST_F(ShellWindowTest, AnUnknownLanguageFallsBackToEnglish)
{
    // No library has this name. The test asks only that some library was loaded and that the menu
    // has its labels.
    start(shelltest::settings_text("LANGUAGE=Klingon"));
    EXPECT_NE(block()->languageLibrary, nullptr);
    EXPECT_NE(menu_text(block()->mainMenu, CMD_COPY), "");
}

TEST_F(ShellWindowTest, AHiddenShowStateWithACommandLineShowsTheWindow)
{
    write_file(dir.file("plovan.ini"), shelltest::settings_text());
    shell_process()->commandLineText = "-q 1";
    // start() is not used because it passes SW_SHOWNORMAL, and the hidden state is what matters
    // here.
    window = shell_create_main_window(GetModuleHandle(nullptr), SW_HIDE);
    ASSERT_NE(window, nullptr);
    pump();
    EXPECT_TRUE(IsWindowVisible(window));
    // The -q 1 of the command line has been read as well.
    EXPECT_EQ(block()->noScript, 1);
    close();

    std::memset(shell_process(), 0, sizeof(ShellProcess)); // a new process, as it were
    shell_process()->commandLineText = "";
    window = shell_create_main_window(GetModuleHandle(nullptr), SW_HIDE);
    ASSERT_NE(window, nullptr);
    // The same show state without a command line: the window stays hidden, so it was the command
    // line that showed it.
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(ShellWindowTest, AnotherCopyBringsThisOneBack)
{
    start(shelltest::settings_text());
    ShowWindow(window, SW_MINIMIZE);
    pump();
    ASSERT_TRUE(IsIconic(window));
    // Another copy's number must leave this window minimized; the next message, with its own
    // number, brings it back.
    SendMessage(window, WM_SHELL_ACTIVATE_COPY, WPARAM(block()->copyNumber + 1), 0);
    EXPECT_TRUE(IsIconic(window));
    SendMessage(window, WM_SHELL_ACTIVATE_COPY, WPARAM(block()->copyNumber), 0);
    pump();
    EXPECT_FALSE(IsIconic(window));
}

TEST_F(ShellWindowTest, RightClickKeepsItsPointAndOpensTheMouseMenu)
{
    start(shelltest::settings_text());
    // The pop-up runs its own loop; a timer inside it closes it again.
    SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT id, DWORD) {
        // The system's class name for menu windows. Until the pop-up exists the timer returns and
        // tries again at its next tick.
        HWND popup = FindWindow("#32768", nullptr);
        if (!popup)
            return;
        KillTimer(nullptr, id);
        ++shelltest::box_answer().answered;
        PostMessage(popup, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessage(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    // Cleared before the click. The timer cannot have fired yet, since no messages have been
    // dispatched since it was set.
    shelltest::box_answer() = shelltest::BoxAnswer();
    SendMessage(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(37, 21));
    pump();
    // The point is kept packed as in the message: x in the low word and y in the high word, so 37
    // and 21 give 0x00150025.
    EXPECT_EQ(block()->rightClickPoint, DWORD(MAKELONG(37, 21)));
    EXPECT_EQ(shelltest::box_answer().answered, 1);
}

TEST_F(ShellWindowTest, AnUnreadableFontIsReportedAndTheDefaultUsed)
{
    // Before start(), because the box appears while the window is being created.
    shelltest::answer_next_box(IDOK);
    start(shelltest::settings_text("", "FONT=12,0,0[broken"));
    EXPECT_EQ(shelltest::box_answer().answered, 1);
    EXPECT_NE(shelltest::box_answer().text.find("font description is not valid"), std::string::npos);
    // The mark for a bad font text is cleared once it has been reported.
    EXPECT_EQ(block()->fontTextBad, 0);
    EXPECT_STREQ(tty()->screen_logfont.lfFaceName, "qrx_oem");
    EXPECT_TRUE(IsWindowVisible(window));
}

// The commands start-up posted, taken from the queue without running them
// (the size messages' fitting of the screen left out).
static std::vector<int> posted_commands()
{
    std::vector<int> ids;
    MSG msg;
    // The same message as lower and upper limit takes only commands and leaves the rest queued.
    // Nothing is dispatched, so a connect that was posted does not take place.
    while (PeekMessage(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        if (LOWORD(msg.wParam) != CMD_FIT_SCREEN)
            ids.push_back(int(LOWORD(msg.wParam)));
    return ids;
}

TEST_F(ShellWindowTest, StartUpPostsTheQuickConnectPromptOrTheConnect)
{
    // QUICKWINDOW=1 alone gives the prompt; with -q 1 the connect takes its place. A serial entry
    // with port 0 leads to the modem list. The first row shows that plain settings post none of
    // these.
    struct Case {
        const char *term, *entry, *commandLine;
        std::vector<int> commands;
    } cases[] = {
        {"", "", "", {}},
        {"QUICKWINDOW=1", "", "", {CMD_QUICK_CONNECT}},
        {"QUICKWINDOW=1", "", "-q 1", {CMD_CONNECT}},
        {"", "network=1\nPort=0", "", {CMD_MODEM_LIST}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.term) + "|" + c.entry + "|" + c.commandLine);
        std::memset(shell_process(), 0, sizeof(ShellProcess));
        write_file(dir.file("plovan.ini"), shelltest::settings_text(c.term, c.entry));
        shell_process()->commandLineText = c.commandLine;
        // Created here and not by start(), which pumps and would run the posted commands before
        // they could be counted.
        window = shell_create_main_window(GetModuleHandle(nullptr), SW_SHOWNORMAL);
        ASSERT_NE(window, nullptr);
        // The whole list is compared, so an extra command or a repeated one fails too.
        EXPECT_EQ(posted_commands(), c.commands);
        close();
    }
}

TEST_F(ShellWindowTest, TheScriptOfAConnectionFileIsDeletedAtExit)
{
    const std::string connection = dir.file("host.sh");
    // A connection file has the entry in one section and the script in another, one key for each
    // script line.
    write_file(connection, "[Telnet Custom]\nnetwork=2\nemulation=11\nPhone=192.0.2.1\n"
                           "[SCRIPTFILE]\nline1=expect login:\nline2=send guest^M\n");
    write_file(dir.file("plovan.ini"), shelltest::settings_text());
    // The block gets a pointer into this string, so the string has to live as long as it may be
    // read.
    shell_process()->commandLineText = connection.c_str();
    window = shell_create_main_window(GetModuleHandle(nullptr), SW_SHOWNORMAL);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(posted_commands(), std::vector<int>({CMD_CONNECT}));
    // A copy, because close() frees the block and the name is needed after that.
    const std::string script = block()->script;
    // An empty name would make the last check pass without a script having existed.
    ASSERT_FALSE(script.empty());
    // The lines come in order with CR and LF at their ends, and ^M stays as the two characters it
    // was written with.
    EXPECT_EQ(read_file(script), "expect login:\r\nsend guest^M\r\n");
    close();
    EXPECT_NE(access(script.c_str(), F_OK), 0);
}

TEST_F(ShellWindowTest, WithoutALanguageLibraryTheProgramEndsWith255)
{
    // The program alone in a folder: no language library beside it.
    const std::string program = dir.file("plovan");
    write_file(program, read_file(program_dir() + "/plovan"));
    // The copy has to be made executable before it can be started.
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    // A process of its own, since the exit code is what is tested.
    pid_t pid = spawn_program(program, {});
    ASSERT_GT(pid, 0);
    int status = 0;
    // Polls for up to 20 seconds, so a program that does not end fails the test and does not block
    // it.
    ASSERT_TRUE(eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), SHELL_EXIT_NO_LANGUAGE);
}

TEST_F(ShellWindowTest, ASettingsFileThatCannotBeFoundStopsWithAMessage)
{
    // A Windows directory whose settings path does not fit the block.
    std::string deep = dir.path();
    // Each round adds one folder and creates it, because mkdir makes a single level at a time. The
    // directory exists; only its length is the trouble.
    while (deep.size() < SETTINGS_PATH_MAX + 20) {
        deep += "/a-rather-long-folder-name";
        mkdir(deep.c_str(), 0700);
    }
    setenv("PLOVAN_WINDIR", deep.c_str(), 1);
    shelltest::answer_next_box(IDOK);
    window = shell_create_main_window(GetModuleHandle(nullptr), SW_SHOWNORMAL);
    pump();
    // Put back before the checks, so that a failing one does not leave the long path behind.
    setenv("PLOVAN_WINDIR", dir.path().c_str(), 1);
    EXPECT_EQ(shelltest::box_answer().answered, 1);
    EXPECT_EQ(shelltest::box_answer().text, "The Windows directory could not be found.");
    EXPECT_FALSE(IsWindow(window));
    // Nothing may have been written into the long directory on the way to the message.
    EXPECT_NE(access((deep + "/win.ini").c_str(), F_OK), 0);
    EXPECT_NE(access((deep + "/plovan.ini").c_str(), F_OK), 0);
}

TEST_F(ShellWindowTest, PumpsLeaveTheQuitMessageAndOtherMessagesAlone)
{
    start(shelltest::settings_text());
    watch_commands();
    // A number of the test's own, easy to tell apart in the record of commands.
    PostMessage(window, WM_COMMAND, 4242, 0);
    PostMessage(window, WM_KEYDOWN, VK_F24, 0);
    // Only the key goes: the command stays queued.
    EXPECT_EQ(pumpKeyboardMessages(), 0);
    EXPECT_TRUE(seen().commands.empty());
    MSG msg;
    // PM_NOREMOVE only looks: the key must have been taken out by the pump.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));

    PostQuitMessage(7);
    // The return value 1 reports the quit message, which has to stay in the queue for the
    // program's main loop; a pump that swallowed it would keep the program from ending.
    EXPECT_EQ(pumpMessages(), 1);
    // WM_QUIT is delivered after the other posted messages, so the waiting command was run by this
    // same pump.
    EXPECT_EQ(seen().commands, std::vector<int>({4242}));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, WPARAM(7));
    // Once the quit message has been removed, the pump reports 0 again.
    EXPECT_EQ(pumpMessages(), 0);
}

TEST_F(ShellWindowTest, ALostSerialLineClosesTheConnection)
{
    start(shelltest::settings_text());
    directory_connect(window);
    pump();
    ASSERT_TRUE(tty()->online);
    // Other notifications leave the connection alone.
    SendMessage(window, WM_COMMNOTIFY, 0, 0x01);
    EXPECT_TRUE(tty()->online);
    // The same message with another lParam: 0x20 ends the connection, while 0x01 above did not.
    SendMessage(window, WM_COMMNOTIFY, 0, 0x20);
    pump();
    EXPECT_FALSE(tty()->online);
}

TEST_F(ShellWindowTest, WithoutScreenResizeTheWindowKeepsTheScreensSize)
{
    start(shelltest::settings_text("ScreenReSize=0"));
    ASSERT_EQ(block()->screenReSize, 0);
    RECT before;
    GetWindowRect(window, &before);
    // Asks for 120 pixels more in width and 90 more in height; the window has to go back to the
    // size its screen needs.
    MoveWindow(window, before.left, before.top, before.right - before.left + 120, before.bottom - before.top + 90,
               TRUE);
    pump();
    RECT after;
    GetWindowRect(window, &after);
    // Compared with the size the terminal worked out, not with the size before the move.
    EXPECT_EQ(after.right - after.left, tty()->window_width_px);
    EXPECT_EQ(after.bottom - after.top, tty()->window_height_px);
    EXPECT_EQ(tty()->rows, 24);
}

TEST_F(ShellWindowTest, ShutDownWritesTermInItsOrder)
{
    start(shelltest::settings_text());
    std::string file = dir.file("plovan.ini");
    // Closing is what writes the section, so the file is read only afterwards.
    close();
    std::vector<std::string> keys = keys_of(file, "TERM");
    // Keys the fixture has keep their place; the others are added in order.
    const char *order[] = {"PrinterName", "OEMFont", "StopBits1", "USETAPI", "LK450",
                           "FIREWALL_USER", "WAVFILE", "EDITOR", "AnsiColor0", "AnsiColor15"};
    // Starts at -1, the same value that position() gives for a missing key, so even a missing
    // first key fails the comparison.
    int last = -1;
    for (const char *key : order) {
        int at = position(keys, key);
        EXPECT_GT(at, last) << key;
        last = at;
    }
    char host[64];
    GetPrivateProfileString("TERM", "HOST", "", host, sizeof host, file.c_str());
    EXPECT_STREQ(host, "LocalNet");
}

TEST_F(ShellWindowTest, TitleFallsBackToTheEntryName)
{
    std::string s = shelltest::settings_text();
    // 17 is the length of the line with its line feed, so the entry has no Title key left.
    s.replace(s.find("Title=Local Test\n"), 17, "");
    start(s);
    EXPECT_EQ(window_title(window), "LocalNet");
}

namespace {

// What the counting allocator saw. sizes and handles share their index, so handles[3] is the
// fourth block; a refused allocation is in neither list.
struct Ledger {
    std::vector<DWORD> allocated; // sizes, in order
    std::vector<HGLOBAL> handles;
    std::vector<HGLOBAL> freed;
    int failAt = -1; // the allocation that fails (0-based), -1 none
};

Ledger &ledger()
{
    static Ledger l;
    return l;
}

HGLOBAL counting_alloc(UINT flags, DWORD size)
{
    Ledger &l = ledger();
    // Compares with the number of blocks given out so far. A refusal adds nothing to the list, so
    // any further request would be refused as well.
    if (int(l.allocated.size()) == l.failAt)
        return nullptr;
    l.allocated.push_back(size);
    HGLOBAL h = GlobalAlloc(flags, size);
    l.handles.push_back(h);
    return h;
}

HGLOBAL counting_free(HGLOBAL h)
{
    // Noted before the release, in the order of the calls, which the first test compares.
    ledger().freed.push_back(h);
    return GlobalFree(h);
}

// Tests the blocks without the window fixture, by putting the counting functions in the process
// structure, where the program looks for its allocator.
class ShellBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ledger() = Ledger();
        shell_process()->blockAlloc = counting_alloc;
        shell_process()->blockFree = counting_free;
    }
    void TearDown() override
    {
        // Null, as in a cleared structure, so later tests do not go through the ledger.
        shell_process()->blockAlloc = nullptr;
        shell_process()->blockFree = nullptr;
    }
};

TEST_F(ShellBlocks, AllocatedInOrderZeroFilledAndLinked)
{
    TtyInfo *tty = shell_alloc_blocks();
    ASSERT_NE(tty, nullptr);
    // The sizes stand for the blocks: terminal, settings, emulator, script, then one byte and one
    // DWORD for each screen cell.
    const std::vector<DWORD> order = {sizeof(TtyInfo),     sizeof(SettingsBlock),          sizeof(EmulatorState),
                                      sizeof(ScriptBlock), SCREEN_CELLS * sizeof(BYTE), SCREEN_CELLS * sizeof(DWORD)};
    EXPECT_EQ(ledger().allocated, order);

    SettingsBlock *block = static_cast<SettingsBlock *>(tty->settings);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(tty->emulator_state, nullptr);
    ASSERT_NE(block->scriptBlock, nullptr);
    EXPECT_EQ(tty->chars, tty->chars_base);
    EXPECT_EQ(tty->attrs, tty->attrs_base);
    // A block's handle is kept in the block structures, since it is needed again to free it.
    EXPECT_EQ(tty->h_tty_info, ledger().handles[0]);
    EXPECT_EQ(block->hScriptBlock, ledger().handles[3]);
    // Zero-filled: a field deep inside each block.
    EXPECT_EQ(block->currentEntry[0], 0);
    EXPECT_EQ(tty->emulator_state->cursor_row, 0);
    EXPECT_EQ(tty->attrs_base[SCREEN_CELLS - 1], 0u);

    shell_free_blocks(tty);
    // The terminal block is freed last and the settings block just before it, because they hold
    // the pointers through which the other blocks are reached.
    const std::vector<HGLOBAL> released = {ledger().handles[3], ledger().handles[4], ledger().handles[5],
                                           ledger().handles[2], ledger().handles[1], ledger().handles[0]};
    EXPECT_EQ(ledger().freed, released);
}

TEST_F(ShellBlocks, AFailedAllocationGivesEveryEarlierBlockBack)
{
    // Lets each allocation fail in turn. With failAt = 3, three blocks have been given out, and
    // those three must come back.
    for (int failAt = 0; failAt < SHELL_BLOCKS; ++failAt) {
        SCOPED_TRACE(failAt);
        ledger() = Ledger();
        ledger().failAt = failAt;
        EXPECT_EQ(shell_alloc_blocks(), nullptr);
        EXPECT_EQ(ledger().allocated.size(), size_t(failAt));
        std::vector<HGLOBAL> had = ledger().handles, freed = ledger().freed;
        // Sorted because the order of release does not matter here. Equal lists then mean that no
        // block was kept and none was freed twice.
        std::sort(had.begin(), had.end());
        std::sort(freed.begin(), freed.end());
        EXPECT_EQ(freed, had);
    }
}

TEST_F(ShellBlocks, AWindowWithoutBlocksEndsTheLoopAtOnce)
{
    std::memset(shell_process(), 0, sizeof(ShellProcess));
    // Set again because the memset above has just cleared what SetUp put there.
    shell_process()->blockAlloc = counting_alloc;
    shell_process()->blockFree = counting_free;
    // The first two allocations succeed and the third fails, which is why two blocks are expected
    // back.
    ledger().failAt = 2;
    shell_register_class(GetModuleHandle(nullptr));
    HWND w = shell_create_main_window(GetModuleHandle(nullptr), SW_SHOWNORMAL);
    // The window exists all the same; the missing terminal is what tells the loop to end.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shell_tty(w), nullptr);
    // Gives the loop a message to return from, so it cannot sit waiting on an empty queue.
    PostMessage(w, WM_NULL, 0, 0);
    EXPECT_EQ(shell_message_loop(), 0);
    EXPECT_EQ(ledger().freed.size(), 2u);
    // This fixture has no close(), so the test destroys its window itself.
    DestroyWindow(w);
}

TEST_F(ShellBlocks, ReleasingNothingIsHarmless)
{
    // The window fixture depends on this: its close() may run twice, and the second time the
    // terminal pointer is null.
    shell_free_blocks(nullptr);
    EXPECT_TRUE(ledger().freed.empty());
}

} // namespace
