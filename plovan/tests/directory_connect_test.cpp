// Connecting and disconnecting the current entry, the prompts, quick
// connect and the electronic phone book, on the real layer.
#include "directory_fixture.h"

#include <functional>

#include "shell/commands.h"

using namespace dirtest;

namespace {

// Checks how the current entry goes online and offline. A test picks an entry with entry(), sets
// fields in block, calls a directory function, and then reads the outcome from tty, block and
// record(), which gathers the messages, statuses and opened hosts. Assigning a new Record
// separates one phase of a test from the next. Functions that open a modal dialog go through
// with_dialog, because they return only once the dialog has closed. The variable here exists for
// its initialiser, which registers the private runtime directory with GoogleTest before the tests
// run; GoogleTest owns and deletes the object.
const auto *const runtime_env = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("plovan-dirconnect"));

// Every test starts from the same plovan.ini out of the test data, so the entry names, hosts and
// ports expected below come from that file.
class DirectoryConnect : public DirectoryTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before the settings are written through it.
        DirectoryTest::SetUp();
        settings(read_file(PLOVAN_TEST_DATA_DIR "/directory/plovan.ini"));
    }

    // Runs body on the dialog the call opens, then the call's result.
    int with_dialog(std::function<int()> call, std::function<void(HWND)> body)
    {
        // The steps are queued before call() runs, because the dialog's modal loop keeps control
        // until it ends. They then run inside that loop: wait for a window of class #32770, the
        // system dialog class, and hand it to body.
        dlgtest::run_steps({
            dlgtest::wait_until([] { return dlgtest::class_of(top_dialog()) == "#32770"; }),
            [body] { body(top_dialog()); },
            [] {
                // A body that forgot to press a button would leave the modal call waiting, so a
                // dialog still on top is ended as cancelled.
                HWND d = top_dialog();
                if (dlgtest::class_of(d) == "#32770")
                    EndDialog(d, IDCANCEL);
            },
        });
        return call();
    }
};

TEST_F(DirectoryConnect, LocalNetGoesOnlineWithoutATransport)
{
    entry("LocalNet");
    directory_connect(window);
    EXPECT_EQ(tty->online, 1);
    EXPECT_EQ(block->connecting, 0);
    EXPECT_EQ(block->selectionAllowed, 1);
    // Online with no host opened: this entry needs nothing from the network layer.
    EXPECT_TRUE(record().openedHosts.empty());
    EXPECT_TRUE(record().messages.empty());
    EXPECT_EQ(record().statuses, (std::vector<int>{STATUS_CONNECTING, STATUS_CLEAR}));
    // Picture 1 goes with the open line; the disconnect below adds a 0 to the same list.
    EXPECT_EQ(record().pictures, (std::vector<int>{1}));

    EXPECT_EQ(block->logoPicture.logoShown, 0);

    // Num Lock switched on while connected goes back to how it was.
    const int numLockBefore = GetKeyState(VK_NUMLOCK) & 1;
    // The low bit of a key's state is its toggle. Flipping it in this thread's key table imitates
    // a user pressing Num Lock during the session: a 0 before becomes 1, and the disconnect has to
    // bring back 0.
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_NUMLOCK] ^= 1;
    SetKeyboardState(keys);
    // Without this guard a flip that did not take would let the last check pass with nothing
    // restored.
    ASSERT_NE(GetKeyState(VK_NUMLOCK) & 1, numLockBefore);

    // Set only now, after the logo was seen hidden, so that logoShown turning 1 is the work of the
    // disconnect.
    block->logoOnDisconnect = 1;
    directory_disconnect(window);
    EXPECT_EQ(tty->online, 0);
    EXPECT_EQ(record().pictures.back(), 0);
    EXPECT_EQ(block->commandsDisabled, 0);
    EXPECT_EQ(block->logoPicture.logoShown, 1);
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, numLockBefore);
}

TEST_F(DirectoryConnect, AnEmptyEntryOpensTheDirectoryInstead)
{
    block->currentEntry[0] = '\0';
    directory_connect(window);
    EXPECT_EQ(posted_command(), CMD_DIRECTORY);
    entry("Telnet Default"); // no Phone: the same
    directory_connect(window);
    EXPECT_EQ(posted_command(), CMD_DIRECTORY);
    EXPECT_EQ(tty->online, 0);
}

TEST_F(DirectoryConnect, NetworkEntryOpensItsHostAndPortAndFailuresCloseAgain)
{
    entry("Bbs [one]");
    record().openResult = -1; // the sockets are not bound
    directory_connect(window);
    // A recorded open reads name|address|port, here the entry's name, its Phone and its
    // TELNETPORT.
    EXPECT_EQ(record().openedHosts, (std::vector<std::string>{"Bbs [one]|10.1.2.3|2323"}));
    EXPECT_EQ(record().messages, (std::vector<int>{MSG_NETWORK_SETUP_FAILED}));
    EXPECT_EQ(tty->online, 0);
    EXPECT_EQ(block->connecting, 0);
    // The failure stays readable in the status pane.
    EXPECT_EQ(record().statuses, (std::vector<int>{STATUS_CONNECTING, STATUS_CONNECT_FAILED}));

    record() = Record();
    // The reset also clears openResult, so it is set after it. With -1 the connect shows a message
    // of its own; with 0 it adds none, or the user would see two for one failure.
    record().openResult = 0; // failed and shown by the network layer
    directory_connect(window);
    EXPECT_TRUE(record().messages.empty());
    EXPECT_EQ(tty->online, 0);
}

TEST_F(DirectoryConnect, TheFirewallTakesTheConnectionAndTheTargetIsKept)
{
    entry("Bbs [one]");
    block->firewall = 1;
    std::snprintf(block->firewallName, sizeof block->firewallName, "192.168.1.1");
    block->firewallPort = 1080;
    directory_connect(window);
    // Only the firewall is opened. Its dotted address fills the second field and the name stays
    // empty, while the entry's own name and phone remain in block for the step beyond the
    // firewall.
    EXPECT_EQ(record().openedHosts, (std::vector<std::string>{"|192.168.1.1|1080"}));
    EXPECT_STREQ(block->targetHost, "Bbs [one]");
    EXPECT_STREQ(block->phone, "10.1.2.3");
}

TEST_F(DirectoryConnect, TheFirewallRunsItsOwnScriptAndKeepsTheEntrysName)
{
    entry("Bbs [one]");
    block->firewall = 1;
    std::snprintf(block->firewallName, sizeof block->firewallName, "gate.example");
    block->firewallPort = 2300;
    std::snprintf(block->script, sizeof block->script, "~entry.scr");
    std::snprintf(block->firewallScript, sizeof block->firewallScript, "~gate.scr");
    directory_connect(window);
    // The firewall's script is the one looked for; the entry's is kept.
    EXPECT_EQ(record().messages, (std::vector<int>{MSG_FILE_NOT_OPENED}));
    // The leading ~ stands for the program directory, so "~gate.scr" is looked for as gate.scr in
    // the test folder.
    EXPECT_EQ(record().messageNames[0], dir.file("gate.scr"));
    // A firewall given by name fills the first field and leaves the address empty, the reverse of
    // the dotted case.
    EXPECT_EQ(record().openedHosts, (std::vector<std::string>{"gate.example||2300"}));
    EXPECT_STREQ(block->entryScriptName, "~entry.scr");
    EXPECT_STREQ(block->targetHost, "Bbs [one]");

    // A script holding just a newline can be opened but has nothing to do, which is enough to let
    // the connect succeed.
    write_file(dir.file("gate.scr"), "\n");
    record() = Record();
    directory_connect(window);
    EXPECT_TRUE(record().messages.empty());
    EXPECT_EQ(tty->online, 1);

    // An entry that bypasses the firewall goes to its own host with its
    // own script (missing here).
    directory_disconnect(window);
    // The firewall stays switched on, so this flag alone decides the route. The script looked for
    // is entry.scr again, which shows that two connects through the firewall did not lose the
    // entry's script.
    block->entryNoFirewall = 1;
    record() = Record();
    directory_connect(window);
    EXPECT_EQ(record().openedHosts, (std::vector<std::string>{"Bbs [one]|10.1.2.3|2323"}));
    EXPECT_EQ(record().messageNames, (std::vector<std::string>{dir.file("entry.scr")}));
}

TEST_F(DirectoryConnect, AMissingScriptIsShownAndLeavesNoConnection)
{
    entry("LocalNet");
    std::snprintf(block->script, sizeof block->script, "~missing.scr");
    directory_connect(window);
    EXPECT_EQ(record().messages, (std::vector<int>{MSG_FILE_NOT_OPENED}));
    EXPECT_EQ(record().messageNames[0], dir.file("missing.scr"));
    // The entry itself needs no transport, so it is the missing script that keeps the line from
    // staying open.
    EXPECT_EQ(tty->online, 0);

    // Found under the program directory, it runs and the line stays open.
    write_file(dir.file("login.scr"), "\n");
    std::snprintf(block->script, sizeof block->script, "~login.scr");
    record() = Record();
    directory_connect(window);
    EXPECT_TRUE(record().messages.empty());
    EXPECT_EQ(tty->online, 1);
    // The script has already run to its end when the connect returns.
    EXPECT_EQ(tty->script_active, 0);

    // -q: no script at all.
    directory_disconnect(window);
    std::snprintf(block->script, sizeof block->script, "~missing.scr");
    // The script name is the missing one that failed above; with noScript set it is not looked
    // for, so there is neither a message nor a closed line.
    block->noScript = 1;
    record() = Record();
    directory_connect(window);
    EXPECT_TRUE(record().messages.empty());
    EXPECT_EQ(tty->online, 1);
}

// Refusal, lost line and close-after run on one fixture without resetting the record. KillTimer
// succeeds only for a timer that exists, so the last check both proves the timer was started and
// removes it.
TEST_F(DirectoryConnect, QuickBitsRefuseTheDisconnectOrCloseAfterIt)
{
    entry("LocalNet");
    directory_connect(window);
    block->quick = QUICK_NO_DISCONNECT;
    directory_disconnect(window);
    EXPECT_EQ(record().messages, (std::vector<int>{MSG_QUICK_REFUSES}));
    EXPECT_EQ(tty->online, 1);

    // A lost line is closed all the same.
    directory_connection_lost(window);
    EXPECT_EQ(tty->online, 0);
    // Still the one refusal from before: losing the line neither asks the quick bits nor shows a
    // message.
    EXPECT_EQ(record().messages.size(), 1u);

    directory_connect(window);
    // This replaces QUICK_NO_DISCONNECT rather than adding to it; with that bit still set the
    // disconnect would be refused.
    block->quick = QUICK_CLOSE_AFTER;
    directory_disconnect(window);
    EXPECT_EQ(tty->online, 0);
    // An ordinary disconnect leaves this at 0; here commands stay disabled while the window waits
    // to close.
    EXPECT_EQ(block->commandsDisabled, 1);
    // The program itself closes the window on timer 2; here it is enough
    // that the timer runs.
    EXPECT_TRUE(KillTimer(window, TIMER_QUICK_CLOSE));
}

TEST_F(DirectoryConnect, SerialEntryDialsAndFailsWithoutAPort)
{
    entry("Dial Up");
    directory_connect(window); // the serial line is not built: it does not open
    EXPECT_EQ(tty->online, 0);
    EXPECT_EQ(record().statuses.back(), STATUS_CONNECT_FAILED);
    entry("Modem Test");
    block->entryUseTapi = 1;
    directory_connect(window);
    // The record was not reset, so this exact list also shows that the failed dial above reported
    // itself through the status alone.
    EXPECT_EQ(record().messages, (std::vector<int>{MSG_TAPI_MODEM_TEST}));
}

TEST_F(DirectoryConnect, ReplyPromptHidesAPasswordAndKeepsTheAnswer)
{
    std::string title, shown;
    LRESULT mask = 0;
    // A default answer of asterisks marks a password prompt: the edit opens empty and masked. Any
    // real default, such as "guest" below, is shown in clear with no mask character.
    int ok = with_dialog([&] { return directory_reply_prompt(window, "Password for bbs", "******"); },
                         [&](HWND dlg) {
                             char t[128];
                             GetWindowText(dlg, t, sizeof t);
                             title = t;
                             shown = text_of(dlg, IDC_REPLY_EDIT);
                             mask = SendDlgItemMessage(dlg, IDC_REPLY_EDIT, EM_GETPASSWORDCHAR, 0, 0);
                             SetDlgItemText(dlg, IDC_REPLY_EDIT, "s3cret");
                             press(dlg, IDOK);
                         });
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(title, "Password for bbs");
    EXPECT_EQ(shown, "");
    EXPECT_EQ(mask, '*');
    EXPECT_STREQ(block->replyText, "s3cret");

    ok = with_dialog([&] { return directory_reply_prompt_id(window, STR_QUICK_CONNECT_PROMPT, "guest"); },
                     [&](HWND dlg) {
                         shown = text_of(dlg, IDC_REPLY_EDIT);
                         mask = SendDlgItemMessage(dlg, IDC_REPLY_EDIT, EM_GETPASSWORDCHAR, 0, 0);
                         press(dlg, IDCANCEL);
                     });
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(shown, "guest");
    // EM_GETPASSWORDCHAR gives 0 when the edit has no mask character.
    EXPECT_EQ(mask, 0);
    EXPECT_STREQ(block->replyText, "s3cret"); // a cancelled prompt keeps the last answer
}

TEST_F(DirectoryConnect, QuickConnectParsesTheHostAndAsksForTheConnect)
{
    entry("LocalNet");
    // The lambda supplies the 1 itself, so the outcome is read from block and the posted command
    // instead.
    int ok = with_dialog([&] { directory_quick_connect(window, 0); return 1; },
                         [&](HWND dlg) {
                             SetDlgItemText(dlg, IDC_QLOGIN_EDIT, "bbs.example.org:2300");
                             CheckDlgButton(dlg, IDC_QLOGIN_NO_SCRIPT, BST_CHECKED);
                             press(dlg, IDOK);
                         });
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(block->noScript, 1);
    // Quick connect only fills in block and posts the command; connecting is left to whoever
    // handles it. "bbs.example.org:2300" is split at the colon into phone and port, on top of the
    // Telnet Default entry.
    EXPECT_EQ(posted_command(), CMD_CONNECT_OR_COPY);
    EXPECT_STREQ(block->currentEntry, "Telnet Default");
    EXPECT_STREQ(block->phone, "bbs.example.org");
    EXPECT_EQ(block->telnetPort, 2300);
}

TEST_F(DirectoryConnect, QuickConnectWhileOnlineStartsACopy)
{
    entry("LocalNet");
    // Marking the line online by hand is enough to take the path that starts another copy.
    tty->online = 1;
    directory_quick_connect_text(window, "bbs.example.org", 1, 1);
    directory_quick_connect_text(window, "other.example", 0, 1);
    // The third argument becomes -q on the new copy's command line: 1 adds it, 0 leaves the host
    // alone.
    EXPECT_EQ(record().copies, (std::vector<std::string>{"bbs.example.org -q", "other.example"}));
    EXPECT_EQ(posted_command(), 0);
    EXPECT_STREQ(block->currentEntry, "LocalNet");
}

TEST_F(DirectoryConnect, PhoneBookListsTheHostsAndADoubleClickConnects)
{
    entry("LocalNet");
    // A host begins at column 54. "Example BBS" with its five blanks is 16 characters, so 38 more
    // are needed; "Library catalogue" is 17 and takes 37.
    const std::string pad(54 - 16, ' ');
    write_file(dir.file("phonebk.txt"), "Example BBS     " + pad + "bbs.example.org  \r\n"
                                        "A short line\r\n"
                                        "Library catalogue" + std::string(54 - 17, ' ') + "library.example:2323\r\n");
    std::vector<std::string> shown, hosts;
    with_dialog([&] { directory_phone_book(window); return 0; },
                [&](HWND dlg) {
                    shown = list_items(GetDlgItem(dlg, IDC_BOOK_LIST));
                    hosts = list_items(GetDlgItem(dlg, IDC_BOOK_HOSTS));
                    english::pump();
                    EXPECT_TRUE(LayerSaveWindowPng(dlg, test_png_path("directory_phone_book.png").c_str()));
                    // LB_SETCURSEL sends no notification to the parent, so the double click is
                    // sent separately. Index 2 is the third line, whose host carries port 2323.
                    SendDlgItemMessage(dlg, IDC_BOOK_LIST, LB_SETCURSEL, 2, 0);
                    notify(dlg, IDC_BOOK_LIST, LBN_DBLCLK);
                });
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "Example BBS");
    // The short line keeps an empty host, so an index in the visible list finds the right item in
    // the hosts list.
    EXPECT_EQ(hosts, (std::vector<std::string>{"bbs.example.org", "", "library.example:2323"}));
    EXPECT_EQ(posted_command(), CMD_CONNECT_OR_COPY);
    EXPECT_STREQ(block->phone, "library.example");
    EXPECT_EQ(block->telnetPort, 2323);
}

TEST_F(DirectoryConnect, PhoneBookFileMissingIsShown)
{
    block->protectPhoneBook = PROTECT_BOOK_ONLY; // host.txt, and the directory opens the book
    // No steps are queued here: with the file missing, the call has to return without putting up a
    // dialog.
    EXPECT_EQ(directory_open(window), DIRECTORY_CANCELLED);
    EXPECT_EQ(record().messages, (std::vector<int>{MSG_FILE_NOT_OPENED}));
    EXPECT_EQ(record().messageNames[0], dir.file("host.txt"));
}

} // namespace
