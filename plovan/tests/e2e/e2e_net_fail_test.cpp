// Connections that fail, each against a real peer of 127.0.0.1 (or none),
// and the program running on afterwards: a server that closes at once, a
// closed port, a host that does not resolve, a SOCKS 4 firewall refusing,
// and a sockets library that cannot be used.
#include "e2e_net_fixture.h"
#include "e2e_net_fixed_port.h"

#include <filesystem>

using namespace e2enet;

namespace {

// The message box text starts with the string (some add an error number).
bool starts_with_string(const std::string &text, int id)
{
    std::string s = e2e::lang_string(id);
    return !s.empty() && text.rfind(s, 0) == 0;
}

} // namespace

namespace {

// The connection-event datagram of events 0 and 1: 20 bytes, little-endian.
struct Notice {
    uint32_t event = 0, task = 0, localAddress = 0;
    uint16_t localPort = 0;
    uint32_t remoteAddress = 0;
    uint16_t remotePort = 0;
};

uint32_t le(const std::vector<uint8_t> &d, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | d[at + size_t(i)];
    return v;
}

bool read_notice(const std::vector<uint8_t> &d, Notice *n)
{
    const size_t SHORT_NOTICE = 20;
    if (d.size() != SHORT_NOTICE)
        return false;
    n->event = le(d, 0, 4);
    n->task = le(d, 4, 4);
    n->localAddress = le(d, 8, 4);
    n->localPort = uint16_t(le(d, 12, 2));
    n->remoteAddress = le(d, 14, 4);
    n->remotePort = uint16_t(le(d, 18, 2));
    return true;
}

const uint32_t LOOPBACK = 0x7F000001;

} // namespace

// The close is noticed at once (or by the peer check of timer 9 within
// three seconds): the window closes without asking about a connection. The
// listener of [TERM] LocalPort hears the connection made and ended.
TEST_F(NetE2E, ServerClosingTheConnectionIsNoticed)
{
    peers::Server closing = peers::start_closing_server();
    ASSERT_TRUE(closing.ok()) << closing.error();
    peers::UdpListener events;
    ASSERT_TRUE(events.ok());
    open(net_entry("127.0.0.1", closing.port(), EMULATION_VT100, {{"TERM", "LocalPort", std::to_string(events.port())}}));
    ASSERT_TRUE(p.command(CMD_CONNECT));
    ASSERT_TRUE(p.settle(m));
    const int PEER_CHECK_MS = 3000;
    ASSERT_TRUE(events.wait_for(2, std::chrono::milliseconds(PEER_CHECK_MS + 500)))
        << events.datagrams().size() << " datagrams\n" << p.log();
    auto got = events.datagrams();
    Notice connected, ended;
    ASSERT_TRUE(read_notice(got[0], &connected)) << got[0].size() << " bytes";
    ASSERT_TRUE(read_notice(got[1], &ended)) << got[1].size() << " bytes";
    EXPECT_EQ(connected.event, 0u);
    EXPECT_EQ(ended.event, 1u);
    // The task is the 16-bit handle, sign-extended.
    const uint32_t task = uint32_t(int32_t(int16_t(uint16_t(p.pid()))));
    for (const Notice &n : {connected, ended}) {
        EXPECT_EQ(n.task, task);
        EXPECT_EQ(n.localAddress, LOOPBACK);
        EXPECT_NE(n.localPort, 0);
        EXPECT_EQ(n.remoteAddress, LOOPBACK);
        EXPECT_EQ(n.remotePort, closing.port());
    }
    EXPECT_FALSE(still_connected()) << "the program still holds the closed connection";
    EXPECT_EQ(p.wait_exit(), 0) << p.log();
}

// Nothing listens: the connect fails, nothing is left open, and the
// program goes on (a second attempt fails the same way).
TEST_F(NetE2E, ClosedPortFailsAndTheProgramRunsOn)
{
    open(net_entry("127.0.0.1", peers::free_port(), EMULATION_VT100));
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(p.command(CMD_CONNECT));
        ASSERT_TRUE(p.settle(m)) << "attempt " << attempt << "\n" << p.log();
        EXPECT_TRUE(p.running());
    }
    EXPECT_EQ(p.window("#32770"), nullptr) << e2e::dialog_texts(p, p.window("#32770"));
    EXPECT_FALSE(still_connected());
    EXPECT_EQ(p.wait_exit(), 0) << p.log();
}

// A host that never answers: the connect gives up after DIALTIME seconds,
// counting down, and the program goes on unconnected.
TEST_F(NetE2E, ConnectToAHostThatNeverAnswersEndsAfterTheDialTime)
{
    peers::SilentListener silent;
    ASSERT_TRUE(silent.ok());
    const int DIAL_SECONDS = 2;
    open(net_entry("127.0.0.1", silent.port(), EMULATION_VT100, {{"TERM", "DIALTIME", std::to_string(DIAL_SECONDS)}}));
    ASSERT_TRUE(p.command(CMD_CONNECT));
    // While the countdown runs the program counts as connected (closing
    // asks); after it, no more.
    ASSERT_TRUE(p.settle(m));
    EXPECT_TRUE(still_connected()) << "the connect did not wait";
    usleep((DIAL_SECONDS + 2) * 1000 * 1000);
    ASSERT_TRUE(p.settle(m));
    EXPECT_TRUE(p.running());
    EXPECT_EQ(p.window("#32770"), nullptr) << e2e::dialog_texts(p, p.window("#32770"));
    // A loaded machine may look at the countdown late: asked again until
    // the close goes through without asking.
    EXPECT_TRUE(e2e::wait_until([&] { return !still_connected(); }));
    EXPECT_EQ(p.wait_exit(), 0) << p.log();
}

// The disconnect command during the countdown stops it long before the
// dial time is up, and closing the program afterwards ends it cleanly.
TEST_F(NetE2E, DisconnectCancelsTheCountdown)
{
    peers::SilentListener silent;
    ASSERT_TRUE(silent.ok());
    open(net_entry("127.0.0.1", silent.port(), EMULATION_VT100, {{"TERM", "DIALTIME", "60"}}));
    ASSERT_TRUE(p.command(CMD_CONNECT));
    ASSERT_TRUE(p.settle(m));
    ASSERT_TRUE(p.command(CMD_DISCONNECT));
    // The countdown looks at its messages once a second; the dial time is
    // far longer than this wait.
    EXPECT_TRUE(e2e::wait_until([&] { return !still_connected(); })) << "still counting down";
    EXPECT_EQ(p.wait_exit(), 0) << p.log();
}

// Closing the program during the countdown waits for the countdown to give
// up, then closes: the connect code never runs on a destroyed window.
TEST_F(NetE2E, ClosingDuringTheCountdownEndsCleanly)
{
    peers::SilentListener silent;
    ASSERT_TRUE(silent.ok());
    open(net_entry("127.0.0.1", silent.port(), EMULATION_VT100, {{"TERM", "DIALTIME", "60"}}));
    ASSERT_TRUE(p.command(CMD_CONNECT));
    ASSERT_TRUE(p.settle(m));
    EXPECT_EQ(p.quit(), 0) << p.log();
}

// Port 513 is rlogin, which needs the entry's RLOGIN_USERID: without one
// the connection is closed again and a box says so.
TEST_F(NetE2E, RloginWithoutAUserIsSaidInABox)
{
    const int MSG_RLOGIN_NO_USER = 3173;
    FixedPortServer rlogind(RLOGIN_PORT, "/usr/sbin/in.rlogind");
    ASSERT_TRUE(rlogind.ok()) << rlogind.error();
    open(net_entry("127.0.0.1", RLOGIN_PORT, EMULATION_VT100));
    ASSERT_TRUE(p.command(CMD_CONNECT));
    std::string text = message_box();
    EXPECT_TRUE(starts_with_string(text, MSG_RLOGIN_NO_USER)) << "box: \"" << text << "\"";
    ASSERT_TRUE(p.settle(m));
    EXPECT_FALSE(still_connected());
    EXPECT_EQ(p.wait_exit(), 0) << p.log();
}

TEST_F(NetE2E, HostThatDoesNotResolveIsSaidInABox)
{
    open(net_entry("no-such-host.invalid", 23, EMULATION_VT100));
    ASSERT_TRUE(p.command(CMD_CONNECT));
    std::string text = message_box(30000);
    EXPECT_TRUE(starts_with_string(text, MSG_HOST_NOT_FOUND)) << "box: \"" << text << "\"";
    ASSERT_TRUE(p.settle(m));
    EXPECT_TRUE(p.running());
    EXPECT_FALSE(still_connected());
    EXPECT_EQ(p.wait_exit(), 0) << p.log();
}

// dante refuses connections to the blocked port: the box says the
// firewall refused, and nothing reached the host.
TEST_F(NetE2E, Socks4FirewallRefusingIsSaidInABox)
{
    e2e::Listener host;
    ASSERT_TRUE(host.ok());
    peers::Server socks = peers::start_socks4(host.port());
    ASSERT_TRUE(socks.ok()) << socks.error();
    open(net_entry("127.0.0.1", host.port(), EMULATION_VT100,
                   {{"TERM", "FIREWALLSOCKS", "1"},
                    {"TERM", "FIREWALL_NAME", "127.0.0.1"},
                    {"TERM", "FIREWALL_PORT", std::to_string(socks.port())}}));
    ASSERT_TRUE(p.command(CMD_CONNECT));
    std::string text = message_box();
    EXPECT_TRUE(starts_with_string(text, MSG_FIREWALL_REFUSED)) << "box: \"" << text << "\"\ndante:\n" << socks.log();
    EXPECT_FALSE(host.accept_one(200)) << "the firewall let the connection through";
    EXPECT_FALSE(still_connected());
    EXPECT_EQ(p.wait_exit(), 0) << p.log();
}

namespace {

enum class Sockets { StartupFails, Missing, Lacking };

struct SocketsCase {
    Sockets how;
    const char *what;
};

void PrintTo(const SocketsCase &c, std::ostream *os) { *os << c.what; }

class UnusableSockets : public NetE2E, public ::testing::WithParamInterface<SocketsCase> {};

// A copy of the program in a folder of its own, with the build's libraries
// beside it except the sockets library, which is lacking or the one given.
std::string install_without_sockets(TempDir &install, const std::string &sockets)
{
    namespace fs = std::filesystem;
    fs::path bin = e2e::bin_dir();
    fs::copy_file(bin / "plovan", fs::path(install.path()) / "plovan");
    for (const auto &f : fs::directory_iterator(bin))
        if ((f.path().extension() == ".so" || f.path().extension() == ".bmp") && f.path().filename() != "libwinsock.so")
            fs::create_symlink(f.path(), fs::path(install.path()) / f.path().filename());
    if (!sockets.empty())
        fs::create_symlink(sockets, fs::path(install.path()) / "libwinsock.so");
    return install.file("plovan");
}

} // namespace

TEST_P(UnusableSockets, ConnectSaysTheNetworkCannotBeSetUp)
{
    e2e::Listener host;
    ASSERT_TRUE(host.ok());
    e2e::write_settings(ini(), net_entry("127.0.0.1", host.port(), EMULATION_VT100));
    TempDir install;
    // The install folder made itself the Windows directory; the test's own is wanted.
    setenv("PLOVAN_WINDIR", dir.path().c_str(), 1);
    switch (GetParam().how) {
    case Sockets::StartupFails: {
        const char *SYSNOTREADY = "10091";
        setenv("PLOVAN_WINSOCK_FAIL", SYSNOTREADY, 1);
        ASSERT_TRUE(p.start());
        unsetenv("PLOVAN_WINSOCK_FAIL");
        break;
    }
    case Sockets::Missing:
        ASSERT_TRUE(p.start_program(install_without_sockets(install, "")));
        break;
    case Sockets::Lacking:
        ASSERT_TRUE(p.start_program(install_without_sockets(install, PLOVAN_E2E_LACKING_SOCKETS)));
        break;
    }
    m = p.main();
    ASSERT_NE(m, nullptr) << p.log();
    ASSERT_TRUE(title_becomes(p, m, "NetHost")) << p.text(m);
    const bool startupFails = GetParam().how == Sockets::StartupFails;
    std::string text;
    if (startupFails) {
        // The start-up's own try is answered before the command is given:
        // a command posted while its box is up would open a second box
        // inside the first, and which of them is found would be chance.
        text = message_box();
        EXPECT_TRUE(starts_with_string(text, MSG_SOCKETS_NOT_STARTED)) << "box: \"" << text << "\"\n" << p.log();
    }
    ASSERT_TRUE(p.command(CMD_CONNECT));
    text = message_box();
    if (startupFails) {
        // The connect tries again and says WSAStartup's failure first; the
        // library is left unbound.
        EXPECT_TRUE(starts_with_string(text, MSG_SOCKETS_NOT_STARTED)) << "box: \"" << text << "\"\n" << p.log();
        text = message_box();
    }
    EXPECT_TRUE(starts_with_string(text, MSG_SOCKETS_UNAVAILABLE)) << "box: \"" << text << "\"\n" << p.log();
    EXPECT_FALSE(host.accept_one(200));
    EXPECT_TRUE(p.running());
    EXPECT_EQ(p.quit(), 0) << p.log();
}

INSTANTIATE_TEST_SUITE_P(E2ENet, UnusableSockets,
                         ::testing::Values(SocketsCase{Sockets::StartupFails, "WSAStartup fails"},
                                           SocketsCase{Sockets::Missing, "no sockets library"},
                                           SocketsCase{Sockets::Lacking, "a library lacking listen"}));

namespace {

// A trace as the trace command writes it: received blocks, 16 bytes a line.
void write_trace(const std::string &path, int lines)
{
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    const char *block = "replayed line\r\n";
    for (int i = 0; i < lines; ++i) {
        fprintf(f, "< 0x%.4x  ", (i * 16) & 0xffff);
        for (const char *c = block; *c; ++c)
            fprintf(f, " %02X", (unsigned char)*c);
        fputs(" *replayed line..*\n", f);
    }
    fclose(f);
}

} // namespace

// The replay paces its lines with a wait that runs the window's messages:
// a close answered "yes" meanwhile ends the program cleanly (under the
// sanitizers a use of the released connection would end it with an error).
TEST_F(NetE2E, ClosingTheWindowDuringAReplayEndsCleanly)
{
    const std::string trace = dir.file("long-trace.txt");
    const int LINES = 2000; // far longer than the test waits
    write_trace(trace, LINES);
    open(net_entry("127.0.0.1", peers::free_port(), EMULATION_VT100));
    ASSERT_TRUE(p.command(CMD_REPLAY));
    HWND dialog = p.wait_window("#32770", "Trace File");
    const int FILE_NAME_EDIT = 1152; // edt1
    ASSERT_TRUE(dialog && p.set_text(dialog, FILE_NAME_EDIT, trace) && p.click(dialog, IDOK));
    ASSERT_TRUE(p.wait_until_gone(dialog));
    usleep(300 * 1000);
    ASSERT_TRUE(still_connected()) << "the replay was over already";
    EXPECT_EQ(p.quit(), 0) << p.log();
}
