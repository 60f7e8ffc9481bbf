// The network tools: the finger client and its dialog's history, the lookup
// and own-address dialogs, and the trace replay's reading of trace lines.
#include "net_byte_server.h"
#include "net_connection_support.h"
#include "net/tools.h"

#include "english_support.h"
#include "peers.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

namespace {

using nettest::ByteServer;
using nettest::languageString;
using nettest::Terminal;

std::string itemText(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    int length = GetWindowTextLength(item);
    std::string text(size_t(length) + 1, '\0');
    GetWindowText(item, text.data(), length + 1);
    text.resize(size_t(length));
    return text;
}

struct Tools : ::testing::Test {
    void SetUp() override
    {
        ASSERT_NE(english::library(), nullptr);
        ASSERT_TRUE(term.bind());
        term.settings->languageLibrary = english::library();
    }
    void TearDown() override { net_set_finger_port(0); }
    Terminal term;
};

TEST_F(Tools, FingerSendsTheQueryAndShowsTheAnswerWithCrLf)
{
    struct Case {
        const char *user;
        std::string answer, request, shown;
    } cases[] = {
        {"someone", "line one\nline two\n", "someone\r\n", "line one\r\nline two\r\n"},
        // An answer with CR LF already gets CR CR LF, as the host sent a CR.
        // (the edit control hands CR CR LF back as a soft line break: nothing).
        {"", "users\r\n", "\r\n", "users"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        ByteServer server(c.answer);
        ASSERT_GT(server.port(), 0);
        net_set_finger_port(server.port());
        HWND dialog = english::show_dialog("FINGER");
        ASSERT_NE(dialog, nullptr);
        std::string query = std::string(c.user) + "@127.0.0.1";
        EXPECT_EQ(fingerQuery(dialog, term.tty, query.c_str()), 1);
        EXPECT_EQ(itemText(dialog, IDC_FINGER_RESULT), c.shown);
        EXPECT_EQ(itemText(dialog, IDC_NET_STATUS), "");
        english::close_dialog(dialog);
        EXPECT_EQ(server.request(), c.request);
    }
}

TEST_F(Tools, FingerReadsUpTo31400BytesAndStopsPastThem)
{
    for (int size : {FINGER_RESULT_LIMIT, FINGER_RESULT_LIMIT + 1}) {
        SCOPED_TRACE(size);
        ByteServer server(std::string(size_t(size), 'x'));
        net_set_finger_port(server.port());
        HWND dialog = english::show_dialog("FINGER");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(fingerQuery(dialog, term.tty, "u@127.0.0.1"), 1);
        std::string shown = itemText(dialog, IDC_FINGER_RESULT);
        if (size == FINGER_RESULT_LIMIT) {
            EXPECT_EQ(shown.size(), size_t(size));
            EXPECT_EQ(itemText(dialog, IDC_NET_STATUS), languageString(STATUS_FINGER_RECEIVING));
        } else {
            EXPECT_GT(shown.size(), size_t(FINGER_RESULT_LIMIT));
            EXPECT_EQ(itemText(dialog, IDC_NET_STATUS), languageString(STATUS_FINGER_TOO_LONG));
        }
        english::close_dialog(dialog);
    }
}

TEST_F(Tools, FingerFailuresShowTheirStatus)
{
    struct Case {
        const char *query;
        int port;
        int made;
        int status;
    } cases[] = {
        {"nobody", 0, 0, STATUS_FINGER_FORM},
        {"u@no-such-host.invalid", 0, 1, STATUS_FINGER_NO_HOST},
        {"u@127.0.0.1", peers::free_port(), 1, STATUS_FINGER_FAILED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        net_set_finger_port(c.port);
        HWND dialog = english::show_dialog("FINGER");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(fingerQuery(dialog, term.tty, c.query), c.made);
        EXPECT_EQ(itemText(dialog, IDC_NET_STATUS), languageString(c.status));
        english::close_dialog(dialog);
    }
    // The name that did not resolve had its box.
    ASSERT_EQ(term.boxTexts.size(), 1u) << ::testing::PrintToString(term.boxTexts);
    EXPECT_NE(term.boxTexts[0].find(languageString(MSG_HOST_NOT_FOUND)), std::string::npos) << term.boxTexts[0];
    EXPECT_NE(term.boxTexts[0].find("Error (11001)"), std::string::npos) << term.boxTexts[0];
}

TEST_F(Tools, FingerAgainstFingerd)
{
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    peers::Server server = peers::start_fingerd();
    ASSERT_TRUE(server.ok()) << server.error();
    net_set_finger_port(server.port());
    HWND dialog = english::show_dialog("FINGER");
    ASSERT_NE(dialog, nullptr);
    std::string query = user.name + "@127.0.0.1";
    EXPECT_EQ(fingerQuery(dialog, term.tty, query.c_str()), 1);
    std::string shown = itemText(dialog, IDC_FINGER_RESULT);
    EXPECT_NE(shown.find("Login: " + user.name), std::string::npos) << shown << server.log();
    english::close_dialog(dialog);
}

// Runs script on the dialog with the caption once it is up (from a timer,
// inside the dialog's own loop).
struct DialogScript {
    static std::function<void(HWND)> &script()
    {
        static std::function<void(HWND)> s;
        return s;
    }
    static std::string &caption()
    {
        static std::string c;
        return c;
    }
    static void CALLBACK tick(HWND, UINT, UINT id, DWORD)
    {
        HWND dialog = FindWindow("#32770", caption().c_str());
        // WM_INITDIALOG's lookups dispatch messages: wait until it is done.
        if (!dialog || !ready()(dialog))
            return;
        KillTimer(nullptr, id);
        script()(dialog);
    }
    static std::function<bool(HWND)> &ready()
    {
        static std::function<bool(HWND)> r;
        return r;
    }
    DialogScript(const char *title, std::function<void(HWND)> body, std::function<bool(HWND)> isReady = {})
    {
        caption() = title;
        ready() = isReady ? std::move(isReady) : [](HWND) { return true; };
        script() = std::move(body);
        SetTimer(nullptr, 0, 50, tick);
    }
};

TEST_F(Tools, FingerHistoryIsReadAndWrittenBackOnCancel)
{
    TempDir dir;
    std::string ini = dir.path() + "/plovan.ini";
    write_file(ini, "[TERM]\nFinger00=a@h\nFinger01=b@h\nFinger02=c@h\n");
    strcpy(term.settings->settingsFile, ini.c_str());
    int count = -1;
    DialogScript run("Finger", [&](HWND dialog) {
        count = int(SendDlgItemMessage(dialog, IDC_NET_NAME, CB_GETCOUNT, 0, 0));
        SetDlgItemText(dialog, IDC_NET_NAME, "b@h");
        SendMessage(dialog, WM_COMMAND, IDC_FINGER_REMOVE, 0);
        // Remove takes only the exact text.
        SetDlgItemText(dialog, IDC_NET_NAME, "A@H");
        SendMessage(dialog, WM_COMMAND, IDC_FINGER_REMOVE, 0);
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    net_show_finger(term.window, term.tty);
    EXPECT_EQ(count, 3);
    char value[64];
    struct Key {
        const char *key, *value;
    } expected[] = {{"Finger00", "a@h"}, {"Finger01", "c@h"}, {"Finger02", "c@h"}};
    for (const Key &k : expected) {
        GetPrivateProfileString("TERM", k.key, "", value, sizeof value, ini.c_str());
        EXPECT_STREQ(value, k.value) << k.key;
    }
}

TEST_F(Tools, ResolveDialogLooksUpNamesAndAddresses)
{
    strcpy(term.settings->currentEntry, "localhost");
    std::string opened, byName, byAddress, nameOfAddress;
    DialogScript run("Look Up Host", [&](HWND dialog) {
        opened = itemText(dialog, IDC_NET_NAME);
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
        byName = itemText(dialog, IDC_NET_ADDRESS);
        SetDlgItemText(dialog, IDC_NET_NAME, "");
        SetDlgItemText(dialog, IDC_NET_ADDRESS, "127.0.0.1");
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
        byAddress = itemText(dialog, IDC_NET_ADDRESS);
        nameOfAddress = itemText(dialog, IDC_NET_NAME);
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    net_show_resolve(term.window, term.tty);
    EXPECT_EQ(opened, "localhost");
    EXPECT_EQ(byName, "127.0.0.1");
    EXPECT_EQ(byAddress, "127.0.0.1");
    EXPECT_EQ(nameOfAddress, "localhost");
}

TEST_F(Tools, OwnAddressIsTheMachinesOrTheConnectionsEnd)
{
    char name[NET_NAME_MAX], address[NET_NAME_MAX];
    ownNameAndAddress(term.tty, name, address);
    char host[256] = "";
    socketTable()->gethostname(host, sizeof host);
    EXPECT_STREQ(name, host);
    EXPECT_NE(socketTable()->inet_addr(address), INADDR_NONE) << address;

    ByteServer server("");
    ASSERT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", server.port()), 1);
    ownNameAndAddress(term.tty, name, address);
    EXPECT_STREQ(address, "127.0.0.1");
    std::string shown;
    DialogScript run(
        "This Computer",
        [&](HWND dialog) {
            shown = itemText(dialog, IDC_NET_ADDRESS);
            SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        },
        [](HWND dialog) { return !itemText(dialog, IDC_NET_NAME).empty(); });
    EXPECT_EQ(net_show_who(term.window, term.tty), IDCANCEL);
    EXPECT_EQ(shown, "127.0.0.1");
    closeTelnetSocket(term.tty);
}

TEST_F(Tools, ReplayTakesTheReceivedLinesOnly)
{
    TempDir dir;
    std::string path = dir.path() + "/t.txt";
    std::string longLine = "SENT " + std::string(90, 'x') + "< 0x0000   5A 5A";
    write_file(path,
               "< 0x0000   48 65 6C 6C 6F 0D 0A                                *Hello..         *\n"
               "> 0x0000   41 42                                               *AB              *\n"
               "RCVD WILL ECHO\n" +
                   longLine +
                   "\n"
                   "< 0x0000   FF FF 41 4G 42                                      *..A.B           *\n"
                   "<0x0000    43\n"
                   "< 0x0010   31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 *1234567890123456*\n");
    term.settings->network = CONNECTION_NETWORK;
    EXPECT_EQ(net_trace_replay(term.window, term.tty, path.c_str()), 3);
    // IAC IAC is one 255; the field "4G" ends its line; 16 bytes at most.
    EXPECT_EQ(term.received, "Hello\r\n\xff" "A1234567890123456");
    EXPECT_EQ(term.tty->online, 0);

    EXPECT_EQ(net_trace_replay(term.window, term.tty, (dir.path() + "/missing.txt").c_str()), -1);
    EXPECT_EQ(term.boxTexts.size(), 1u);
}

}  // namespace

namespace {

TEST_F(Tools, BreakInterruptAndOwnAddressReachTheHost)
{
    ByteServer server("");
    ASSERT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", server.port()), 1);
    EXPECT_EQ(net_command(term.window, CMD_SEND_BREAK_SHORT, 0), 1);
    EXPECT_EQ(net_command(term.window, CMD_SEND_INTERRUPT, 0), 1);
    EXPECT_EQ(net_command(term.window, CMD_TYPE_OWN_ADDRESS, 0), 1);
    netSendKey(term.tty, '\n');
    ASSERT_TRUE(term.pumpUntil([&] { return !server.request().empty(); }, 3000));
    EXPECT_EQ(server.request(), "\xff\xf3"
                                "\xff\xf4\xff\xee\xff\xf5"
                                "127.0.0.1\n");
    closeTelnetSocket(term.tty);
    // Without a connection the address is not typed: nothing to send to.
    EXPECT_EQ(typeOwnAddress(term.window, term.tty, "%d.%d.%d.%d"), 0);
}

}  // namespace

namespace {

// Answers the file dialog titled "Trace File" with a path.
struct FileDialogAnswer {
    static std::string &path()
    {
        static std::string p;
        return p;
    }
    static void CALLBACK tick(HWND, UINT, UINT id, DWORD)
    {
        HWND dialog = FindWindow("#32770", "Trace File");
        if (!dialog)
            return;
        KillTimer(nullptr, id);
        SetDlgItemText(dialog, edt1, path().c_str());
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
    }
    explicit FileDialogAnswer(const std::string &p)
    {
        path() = p;
        SetTimer(nullptr, 0, 50, tick);
    }
};

TEST_F(Tools, TraceCommandTogglesTheFileAndTheCheckAndReplayReadsIt)
{
    TempDir dir;
    strcpy(term.settings->logging, (dir.path() + "/").c_str());
    HMENU menu = CreateMenu();
    AppendMenu(menu, MF_STRING, CMD_TRACE_FILE, "Trace");
    term.settings->mainMenu = menu;
    std::string path = dir.file("chosen.txt");
    {
        FileDialogAnswer answer(path);
        EXPECT_EQ(net_command(term.window, CMD_TRACE_FILE, 0), 1);
    }
    EXPECT_NE(net_trace(term.tty), nullptr);
    EXPECT_TRUE(GetMenuState(menu, CMD_TRACE_FILE, MF_BYCOMMAND) & MF_CHECKED);
    traceHexDump(net_trace(term.tty), '<', reinterpret_cast<const uint8_t *>("hi"), 2);
    EXPECT_EQ(net_command(term.window, CMD_TRACE_FILE, 0), 1);
    EXPECT_EQ(net_trace(term.tty), nullptr);
    EXPECT_FALSE(GetMenuState(menu, CMD_TRACE_FILE, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(read_file(path).substr(0, 2), "< ");

    // The replay proposes the trace chosen last.
    {
        FileDialogAnswer answer(path);
        EXPECT_EQ(net_command(term.window, CMD_TRACE_REPLAY, 0), 1);
    }
    EXPECT_EQ(term.received, "hi");
    term.settings->mainMenu = nullptr;
    DestroyMenu(menu);
}

}  // namespace
