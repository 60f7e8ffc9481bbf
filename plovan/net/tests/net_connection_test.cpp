// The terminal's network connection against real servers on 127.0.0.1: a
// telnet login typed through the key path, the terminal type and window
// size the host sees, SOCKS 4 through dante, rlogin, the peer's close, the
// failures of the open and the connection-event datagrams.
#include "net_byte_server.h"
#include "net_connection_support.h"
#include "net/notice.h"
#include "net/tools.h"
#include "english_support.h"
#include "testsupport.h"

#include "peers.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using nettest::Terminal;

// The marker is split by the quotes so that the echoed command line does
// not match what the command prints.
std::string marked(const std::string &command) { return "echo \"OU\"T-$(" + command + ")-END\r"; }

std::string outputOf(Terminal &term, const std::string &command)
{
    size_t from = term.received.size();
    term.type(marked(command));
    if (!term.waitFor("OUT-", 10000, from))
        return "(no answer) " + term.received.substr(from);
    size_t at = term.received.find("OUT-", from) + 4;
    if (!term.waitFor("-END", 10000, at))
        return "(no end) " + term.received.substr(from);
    return term.received.substr(at, term.received.find("-END", at) - at);
}

// Logs the test user in through telnetd; true at the shell prompt.
bool telnetLogin(Terminal &term, const peers::TestUser &user)
{
    if (!term.waitFor("login: "))
        return false;
    term.type(user.name + "\r");
    if (!term.waitFor("Password: "))
        return false;
    term.type(user.password + "\r");
    // login drops what was typed ahead: wait for the prompt.
    return term.waitFor("$ ");
}

TEST(NetConnection, TelnetLoginShowsOutputTerminalTypeAndWindowSize)
{
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    peers::Server server = peers::start_telnetd();
    ASSERT_TRUE(server.ok()) << server.error();

    struct Case {
        const char *termId;
        const char *expected;
    } cases[] = {{"", "vt220"}, {"xterm", "xterm"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("TERMID ") + c.termId);
        Terminal term;
        ASSERT_TRUE(term.bind());
        strcpy(term.settings->termId, c.termId);
        ASSERT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", server.port()), 1);
        ASSERT_TRUE(telnetLogin(term, user)) << term.received;
        EXPECT_EQ(outputOf(term, "echo $((6*7))"), "42");
        EXPECT_EQ(outputOf(term, "echo $TERM"), c.expected);
        EXPECT_EQ(outputOf(term, "stty size"), "24 80");
        term.tty->rows = 31;
        term.tty->cols = 97;
        net_window_resized(term.tty);
        EXPECT_EQ(outputOf(term, "stty size"), "31 97");
        closeTelnetSocket(term.tty);
        EXPECT_FALSE(net_is_open(term.tty));
    }
}

TEST(NetConnection, TraceReplayGivesTheLiveStream)
{
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    peers::Server server = peers::start_telnetd();
    ASSERT_TRUE(server.ok()) << server.error();
    TempDir dir;
    std::string path = dir.path() + "/trace.txt";
    std::string live;
    {
        Terminal term;
        ASSERT_TRUE(term.bind());
        ASSERT_TRUE(net_trace_open(term.tty, path.c_str()));
        ASSERT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", server.port()), 1);
        ASSERT_TRUE(telnetLogin(term, user)) << term.received;
        EXPECT_EQ(outputOf(term, "printf 'a\\377b'"), "a\377b");
        closeTelnetSocket(term.tty);
        net_trace_close(term.tty);
        live = term.received;
    }
    std::string trace = read_file(path);
    EXPECT_NE(trace.find("< 0x0000"), std::string::npos) << trace;
    EXPECT_NE(trace.find("> 0x0000"), std::string::npos) << trace;
    Terminal replay;
    ASSERT_TRUE(replay.bind());
    EXPECT_GT(net_trace_replay(replay.window, replay.tty, path.c_str()), 0);
    EXPECT_EQ(replay.received, live);
    EXPECT_EQ(replay.tty->online, 0);
}

TEST(NetConnection, SocksGrantedReachesTheHostAndRefusedCloses)
{
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    peers::Server telnetd = peers::start_telnetd();
    peers::Server blocked = peers::start_closing_server();
    ASSERT_TRUE(telnetd.ok()) << telnetd.error();
    ASSERT_TRUE(blocked.ok()) << blocked.error();
    peers::Server socks = peers::start_socks4(blocked.port());
    ASSERT_TRUE(socks.ok()) << socks.error();

    Terminal term;
    ASSERT_TRUE(term.bind());
    term.settings->firewallSocks = 1;
    strcpy(term.settings->firewallName, "127.0.0.1");
    term.settings->firewallPort = socks.port();
    strcpy(term.settings->firewallUser, "tester");
    ASSERT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", telnetd.port()), 1) << socks.log();
    EXPECT_EQ(term.tty->socks_state, SOCKS_STATE_USE);
    // The host's first data comes after the reply, in the same read or not.
    ASSERT_TRUE(telnetLogin(term, user)) << term.received;
    closeTelnetSocket(term.tty);

    EXPECT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", blocked.port()), 0);
    EXPECT_EQ(term.tty->socks_state, SOCKS_STATE_USE);
    EXPECT_FALSE(net_is_open(term.tty));
}

TEST(NetConnection, RloginSendsTheUserAndAnswersTheSizeRequest)
{
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    peers::Server server = peers::start_rlogind();
    ASSERT_TRUE(server.ok()) << server.error();
    net_process()->rloginPort = server.port();

    Terminal term;
    ASSERT_TRUE(term.bind());
    // No user id: refused before anything is sent.
    EXPECT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", server.port()), 0);
    EXPECT_FALSE(net_is_open(term.tty));

    strcpy(term.settings->rloginUserId, user.name.c_str());
    term.tty->rows = 33;
    term.tty->cols = 91;
    EXPECT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", server.port()), int(strlen("vt220")));
    EXPECT_EQ(term.tty->rlogin_mode, 1);
    int local = net_to_host16(term.tty->local_port_number);
    EXPECT_GE(local, RLOGIN_LOCAL_PORT_FIRST);
    EXPECT_LE(local, RLOGIN_LOCAL_PORT_LAST);
    ASSERT_TRUE(term.waitFor("Password: ")) << term.received;
    term.type(user.password + "\r");
    ASSERT_TRUE(term.waitFor("$ ")) << term.received;
    EXPECT_EQ(outputOf(term, "stty size"), "33 91");
    EXPECT_EQ(outputOf(term, "echo $TERM"), "vt220");
    closeTelnetSocket(term.tty);
    net_process()->rloginPort = 0;
}

TEST(NetConnection, PeerCloseIsNoticedByEventAndByTimer)
{
    peers::Server server = peers::start_closing_server();
    ASSERT_TRUE(server.ok()) << server.error();
    for (bool events : {true, false}) {
        SCOPED_TRACE(events ? "close event" : "timer 9 alone");
        Terminal term;
        ASSERT_TRUE(term.bind());
        ASSERT_EQ(openTelnetConnection(term.window, term.tty, "localhost", "", server.port()), 1);
        if (!events)
            socketTable()->WSAAsyncSelect(term.tty->telnet_socket, term.window, 0, 0);
        SetTimer(term.window, TIMER_PEER_CLOSED, NET_PEER_CHECK_MS, nullptr);
        // Closed as a lost connection, not through the disconnect command
        // that an entry's QUICK setting may refuse.
        EXPECT_TRUE(term.pumpUntil([&] { return !term.tty->online; }, 5000));
        EXPECT_EQ(term.disconnects, 0);
        EXPECT_FALSE(net_is_open(term.tty));
    }
}

TEST(NetConnection, FailedOpensAnswerZeroAndSayWhy)
{
    Terminal term;
    ASSERT_TRUE(term.bind());
    // A closed port is refused at once, not after the dial time.
    EXPECT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", peers::free_port()), 0);
    EXPECT_EQ(net_process()->lastSocketError, WSAECONNREFUSED);
    EXPECT_FALSE(net_is_open(term.tty));
    // A name that does not resolve: the error box, its error kept.
    EXPECT_EQ(openTelnetConnection(term.window, term.tty, "no-such-host.invalid", "", 23), 0);
    EXPECT_EQ(net_process()->lastSocketError, WSAHOST_NOT_FOUND);
    EXPECT_FALSE(net_is_open(term.tty));
    // A host name typed into the address field is looked up by name.
    peers::Server server = peers::start_closing_server();
    ASSERT_TRUE(server.ok()) << server.error();
    EXPECT_EQ(openTelnetConnection(term.window, term.tty, "", "localhost", server.port()), 1);
    closeTelnetSocket(term.tty);
}

TEST(NetConnection, UnboundSocketsAnswerMinusOne)
{
    Terminal term;
    EXPECT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", 23), -1);
    EXPECT_EQ(netSend(term.tty, reinterpret_cast<const BYTE *>("x"), 1), -1);
    EXPECT_EQ(netReadByte(term.tty), -1);
    closeTelnetSocket(term.tty);
    setenv("PLOVAN_WINSOCK_FAIL", "10091", 1);
    EXPECT_FALSE(term.bind());
    unsetenv("PLOVAN_WINSOCK_FAIL");
    EXPECT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", 23), -1);
    // The next attempt binds again.
    EXPECT_TRUE(term.bind());
}

TEST(NetConnection, SilentHostCountsDownAndCancels)
{
    peers::SilentListener silent;
    ASSERT_TRUE(silent.ok());
    Terminal term;
    ASSERT_TRUE(term.bind());
    term.settings->dialTime = 2;
    EXPECT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", silent.port()), 0);
    EXPECT_EQ(net_process()->lastSocketError, WSAETIMEDOUT);

    // Stopped well before a dial time of 20 seconds is up.
    term.settings->dialTime = 20;
    SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT id, DWORD) {
        KillTimer(nullptr, id);
        cancelNetworkWait(1);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", silent.port()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    EXPECT_EQ(net_process()->lastSocketError, WSAETIMEDOUT);
    EXPECT_EQ(net_process()->netCancel, NET_CANCEL_NONE);
    EXPECT_FALSE(net_is_open(term.tty));
}

uint32_t le32(const std::vector<uint8_t> &d, int at)
{
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}
int le16(const std::vector<uint8_t> &d, int at) { return d[at] | d[at + 1] << 8; }

TEST(NetConnection, ConnectAndDisconnectSendTheirDatagrams)
{
    peers::UdpListener udp;
    ASSERT_TRUE(udp.ok());
    peers::Server server = peers::start_closing_server();
    ASSERT_TRUE(server.ok()) << server.error();
    Terminal term;
    ASSERT_TRUE(term.bind());
    term.settings->localPort = udp.port();
    ASSERT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", server.port()), 1);
    int localPort = net_to_host16(term.tty->local_port_number);
    disconnectTelnet(term.tty);
    ASSERT_TRUE(udp.wait_for(2, 3000ms));
    auto grams = udp.datagrams();
    for (int event = 0; event < 2; event++) {
        SCOPED_TRACE("event " + std::to_string(event));
        const std::vector<uint8_t> &d = grams[event];
        ASSERT_EQ(d.size(), size_t(NOTICE_SHORT_SIZE));
        EXPECT_EQ(le32(d, NOTICE_AT_EVENT), uint32_t(event));
        EXPECT_EQ(le32(d, NOTICE_AT_TASK), uint32_t(int32_t(int16_t(getpid()))));
        EXPECT_EQ(le32(d, NOTICE_AT_LOCAL_ADDRESS), 0x7f000001u);
        EXPECT_EQ(le16(d, NOTICE_AT_LOCAL_PORT), localPort);
        EXPECT_EQ(le32(d, NOTICE_AT_REMOTE_ADDRESS), 0x7f000001u);
        EXPECT_EQ(le16(d, NOTICE_AT_REMOTE_PORT), server.port());
    }
    // LocalPort 0: nothing is sent.
    term.settings->localPort = 0;
    ASSERT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", server.port()), 1);
    disconnectTelnet(term.tty);
    EXPECT_FALSE(udp.wait_for(3, 300ms));
}

}  // namespace

namespace {

TEST(NetConnection, SocksReplyCutAfterItsFirstByteAndTheHostsDataAfterIt)
{
    // A firewall of our own: the reply's first byte alone, then the rest
    // with the host's first data in the same read.
    nettest::ByteServer firewall(std::vector<std::string>{std::string(1, '\0'),
                                                          std::string("\x5a\0\x17\x7f\0\0\x01", 7) + "hello"});
    Terminal term;
    ASSERT_TRUE(term.bind());
    term.settings->firewallSocks = 1;
    strcpy(term.settings->firewallName, "127.0.0.1");
    term.settings->firewallPort = firewall.port();
    ASSERT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", 23), 1);
    EXPECT_TRUE(term.waitFor("hello", 3000)) << term.received;
    closeTelnetSocket(term.tty);
    // The request: version 4, connect, port 23, 127.0.0.1, an empty user id.
    EXPECT_EQ(firewall.request(), std::string("\x04\x01\x00\x17\x7f\x00\x00\x01\x00", 9));
}

}  // namespace

namespace {

// A firewall that takes the request and never answers: after 30 seconds
// the open gives up with 3140 and the socket is closed.
TEST(NetConnectionSlow, SilentSocksFirewallGivesUpAfterThirtySeconds)
{
    nettest::QuietServer firewall;
    ASSERT_GT(firewall.port(), 0);
    Terminal term;
    ASSERT_TRUE(term.bind());
    term.settings->firewallSocks = 1;
    strcpy(term.settings->firewallName, "127.0.0.1");
    term.settings->firewallPort = firewall.port();
    term.settings->languageLibrary = english::library();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", 23), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 29s);
    ASSERT_EQ(term.boxTexts.size(), 1u) << ::testing::PrintToString(term.boxTexts);
    EXPECT_NE(term.boxTexts[0].find(nettest::languageString(MSG_FIREWALL_SILENT)), std::string::npos) << term.boxTexts[0];
    EXPECT_FALSE(net_is_open(term.tty));
}

}  // namespace

namespace {

TEST(NetConnection, AbortOutputDropsWhatComesUntilTheKeyboardResumes)
{
    nettest::ByteServer host(std::vector<std::string>{"one", "two"});
    Terminal term;
    ASSERT_TRUE(term.bind());
    ASSERT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", host.port()), 1);
    term.tty->output_abort = 1;
    term.type("x");
    term.pumpUntil([] { return false; }, 400);
    EXPECT_EQ(term.received, "");
    EXPECT_EQ(net_telnet(term.tty)->input_stopped, 1);
    net_resume_input(term.tty);
    EXPECT_TRUE(term.waitFor("two", 3000)) << term.received;
    EXPECT_EQ(term.received.find("one"), std::string::npos) << term.received;
    closeTelnetSocket(term.tty);
}

}  // namespace

namespace {

TEST(NetConnection, InterruptedOutputResumesAtTheHostsDataMark)
{
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    peers::Server server = peers::start_telnetd();
    ASSERT_TRUE(server.ok()) << server.error();
    Terminal term;
    ASSERT_TRUE(term.bind());
    ASSERT_EQ(openTelnetConnection(term.window, term.tty, "", "127.0.0.1", server.port()), 1);
    ASSERT_TRUE(telnetLogin(term, user)) << term.received;
    term.type("yes | head -c 100000000\r");
    term.pumpUntil([] { return false; }, 300);
    telnetSendInterrupt(net_telnet(term.tty));
    EXPECT_EQ(outputOf(term, "echo alive"), "alive");
    closeTelnetSocket(term.tty);
}

}  // namespace
