// The directory dialog driven through its controls on the real layer, with
// the settings file in a fresh folder: listing, showing an entry, add,
// change, delete and the refusals; and the pure text work beneath it (the
// dial string, the names listed, phone book lines).
#include "directory_fixture.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace dirtest;

namespace {

// Tests the directory at two levels. The DirectoryDialog tests open the modal dialog through
// open_with, work its controls by messages, copy what they see into locals, and compare after it
// has closed, along with the settings file, block and record(). The tests after them call the text
// functions directly with literal strings and need no window. Both rest on the same rule: an entry
// is a section that follows the [Phone Directory] line in the settings file. The variable here
// registers the private runtime directory before the tests run.
const auto *const runtime_env = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("plovan-directory"));

// Each test works on a freshly written copy of plovan.ini, so adding, changing or deleting entries
// in one cannot disturb the next.
class DirectoryDialog : public DirectoryTest {
protected:
    void SetUp() override
    {
        DirectoryTest::SetUp();
        settings(read_file(PLOVAN_TEST_DATA_DIR "/directory/plovan.ini"));
    }

    // Opens the directory, runs body on the dialog once it is up, and
    // returns the directory's result (99 when body left the dialog open).
    int open_with(std::function<void(HWND)> body)
    {
        // Queued first, since directory_open below does not return while the dialog is up; the
        // steps run from inside its message loop.
        dlgtest::run_steps({
            dlgtest::wait_until([] { return dlgtest::class_of(top_dialog()) == "#32770"; }),
            [body] { body(top_dialog()); },
            [] {
                // Ends a dialog that body left open, so that the test fails on its result instead
                // of hanging.
                HWND d = top_dialog();
                if (dlgtest::class_of(d) == "#32770")
                    EndDialog(d, 99);
            },
        });
        return directory_open(window);
    }
};

TEST_F(DirectoryDialog, ListsTheEntriesAndShowsTheCurrentOne)
{
    entry("Bbs [one]");
    std::vector<std::string> listed, keys, emulations;
    std::string name, phone, port, phoneLabel, keyShown, emulationShown;
    HBRUSH listBrush = nullptr, labelBrush = nullptr;
    COLORREF listText = 0, listBack = 0, labelBack = 0;
    // The controls are gone once the dialog closes, so everything needed is copied out here and
    // judged afterwards.
    int result = open_with([&](HWND dlg) {
        listed = list_items(GetDlgItem(dlg, IDC_DIR_LIST));
        keys = list_items(GetDlgItem(dlg, IDC_DIR_KEYS), true);
        emulations = list_items(GetDlgItem(dlg, IDC_DIR_EMULATION), true);
        name = text_of(dlg, IDC_DIR_NAME);
        phone = text_of(dlg, IDC_DIR_PHONE);
        port = text_of(dlg, IDC_DIR_PORT_SUFFIX);
        phoneLabel = text_of(dlg, IDC_DIR_LABEL_PHONE);
        keyShown = text_of(dlg, IDC_DIR_KEYS);
        emulationShown = text_of(dlg, IDC_DIR_EMULATION);
        HWND list = GetDlgItem(dlg, IDC_DIR_LIST);
        HDC dc = GetDC(list);
        // WM_CTLCOLOR in its 16-bit form packs the control's handle in the low word and its kind
        // in the high word. Sending it by hand makes the dialog set its colours on dc, where they
        // can be read back.
        listBrush = (HBRUSH)SendMessage(dlg, WM_CTLCOLOR, (WPARAM)dc, MAKELPARAM(LOWORD((UINT_PTR)list), CTLCOLOR_LISTBOX));
        listText = GetTextColor(dc);
        listBack = GetBkColor(dc);
        HWND label = GetDlgItem(dlg, IDC_DIR_LABEL_PHONE);
        // The same dc is used again and its colours are overwritten, so those of the list had to
        // be read before this.
        labelBrush = (HBRUSH)SendMessage(dlg, WM_CTLCOLOR, (WPARAM)dc, MAKELPARAM(LOWORD((UINT_PTR)label), CTLCOLOR_STATIC));
        labelBack = GetBkColor(dc);
        // Each GetDC needs its ReleaseDC, with the same window.
        ReleaseDC(list, dc);
        english::pump();
        EXPECT_TRUE(LayerSaveWindowPng(dlg, test_png_path("directory_dialog.png").c_str()));
        press(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, DIRECTORY_CANCELLED);
    // "Early" comes before [Phone Directory]; the key sets too.
    EXPECT_EQ(listed, (std::vector<std::string>{"Modem Test", "Telnet Default", "LocalNet", "Bbs [one]",
                                                "Long Name", "Dial Up"}));
    EXPECT_EQ(keys, (std::vector<std::string>{"DEFAULT", "VMS", "WYSE"}));
    // The combo offers exactly the codes that the shell's emulation table counts.
    EXPECT_EQ((int)emulations.size(), shell_emulation_count());
    EXPECT_EQ(name, "Bbs [one]");
    EXPECT_EQ(phone, "10.1.2.3");
    EXPECT_EQ(port, "2323");
    // The label follows the kind of entry: a network entry asks for a host address, a serial one
    // for a phone number.
    EXPECT_EQ(phoneLabel, "&Host address:");
    EXPECT_EQ(keyShown, "WYSE");
    EXPECT_EQ(emulationShown, "VT100 BBS");
    // The list in the colours of [Phone Directory], the labels on grey.
    EXPECT_EQ(block->directoryListForeground, RGB(255, 255, 0));
    EXPECT_EQ(block->directoryListBackground, RGB(0, 0, 128));
    EXPECT_NE(listBrush, nullptr);
    EXPECT_EQ(listText, RGB(255, 255, 0));
    EXPECT_EQ(listBack, RGB(0, 0, 128));
    EXPECT_NE(labelBrush, nullptr);
    EXPECT_EQ(labelBack, RGB(192, 192, 192));
}

// An entry placed before [Phone Directory] can be current without being in the list, so the dialog
// has to choose another to show. The line settings expected here are those of Modem Test, not of
// Early.
TEST_F(DirectoryDialog, SerialEntryShowsItsLineAndAnUnlistedCurrentEntryFallsBackToModemTest)
{
    entry("Early"); // before [Phone Directory]: current, but not listed
    std::string name, baud, parity, bits, stop, phoneLabel;
    BOOL pinEnabled = FALSE;
    open_with([&](HWND dlg) {
        name = text_of(dlg, IDC_DIR_NAME);
        baud = text_of(dlg, IDC_DIR_BAUD);
        parity = text_of(dlg, IDC_DIR_PARITY);
        bits = text_of(dlg, IDC_DIR_DATABITS);
        stop = text_of(dlg, IDC_DIR_STOPBITS);
        phoneLabel = text_of(dlg, IDC_DIR_LABEL_PHONE);
        pinEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_DIR_PINFLAG));
        press(dlg, IDCANCEL);
    });
    EXPECT_EQ(name, "Modem Test");
    EXPECT_EQ(baud, "9600");
    EXPECT_EQ(parity, "E");
    EXPECT_EQ(bits, "7");
    EXPECT_EQ(stop, "2.0");
    EXPECT_EQ(phoneLabel, "Phone num&ber:");
    // The PIN box can be used because the entry shown is a serial one.
    EXPECT_TRUE(pinEnabled);
    // The cancelled dialog still moved to the entry it showed.
    EXPECT_STREQ(block->currentEntry, "Modem Test");
    EXPECT_EQ(record().displays, 1);
}

TEST_F(DirectoryDialog, WithoutAPhoneDirectoryLineOrFileTheListIsEmpty)
{
    // The entry's section exists, but with no [Phone Directory] line before it nothing counts as
    // listed.
    settings("[TERM]\nHOST=Modem Test\n[Modem Test]\nemulation=11\n");
    entry("Modem Test");
    // An empty list gives 0, so a start of -1 shows that the body really read the count.
    int count = -1;
    open_with([&](HWND dlg) {
        count = (int)SendDlgItemMessage(dlg, IDC_DIR_LIST, LB_GETCOUNT, 0, 0);
        press(dlg, IDCANCEL);
    });
    EXPECT_EQ(count, 0);
    // A file without a directory is not an error: it was read, it just lists nothing.
    EXPECT_TRUE(record().messages.empty());
    // Without colours of its own the list is green on black.
    EXPECT_EQ(block->directoryListForeground, RGB(0, 255, 0));
    EXPECT_EQ(block->directoryListBackground, RGB(0, 0, 0));

    // A settings file that cannot be read is named; the dialog still opens.
    std::remove(block->settingsFile);
    open_with([&](HWND dlg) {
        count = (int)SendDlgItemMessage(dlg, IDC_DIR_LIST, LB_GETCOUNT, 0, 0);
        press(dlg, IDCANCEL);
    });
    EXPECT_EQ(count, 0);
    // The first opening left the record empty, so this one message belongs to the unreadable file.
    EXPECT_EQ(record().messages, (std::vector<int>{MSG_FILE_NOT_OPENED}));
    EXPECT_EQ(record().messageNames[0], block->settingsFile);
}

// Follows the number of listed entries through one session: 6 from the file, 7 after the add, 6
// after the delete and 7 again after the rename.
TEST_F(DirectoryDialog, AddChangeAndDeleteReachTheSettingsFile)
{
    entry("LocalNet");
    int listedAfterAdd = 0, listedAfterDelete = 0, listedAfterRename = 0;
    std::string selectedAfterDelete;
    int result = open_with([&](HWND dlg) {
        SetDlgItemText(dlg, IDC_DIR_NAME, "New Host");
        SetDlgItemText(dlg, IDC_DIR_PHONE, "10.0.0.9");
        // An empty port is not stored as empty: the new entry gets 23, the standard telnet port.
        SetDlgItemText(dlg, IDC_DIR_PORT_SUFFIX, "");
        press(dlg, IDC_DIR_ADD);
        listedAfterAdd = (int)SendDlgItemMessage(dlg, IDC_DIR_LIST, LB_GETCOUNT, 0, 0);

        select_entry(dlg, "Long Name");
        SetDlgItemText(dlg, IDC_DIR_PHONE, "other.example");
        SetDlgItemText(dlg, IDC_DIR_PORT_SUFFIX, "2424");
        // Only the phone and port were edited, so the entry's emulation must still be 13 in the
        // file afterwards.
        press(dlg, IDC_DIR_CHANGE);

        select_entry(dlg, "Dial Up");
        press(dlg, IDC_DIR_DELETE);
        listedAfterDelete = (int)SendDlgItemMessage(dlg, IDC_DIR_LIST, LB_GETCOUNT, 0, 0);
        selectedAfterDelete = text_of(dlg, IDC_DIR_NAME);
        // A changed name is stored as an entry of its own and listed.
        SetDlgItemText(dlg, IDC_DIR_NAME, "Renamed");
        // The delete left Long Name showing, so Renamed is stored with that entry's fields,
        // including other.example. Long Name itself stays, which is why the count rises by one.
        press(dlg, IDC_DIR_CHANGE);
        listedAfterRename = (int)SendDlgItemMessage(dlg, IDC_DIR_LIST, LB_GETCOUNT, 0, 0);
        press(dlg, IDOK);
    });
    EXPECT_EQ(result, DIRECTORY_CLOSED);
    EXPECT_EQ(listedAfterAdd, 7);
    EXPECT_EQ(value("New Host", "Phone"), "10.0.0.9");
    EXPECT_EQ(value("New Host", "TELNETPORT"), "23");
    EXPECT_EQ(value("Long Name", "Phone"), "other.example");
    EXPECT_EQ(value("Long Name", "TELNETPORT"), "2424");
    EXPECT_EQ(value("Long Name", "emulation"), "13");
    EXPECT_EQ(value("Dial Up", "Phone"), "<none>");
    EXPECT_EQ(listedAfterDelete, 6);
    EXPECT_EQ(selectedAfterDelete, "Long Name"); // the item before it
    EXPECT_EQ(listedAfterRename, 7);
    EXPECT_EQ(value("Renamed", "Phone"), "other.example");
    EXPECT_EQ(value("Long Name", "Phone"), "other.example");
    // The entry stored last becomes the current one in the file too.
    EXPECT_EQ(value("TERM", "HOST"), "Renamed");
    EXPECT_TRUE(record().messages.empty());
    // The added entry lands at the end of the file, so it is listed.
    std::vector<std::string> again;
    open_with([&](HWND dlg) {
        again = list_items(GetDlgItem(dlg, IDC_DIR_LIST));
        press(dlg, IDCANCEL);
    });
    // New entries go to the end in the order they were stored, so the add comes just before the
    // rename.
    EXPECT_EQ(again[again.size() - 2], "New Host");
    EXPECT_EQ(again.back(), "Renamed");
}

TEST_F(DirectoryDialog, RefusalsLeaveTheFileAsItWas)
{
    entry("LocalNet");
    // The whole text is kept, so that any write, even one restoring the same values, would have to
    // leave it identical.
    const std::string before = read_file(block->settingsFile);
    open_with([&](HWND dlg) {
        // These two entries cannot be deleted; each attempt gives one message naming the entry.
        select_entry(dlg, "Modem Test");
        press(dlg, IDC_DIR_DELETE);
        select_entry(dlg, "Telnet Default");
        press(dlg, IDC_DIR_DELETE);
        // The leading space is refused by Change, Add and Connect alike, which makes three of the
        // five messages expected below.
        SetDlgItemText(dlg, IDC_DIR_NAME, " Spaced");
        press(dlg, IDC_DIR_CHANGE);
        press(dlg, IDC_DIR_ADD);
        // A refused store keeps the dialog open with what was typed.
        press(dlg, IDC_DIR_CONNECT);
        EXPECT_EQ(text_of(dlg, IDC_DIR_NAME), " Spaced");
        // A delete the file does not take leaves the list as it was.
        block->settingsReadOnly = 1;
        // Choosing another entry drops the refused name. The delete then fails at the file and
        // adds no message, but the list must still hold all 6.
        select_entry(dlg, "Long Name");
        press(dlg, IDC_DIR_DELETE);
        EXPECT_EQ(SendDlgItemMessage(dlg, IDC_DIR_LIST, LB_GETCOUNT, 0, 0), 6);
        press(dlg, IDCANCEL);
    });
    EXPECT_EQ(record().messages,
              (std::vector<int>{MSG_ENTRY_PROTECTED, MSG_ENTRY_PROTECTED, MSG_NAME_LEADING_SPACE,
                                MSG_NAME_LEADING_SPACE, MSG_NAME_LEADING_SPACE}));
    EXPECT_EQ(record().messageNames[0], "Modem Test");
    EXPECT_EQ(record().messageNames[1], "Telnet Default");
    EXPECT_EQ(read_file(block->settingsFile), before);
}

TEST_F(DirectoryDialog, WhileConnectedEntriesStayAndConnectStartsACopy)
{
    entry("LocalNet");
    // Set by hand, so the dialog sees an open line without a connect having run.
    tty->online = 1;
    const std::string before = read_file(block->settingsFile);
    BOOL okEnabled = TRUE, addEnabled = TRUE;
    int result = open_with([&](HWND dlg) {
        okEnabled = IsWindowEnabled(GetDlgItem(dlg, IDOK));
        addEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_DIR_ADD));
        select_entry(dlg, "Long Name");
        // The button still answers while connected, but with a refusal instead of a change.
        press(dlg, IDC_DIR_CHANGE);
        notify(dlg, IDC_DIR_LIST, LBN_DBLCLK);
    });
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(addEnabled);
    EXPECT_EQ(record().messages, (std::vector<int>{MSG_CHANGE_WHILE_CONNECTED}));
    // The name holds a space, so it is quoted to reach the new copy as one argument.
    EXPECT_EQ(record().copies, (std::vector<std::string>{"\"Long Name\""}));
    EXPECT_EQ(result, DIRECTORY_CLOSED); // this copy does not connect
    EXPECT_STREQ(block->currentEntry, "LocalNet");
    EXPECT_EQ(read_file(block->settingsFile), before);
}

// Connect stores the edited fields, makes the entry current and closes with DIRECTORY_CONNECT;
// opening the line is up to the caller.
TEST_F(DirectoryDialog, ConnectStoresTheEntryAndAsksForTheConnect)
{
    entry("LocalNet");
    int result = open_with([&](HWND dlg) {
        select_entry(dlg, "Dial Up");
        SetDlgItemText(dlg, IDC_DIR_BAUD, "19200");
        // Typed words are turned into codes: "odd" is stored as 1 and "1.5 bits" also as 1, the
        // values of ODDPARITY and ONE5STOPBITS in Windows. A stored StopBits of 1 is therefore not
        // one stop bit.
        SetDlgItemText(dlg, IDC_DIR_PARITY, "odd");
        SetDlgItemText(dlg, IDC_DIR_STOPBITS, "1.5 bits");
        press(dlg, IDC_DIR_CONNECT);
    });
    EXPECT_EQ(result, DIRECTORY_CONNECT);
    EXPECT_STREQ(block->currentEntry, "Dial Up");
    EXPECT_EQ(block->network, CONNECTION_SERIAL);
    // These come from the chosen entry, not from LocalNet, and shape the dial string: P in the
    // suffix is where the PIN goes.
    EXPECT_EQ(block->pinFlag, 1);
    EXPECT_STREQ(block->suffix, "P#");
    EXPECT_EQ(value("Dial Up", "Baud"), "19200");
    EXPECT_EQ(value("Dial Up", "Parity"), "1");
    EXPECT_EQ(value("Dial Up", "StopBits"), "1");
    EXPECT_EQ(value("TERM", "HOST"), "Dial Up");
}

TEST_F(DirectoryDialog, ProtectedPhoneBookKeepsTheEntrySettingsFromBeingChanged)
{
    entry("Bbs [one]");
    block->protectPhoneBook = 1;
    std::vector<int> enabled;
    open_with([&](HWND dlg) {
        // The order of the ids matters, as the result is compared by position: the first four are
        // locked, while name, phone, keys, Add and Connect stay usable.
        for (int id : {IDC_DIR_EMULATION, IDC_DIR_NETWORK, IDC_DIR_SCRIPT, IDC_DIR_PORT_SUFFIX, IDC_DIR_NAME,
                       IDC_DIR_PHONE, IDC_DIR_KEYS, IDC_DIR_ADD, IDC_DIR_CONNECT})
            enabled.push_back(IsWindowEnabled(GetDlgItem(dlg, id)) ? 1 : 0);
        // Help leaves the dialog open, so it still has to be cancelled.
        press(dlg, IDC_DIR_HELP);
        press(dlg, IDCANCEL);
    });
    EXPECT_EQ(enabled, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(record().helpTopics, (std::vector<std::string>{"Directory Maintenance"}));
}

// ---- The pure text work: dial string, listed names, phone book lines ----


struct DialCase {
    // The three parts are joined in this order, and with pinFlag set and a PIN stored, each
    // capital P of the suffix is replaced by the PIN.
    const char *prefix, *phone, *suffix;
    int pinFlag;
    const char *pin;
    const char *dialled;
};

TEST(DirectoryDialString, PrefixPhoneAndSuffixWithThePin)
{
    const DialCase cases[] = {
        {"ATDT", "5551234", "P#", 1, "4321", "ATDT55512344321#"},
        {"ATDT", "5551234", "P#", 0, "4321", "ATDT5551234P#"},   // PINFLAG 0: as written
        {"ATDT", "5551234", "P#", 1, "", "ATDT5551234P#"},       // no PIN stored
        {"ATDT", "5551234", "PP,P", 1, "9", "ATDT555123499,9"},  // every P
        {"ATDT", "5551234", "p#", 1, "9", "ATDT5551234p#"},      // only the capital
        {"", "5551234", "", 0, "", "5551234"},
        {"ATDT", "", "P#", 1, "4321", ""},                       // no number: nothing dialled
    };
    for (const DialCase &c : cases) {
        char out[128];
        // The result is the length without the closing zero, so a missing phone number gives 0 and
        // an empty string, even though a prefix is there.
        int n = directory_dial_string(c.prefix, c.phone, c.suffix, c.pinFlag, c.pin, out, sizeof out);
        EXPECT_STREQ(out, c.dialled) << c.phone << " " << c.suffix << " flag " << c.pinFlag;
        EXPECT_EQ(n, (int)std::string(c.dialled).size());
    }
}

TEST(DirectoryDialString, TooLongForTheFieldIsRefusedNotCut)
{
    // The full string "ATDT5551234" needs 11 characters and a closing zero, 12 bytes against 8. A
    // shortened number would reach somebody else, so the result is -1 and an empty string.
    char out[8];
    EXPECT_EQ(directory_dial_string("ATDT", "5551234", "", 0, "", out, sizeof out), -1);
    EXPECT_STREQ(out, "");
}

// The callback for both listing functions. The name is copied into a std::string at once, so it
// need not outlive the call; context must point to a vector of strings.
void collect(void *context, const char *name) { ((std::vector<std::string> *)context)->push_back(name); }

std::vector<std::string> names(const char *text)
{
    std::vector<std::string> out;
    // The returned count has to match the number of times the callback was called.
    int count = directory_list_names(text, collect, &out);
    EXPECT_EQ(count, (int)out.size());
    return out;
}

// Only a "[" in the first column starts a section, so "  [Indented]" is passed over, while "[Open"
// without a closing bracket still counts and runs to the end of its line. Lines such as
// ForegroundColor are skipped, and names are not sorted: B stays before A.
TEST(DirectoryListing, SectionsAfterThePhoneDirectoryLineInFileOrder)
{
    EXPECT_TRUE(names("[TERM]\nHOST=a\n[Entry]\nPhone=1\n").empty()); // no [Phone Directory]
    EXPECT_TRUE(names("").empty());
    EXPECT_EQ(names("[Before]\r\n[Phone Directory]\r\nForegroundColor=1,2,3\r\n[B]\r\n[A]\r\n"),
              (std::vector<std::string>{"B", "A"}));
    // Cut at the last "]": a name may hold brackets; text after it is dropped.
    EXPECT_EQ(names("[Phone Directory]\n[Bbs [one]]\n[Odd] ; note\n[Open\n  [Indented]\n"),
              (std::vector<std::string>{"Bbs [one]", "Odd", "Open"}));
}

TEST(DirectoryListing, KeySetsAreTheKeysSections)
{
    std::vector<std::string> out;
    // The prefix KEYS- is matched in either case and removed, but the rest keeps its spelling.
    // "[KEYS-]" has no name left and "[KEYSX]" lacks the dash, so neither is listed.
    directory_list_key_sets("[KEYS-VT]\n[keys-wyse]\n[KEYS-]\n[KEYSX]\n[Phone Directory]\n", collect, &out);
    EXPECT_EQ(out, (std::vector<std::string>{"VT", "wyse"}));
}

TEST(DirectoryPhoneBook, DisplayTextIsFiftyFourCharactersAndTheHostTheRest)
{
    // The text column is exactly 54 characters wide, so a line needs at least 55 to have a host;
    // the case with a lone "h" is the shortest that does. Blanks and line ends are trimmed from
    // both parts.
    const std::string text54(54, 'x');
    struct {
        std::string line, text, host;
    } cases[] = {
        {"Short line   \r\n", "Short line", ""},          // shorter than 55: no host
        {text54 + "bbs.example.org  \r\n", text54, "bbs.example.org"},
        {text54, text54, ""},
        {text54 + "h\r", text54, "h"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        // Room for the 54 characters of the text column and its closing zero.
        char text[64], host[256];
        directory_book_line(c.line.c_str(), text, sizeof text, host, sizeof host);
        // c.text is a std::string, so this compares the characters and not the addresses.
        EXPECT_EQ(text, c.text) << c.line;
        EXPECT_EQ(host, c.host) << c.line;
    }
}

TEST(DirectoryEmulations, EveryOfferedCodeHasItsName)
{
    EXPECT_EQ(shell_emulation_string(1), 3211);
    EXPECT_EQ(shell_emulation_string(21), 3226);
    // A code that is not offered has no string, yet 15 still has a terminal name below, so the two
    // lookups do not fail together.
    EXPECT_EQ(shell_emulation_string(15), 0); // not offered
    for (int i = 0; i < shell_emulation_count(); ++i) {
        EXPECT_NE(shell_emulation_string(shell_emulation_code(i)), 0);
        // Offered codes must have a name to give the host. Code 7 yields an empty one below, so it
        // could not be offered without breaking this loop.
        EXPECT_STRNE(shell_emulation_term_name(shell_emulation_code(i)), "");
    }
    // What a telnet host is told as the terminal type.
    EXPECT_STREQ(shell_emulation_term_name(12), "vt102");
    EXPECT_STREQ(shell_emulation_term_name(15), "vt100");
    EXPECT_STREQ(shell_emulation_term_name(5), "ba80-08");
    EXPECT_STREQ(shell_emulation_term_name(7), "");
}

// The file is passed with -i in quotes. A path holding a quote would end them early, so there the
// line goes out without the file; an empty path adds nothing either.
TEST(DirectoryCopyLine, TheSettingsFileGoesFirstWhenTheLineCanCarryIt)
{
    struct {
        const char *file, *line, *expected;
    } cases[] = {
        {"/home/u/plovan.ini", "\"Long Name\"", "-i \"/home/u/plovan.ini\" \"Long Name\""},
        {"/home/u/plovan.ini", "-c", "-i \"/home/u/plovan.ini\" -c"}, // before -c, which takes a value
        {"/home/u/.Shell/plovan.ini", "host", "host"},                 // would read as a connection file
        {"/odd\"name.ini", "host", "host"},
        {"", "host -q", "host -q"},
    };
    for (const auto &c : cases) {
        // COPY_LINE_MAX counts the characters alone, so one more byte holds the closing zero.
        char out[COPY_LINE_MAX + 1];
        EXPECT_GE(directory_copy_line(c.file, c.line, out, sizeof out), 0);
        EXPECT_STREQ(out, c.expected) << c.file;
    }
    // The whole line would take 28 characters. It does not fit in 16 bytes, and the call answers
    // -1 instead of dropping the file or cutting the host.
    char small[16];
    EXPECT_EQ(directory_copy_line("/home/u/plovan.ini", "host", small, sizeof small), -1);
}

} // namespace
