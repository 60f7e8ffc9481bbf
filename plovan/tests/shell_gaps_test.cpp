// The main window after the directory changed the entry (the status bar made
// again with the new entry's texts), holding the screen (command 309), and
// messages from other processes whose parameters are pointers of this one.
#include "shell_fixture.h"
#include "directory_fixture.h"

#include "../../statusbar/src/status_internal.h"
#include "bars/bars.h"
#include "commands.h"
#include "keyboard/keys.h"
#include "net/connection.h"
#include "qrxstat.h"

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

using shelltest::pump;
using shelltest::pump_for;

namespace {

::testing::Environment *const runtime = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("shellgaps"));

constexpr int kTextPane4 = 1; // index of pane 4 in the bar's texts
// These index the bar's own pictures array. The block's statusPictures and statusPictureIds are
// indexed by the STATUS_PANE_ constants instead, so the two kinds of index must not be swapped.
constexpr int kSlotPane1 = 0, kSlotPane7 = 2;
// The ASCII flow control characters: 17 is Ctrl+Q, 19 is Ctrl+S.
constexpr BYTE kXon = 17, kXoff = 19;

// A network entry (current), a serial one with the typing line.
std::string settings(const std::string &host = "Net")
{
    // The host goes into HOST, so settings("Line") starts with the serial entry as the current
    // one. LocalNet is there for the quick connect test, which needs an entry that is not current
    // at start.
    return "[TERM]\nModemSetup=ATZ\nHOST=" + host + "\nTOOLBAR=0\n\n[Phone Directory]\n\n"
           "[Net]\nnetwork=2\nemulation=11\nPhone=host.example\nMAXROWS=24\nMAXCOLS=80\nSCROLL_LINES=200\n"
           "FONT=16,0,0,0,400,0,0,0,0,0,0,0,1[qrx_ansi]\n\n"
           "[Line]\nnetwork=1\nemulation=1\nPort=1\nBaud=9600\nTBI=1\nMAXROWS=24\nMAXCOLS=80\n"
           "FONT=16,0,0,0,400,0,0,0,0,0,0,0,1[qrx_ansi]\n\n"
           "[LocalNet]\nnetwork=2\nemulation=11\nMAXROWS=24\nMAXCOLS=80\n"
           "FONT=16,0,0,0,400,0,0,0,0,0,0,0,1[qrx_ansi]\n";
}

// What reaches the transports.
std::string &sent()
{
    // The send hooks are plain functions without a context argument, so the bytes are collected in
    // one static string; SetUp empties it for each test.
    static std::string s;
    return s;
}
// The length decides how much is taken, not a closing zero: the data may be one control byte.
void capture(HWND, const BYTE *data, int length) { sent().append(reinterpret_cast<const char *>(data), size_t(length)); }

// Puts capture in place of the transports, so a test can set online to 1 by hand and read in
// sent() what would have gone out, without a real connection.
class ShellGaps : public shelltest::ShellWindowTest {
protected:
    // The hooks that were in place before the test, as send_set_hooks returned them; TearDown
    // hands them back.
    SendHooks saved{};

    void SetUp() override
    {
        ShellWindowTest::SetUp();
        sent().clear();
        SendHooks hooks = {capture, nullptr, capture, nullptr};
        saved = send_set_hooks(&hooks);
    }
    void TearDown() override
    {
        // The hooks go back before the base class closes the window, since its closing belongs to
        // the ordinary program and not to what the test captured.
        send_set_hooks(&saved);
        ShellWindowTest::TearDown();
    }

    // Looks the record up on each call. A change of entry makes the bar again, so a pointer kept
    // from before the change must not be used after it.
    statusBar *bar() const { return status_record(block()->statusBarWindow); }

    std::string string_of(int id)
    {
        // The expected texts come from the program's own strings, so the tests do not repeat the
        // wording. A text longer than 255 characters would be cut here.
        char text[256] = "";
        shell_string(window, id, text, sizeof text);
        return text;
    }

    // Another process's message, as wctl posts it; this process serves the
    // request while wctl waits for the answer.
    int post_from_other_process(UINT message, WPARAM wParam, LPARAM lParam)
    {
        // The window handle travels as a hexadecimal number in text, the message and its two
        // parameters as decimal numbers.
        char target[32];
        std::snprintf(target, sizeof target, "0x%llx", (unsigned long long)(uintptr_t)window);
        pid_t pid = spawn_program(program_dir() + "/wctl", {"post", target, std::to_string(message),
                                                            std::to_string(wParam), std::to_string(lParam)});
        // Results: -1 when wctl could not be started or did not end in time, 99 when it ended
        // other than by exiting, otherwise its exit code. The tests expect 0, so a message that
        // was not delivered cannot pass for one that was ignored.
        if (pid < 0)
            return -1;
        int status = -1;
        eventually([&] {
            pump(1);
            int st = 0;
            // WNOHANG returns at once while wctl still runs, so the next round pumps again. A
            // blocking waitpid would keep this thread from answering it, and both would wait.
            if (waitpid(pid, &st, WNOHANG) != pid)
                return false;
            status = WIFEXITED(st) ? WEXITSTATUS(st) : 99;
            return true;
        });
        // The posted message may still be queued when wctl has ended; it must be handled before
        // the caller looks at the result.
        pump();
        return status;
    }
};

// The directory's dialog moves to the serial entry (the selection alone
// moves it) and is cancelled.
void choose_in_directory(HWND window, const char *name)
{
    // The steps run later, from inside the dialog's loop, so the lambda takes its own copy of the
    // name.
    std::string chosen = name;
    // The steps are set up before the command is sent: SendMessage comes back when the dialog has
    // closed, and the dialog closes because the last step presses Cancel.
    dlgtest::run_steps({
        dlgtest::wait_until([] { return dlgtest::class_of(dirtest::top_dialog()) == "#32770"; }),
        [chosen] {
            HWND dlg = dirtest::top_dialog();
            dirtest::select_entry(dlg, chosen.c_str());
            dirtest::press(dlg, IDCANCEL);
        },
    });
    SendMessage(window, WM_COMMAND, CMD_DIRECTORY, 0);
    pump();
}

TEST_F(ShellGaps, ChangedEntryMakesTheStatusBarAgainWithItsTexts)
{
    // Goes from Net to Line and back, with heightBefore as the measure: the bar must grow for the
    // typing line and return to exactly its first height.
    start(settings());
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(std::string(bar()->texts[kTextPane4]), string_of(STR_STATUS_NETWORK).substr(0, STATUS_SHORT_TEXT));
    EXPECT_EQ(bar()->inputLine, nullptr);
    const int heightBefore = tty()->status_bar_height;
    // A print capture's picture outlives the bar.
    bars_set_picture(window, STATUS_PANE_PICTURE7, PICTURE_PRINTING);

    choose_in_directory(window, "Line");
    ASSERT_STREQ(block()->currentEntry, "Line");
    // Fetched after the change, because the bar from before it is gone.
    statusBar *sb = bar();
    ASSERT_NE(sb, nullptr);
    // The bar keeps at most STATUS_SHORT_TEXT characters of a text, so the expected string is cut
    // to the same length.
    EXPECT_EQ(std::string(sb->texts[kTextPane4]), string_of(STR_STATUS_SERIAL).substr(0, STATUS_SHORT_TEXT));
    EXPECT_EQ(std::string(sb->texts[0]), string_of(shell_emulation_string(1)).substr(0, STATUS_SHORT_TEXT));
    // The serial entry asks for the typing line: the new bar is taller.
    EXPECT_NE(sb->inputLine, nullptr);
    EXPECT_GT(tty()->status_bar_height, heightBefore);
    EXPECT_EQ(block()->statusPictureIds[STATUS_PANE_PICTURE1], PICTURE_OFFLINE);
    // The picture's id is kept in the block and not in the bar, which is how a new bar can show it
    // again. The next checks compare the new bar's picture with the block's.
    EXPECT_EQ(block()->statusPictureIds[STATUS_PANE_PICTURE7], PICTURE_PRINTING);
    EXPECT_NE(sb->pictures[kSlotPane1], nullptr);
    EXPECT_EQ(sb->pictures[kSlotPane7], block()->statusPictures[STATUS_PANE_PICTURE7]);
    // Placed at the bottom of the client area.
    RECT client, placed;
    GetClientRect(window, &client);
    GetWindowRect(block()->statusBarWindow, &placed);
    POINT corner = {placed.left, placed.top};
    ScreenToClient(window, &corner);
    // GetWindowRect gives screen coordinates, so the top left corner is converted first. Its y
    // plus the bar's height must then meet the client area's lower edge.
    EXPECT_EQ(corner.y + (placed.bottom - placed.top), client.bottom);
    EXPECT_EQ(placed.right - placed.left, client.right);
    pump();
    EXPECT_TRUE(LayerSaveWindowPng(window, test_png_path("shell_gaps_serial_entry.png").c_str()));

    // And back: the network kind again, no typing line.
    choose_in_directory(window, "Net");
    EXPECT_EQ(std::string(bar()->texts[kTextPane4]), string_of(STR_STATUS_NETWORK).substr(0, STATUS_SHORT_TEXT));
    EXPECT_EQ(bar()->inputLine, nullptr);
    EXPECT_EQ(tty()->status_bar_height, heightBefore);
}

// Quick connect changes the entry without the directory: connecting names
// the new entry's kind and emulation.
TEST_F(ShellGaps, ConnectingShowsTheConnectionsKindAndEmulation)
{
    // Starts on the serial entry so that the text has to change: LocalNet has network=2 and
    // emulation=11, and both must be seen in the bar after connecting.
    start(settings("Line"));
    EXPECT_EQ(std::string(bar()->texts[kTextPane4]), string_of(STR_STATUS_SERIAL).substr(0, STATUS_SHORT_TEXT));
    directory_quick_connect_text(window, "LocalNet", 0, 0);
    pump();
    ASSERT_EQ(tty()->online, 1);
    EXPECT_EQ(std::string(bar()->texts[kTextPane4]), string_of(STR_STATUS_NETWORK).substr(0, STATUS_SHORT_TEXT));
    EXPECT_EQ(std::string(bar()->texts[0]), string_of(shell_emulation_string(11)).substr(0, STATUS_SHORT_TEXT));
}

TEST_F(ShellGaps, StartUpSetsTheTelephonyLayerUnavailable)
{
    start(settings());
    EXPECT_EQ(block()->tapiUnavailable, 1);
}

TEST_F(ShellGaps, HoldingTheScreenSendsXoffAndXonAndShowsInPaneOne)
{
    struct Case {
        const char *entry;
        int kind;
    } cases[] = {{"Net", CONNECTION_NETWORK}, {"Line", CONNECTION_SERIAL}};
    // Each round has a window of its own, with the serial or the network entry as the current one;
    // the bytes expected are the same for both kinds.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        start(settings(c.entry));
        ASSERT_EQ(tty()->connection_kind, c.kind);
        tty()->online = 1;
        bars_set_picture(window, STATUS_PANE_PICTURE1, PICTURE_ONLINE);
        sent().clear();

        // The lParam 1 has a high word of 0 and so starts the hold. MAKELPARAM(1, 1) below is
        // 0x00010001, whose high word 1 ends it.
        SendMessage(window, WM_COMMAND, CMD_HOLD_SCREEN, 1);
        EXPECT_EQ(sent(), std::string(1, char(kXoff)));
        EXPECT_EQ(block()->screenHeld, 1);
        EXPECT_EQ(block()->statusPictureIds[STATUS_PANE_PICTURE1], PICTURE_HELD);
        EXPECT_EQ(bar()->pictures[kSlotPane1], block()->statusPictures[STATUS_PANE_PICTURE1]);

        // A high word other than 0 ends the hold.
        SendMessage(window, WM_COMMAND, CMD_HOLD_SCREEN, MAKELPARAM(1, 1));
        // The string still has the first byte, so this also shows that releasing sent exactly one
        // more: 19, then 17.
        EXPECT_EQ(sent(), std::string(1, char(kXoff)) + char(kXon));
        EXPECT_EQ(block()->screenHeld, 0);
        EXPECT_EQ(block()->statusPictureIds[STATUS_PANE_PICTURE1], PICTURE_ONLINE);
        // The order matters: close() frees the blocks through shell_process()->terminal, and
        // clearing the structure first would lose that pointer.
        close();
        std::memset(shell_process(), 0, sizeof(ShellProcess));
    }
}

TEST_F(ShellGaps, TheStatusBarsToggleHoldsAndReleases)
{
    start(settings());
    tty()->online = 1;
    // The message goes to the bar and carries no wanted state, so the same message sent twice must
    // hold and then release.
    SendMessage(block()->statusBarWindow, WM_COMMAND, STATUS_TOGGLE_ID, 0);
    EXPECT_EQ(block()->screenHeld, 1);
    SendMessage(block()->statusBarWindow, WM_COMMAND, STATUS_TOGGLE_ID, 0);
    EXPECT_EQ(block()->screenHeld, 0);
    EXPECT_EQ(sent(), std::string(1, char(kXoff)) + char(kXon));
}

TEST_F(ShellGaps, AHeldScreenStaysHeldWhenTheViewReturnsAndEndsWithTheConnection)
{
    start(settings());
    TtyInfo *t = tty();
    t->online = 1;
    // 60 lines on a screen of 24 rows leave some in the history, without which paging up would do
    // nothing.
    for (int i = 0; i < 60; ++i)
        output("line\r\n");
    SendMessage(window, WM_COMMAND, CMD_HOLD_SCREEN, 1);
    SendMessage(window, WM_VSCROLL, SB_PAGEUP, 0);
    // Two separate flags: scrolling back sets inputHeld, the command sets screenHeld. Coming back
    // to the live screen may clear the first and must leave the second.
    EXPECT_EQ(block()->inputHeld, 1);
    SendMessage(window, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(t->scrollback_offset, 0);
    EXPECT_EQ(block()->inputHeld, 0);
    EXPECT_EQ(block()->screenHeld, 1);

    SendMessage(window, WM_COMMAND, CMD_DISCONNECT, 0);
    EXPECT_EQ(t->online, 0);
    EXPECT_EQ(block()->screenHeld, 0);
    EXPECT_EQ(block()->statusPictureIds[STATUS_PANE_PICTURE1], PICTURE_OFFLINE);
}

// From another process the numbers in these parameters are no addresses of
// this one: 1 would crash the handler that read it.
TEST_F(ShellGaps, PointerCommandsFromAnotherProcessAreIgnored)
{
    start(settings());
    tty()->online = 1;
    const std::string browser = dir.file("browser");
    write_file(browser, "#!/bin/sh\necho \"$@\" >> \"$0.log\"\n");
    chmod(browser.c_str(), 0700);
    std::snprintf(block()->browser, sizeof block()->browser, "%s", browser.c_str());
    EmulatorState *emu = tty()->emulator_state;
    // Three bytes: the two letters and the closing zero.
    std::memcpy(emu->answerback, "hi", 3);

    EXPECT_EQ(post_from_other_process(WM_COMMAND, CMD_HELP_TOPIC, 1), 0);
    // This address is valid in this process, and still the message must be refused: what counts is
    // who sent it, not whether the number happens to fit.
    EXPECT_EQ(post_from_other_process(WM_COMMAND, 921, LPARAM(emu->answerback)), 0);
    EXPECT_EQ(post_from_other_process(WM_SHELL_KEYPAD_CHAR, '\r', LOWORD(uintptr_t(window))), 0);
    // Time for a browser that was started after all to write its log, so that the empty log below
    // means something.
    pump_for(300);
    EXPECT_EQ(read_file(browser + ".log"), "");
    EXPECT_EQ(sent(), "");

    // The same from this process does its work.
    SendMessage(window, WM_COMMAND, 921, LPARAM(emu->answerback));
    // Shows that the silence above came from the sender and not from a command that does nothing.
    EXPECT_EQ(sent(), "hi");
    SendMessage(window, WM_COMMAND, CMD_HELP_TOPIC, LPARAM("Keys"));
    // The script runs as a process of its own, so its log is polled for up to 5 seconds.
    EXPECT_TRUE(eventually([&] { return read_file(browser + ".log").find("#Keys") != std::string::npos; }, 5000))
        << read_file(browser + ".log");
}

TEST_F(ShellGaps, SocketNotificationsFromAnotherProcessAreIgnored)
{
    start(settings());
    NetProcess *net = net_process();
    // Set by hand so that a handled message would be seen: the same message sent from this process
    // moves the state to LOOKUP_FOUND.
    net->lookupState = LOOKUP_PENDING;
    EXPECT_EQ(post_from_other_process(WM_SHELL_LOOKUP, 0, 0), 0);
    EXPECT_EQ(net->lookupState, LOOKUP_PENDING);
    SendMessage(window, WM_SHELL_LOOKUP, 0, 0);
    EXPECT_EQ(net->lookupState, LOOKUP_FOUND);
}

} // namespace
