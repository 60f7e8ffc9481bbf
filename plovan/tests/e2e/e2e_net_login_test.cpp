// Sessions on real login servers of 127.0.0.1: telnetd logged into by typed
// keys, the terminal type and window size the host sees (also after a
// resize), the same through a SOCKS 4 firewall, rlogin with the entry's
// user, and a trace of a session replayed into a fresh program.
#include "e2e_net_fixture.h"
#include "e2e_net_fixed_port.h"

#include <memory>
#include <sstream>

using namespace e2enet;

namespace {

// Counts on the shell's expansion so that the echoed command line never
// matches what is looked for.
const char *REPORT = "echo \"T\"ERM=$TERM SIZE=$(stty size)=END";

std::string report_of(const std::string &term, int rows, int cols)
{
    return "TERM=" + term + " SIZE=" + std::to_string(rows) + " " + std::to_string(cols) + "=END";
}

struct TermCase {
    int emulation;
    const char *termId;
    const char *seen;
};

void PrintTo(const TermCase &c, std::ostream *os)
{
    *os << "emulation " << c.emulation << " TERMID \"" << c.termId << "\" -> " << c.seen;
}

class TelnetTerm : public NetE2E, public ::testing::WithParamInterface<TermCase> {};

} // namespace

TEST_P(TelnetTerm, HostSeesTheTerminalTypeAndTheScreensSize)
{
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    peers::Server telnetd = peers::start_telnetd();
    ASSERT_TRUE(telnetd.ok()) << telnetd.error();
    open(net_entry("127.0.0.1", telnetd.port(), GetParam().emulation,
                   {{"TERM", "ScreenReSize", "0"}, {"NetHost", "TERMID", GetParam().termId}}));
    ASSERT_TRUE(p.command(CMD_CONNECT));
    ASSERT_TRUE(log_in(user));
    ASSERT_TRUE(enter(REPORT));
    EXPECT_TRUE(shows(report_of(GetParam().seen, 24, 80)));
    EXPECT_TRUE(still_connected());
    EXPECT_EQ(p.quit(), 0) << p.log();
}

INSTANTIATE_TEST_SUITE_P(E2ENet, TelnetTerm,
                         ::testing::Values(TermCase{EMULATION_VT100, "", "vt100"},
                                           TermCase{EMULATION_VT220, "", "vt220"},
                                           TermCase{EMULATION_VT100, "xterm", "xterm"}));

namespace {

enum class Login { Telnet, Rlogin };

void PrintTo(Login l, std::ostream *os) { *os << (l == Login::Telnet ? "telnet" : "rlogin"); }

class Resize : public NetE2E, public ::testing::WithParamInterface<Login> {};

} // namespace

// With ScreenReSize 1 a new window size changes the rows and columns; the
// host is told at once (NAWS, or rlogin's window-size message), and the
// entry keeps them.
TEST_P(Resize, ResizedWindowGivesTheHostTheNewSize)
{
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    const bool rlogin = GetParam() == Login::Rlogin;
    peers::Server telnetd;
    std::unique_ptr<FixedPortServer> rlogind;
    if (rlogin) {
        rlogind = std::make_unique<FixedPortServer>(RLOGIN_PORT, "/usr/sbin/in.rlogind");
        ASSERT_TRUE(rlogind->ok()) << rlogind->error();
    } else {
        telnetd = peers::start_telnetd();
        ASSERT_TRUE(telnetd.ok()) << telnetd.error();
    }
    open(net_entry("127.0.0.1", rlogin ? RLOGIN_PORT : telnetd.port(), EMULATION_VT100,
                   {{"TERM", "ScreenReSize", "1"}, {"NetHost", "TERMID", "xterm"}, {"NetHost", "RLOGIN_USERID", user.name}}));
    ASSERT_TRUE(p.command(CMD_CONNECT));
    if (rlogin) {
        ASSERT_TRUE(shows("Password:", LOGIN_MS));
        ASSERT_TRUE(enter(user.password));
        ASSERT_TRUE(shows("~$", LOGIN_MS));
    } else {
        ASSERT_TRUE(log_in(user));
    }
    auto size = [&] {
        e2e::Ini now = saved();
        return std::make_pair(atoi(now.get("NetHost", "MAXROWS").c_str()), atoi(now.get("NetHost", "MAXCOLS").c_str()));
    };
    auto before = size();
    ASSERT_TRUE(enter(REPORT));
    EXPECT_TRUE(shows(report_of("xterm", before.first, before.second)));

    const int WIDTH = 420, HEIGHT = 300;
    ASSERT_TRUE(p.post(m, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WIDTH, HEIGHT)));
    ASSERT_TRUE(p.settle(m));
    // Rows and columns are written one after the other: both are awaited.
    std::pair<int, int> after;
    EXPECT_TRUE(e2e::wait_until([&] {
        after = size();
        return after.first < before.first && after.second < before.second;
    })) << "the entry has " << after.first << "x" << after.second << ", had " << before.first << "x" << before.second;
    ASSERT_TRUE(enter("clear; " + std::string(REPORT)));
    EXPECT_TRUE(shows(report_of("xterm", after.first, after.second)));
    EXPECT_EQ(p.quit(), 0) << p.log();
}

INSTANTIATE_TEST_SUITE_P(E2ENet, Resize, ::testing::Values(Login::Telnet, Login::Rlogin));

// [TERM] FIREWALLSOCKS: the connection goes through dante at FIREWALL_NAME
// and FIREWALL_PORT (FIREWALL would send it to a firewall host instead).
TEST_F(NetE2E, SessionThroughASocks4Firewall)
{
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    peers::Server telnetd = peers::start_telnetd();
    ASSERT_TRUE(telnetd.ok()) << telnetd.error();
    peers::Server socks = peers::start_socks4(peers::free_port());
    ASSERT_TRUE(socks.ok()) << socks.error();
    open(net_entry("127.0.0.1", telnetd.port(), EMULATION_VT100,
                   {{"TERM", "FIREWALLSOCKS", "1"},
                    {"NetHost", "TERMID", "xterm"},
                    {"TERM", "FIREWALL_NAME", "127.0.0.1"},
                    {"TERM", "FIREWALL_PORT", std::to_string(socks.port())}}));
    ASSERT_TRUE(p.command(CMD_CONNECT));
    ASSERT_TRUE(log_in(user)) << "dante:\n" << socks.log();
    ASSERT_TRUE(enter(REPORT));
    EXPECT_TRUE(shows(report_of("xterm", 24, 80)));
    // The session is dante's relay: without dante it ends.
    socks.stop();
    EXPECT_TRUE(e2e::wait_until([&] { return !still_connected(); })) << "the session outlived the firewall";
    EXPECT_EQ(p.wait_exit(), 0) << p.log();
}

// [TERM] FIREWALL: the connection goes to the firewall host (telnetd here)
// instead of the entry's own host, which is never contacted, and the
// firewall's login script is the one run.
TEST_F(NetE2E, SessionThroughAFirewallHost)
{
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    peers::Server telnetd = peers::start_telnetd();
    ASSERT_TRUE(telnetd.ok()) << telnetd.error();
    e2e::Listener unused;
    ASSERT_TRUE(unused.ok());
    write_file(dir.file("gate.scr"), "\n");
    open(net_entry("127.0.0.1", unused.port(), EMULATION_VT100,
                   {{"TERM", "FIREWALL", "1"},
                    {"NetHost", "TERMID", "xterm"},
                    {"NetHost", "SCRIPT", dir.file("own.scr")},
                    {"TERM", "FIREWALL_NAME", "127.0.0.1"},
                    {"TERM", "FIREWALL_PORT", std::to_string(telnetd.port())},
                    {"TERM", "FIREWALL_SCRIPT", dir.file("gate.scr")}}));
    ASSERT_TRUE(p.command(CMD_CONNECT));
    ASSERT_TRUE(log_in(user));
    ASSERT_TRUE(enter(REPORT));
    EXPECT_TRUE(shows(report_of("xterm", 24, 80)));
    EXPECT_FALSE(unused.accept_one(200)) << "the entry's own host was contacted";
    EXPECT_EQ(p.quit(), 0) << p.log();
}

// Port 513 means rlogin: the entry's RLOGIN_USERID is the user the server
// sees, the password is typed, and the server learns the window's size.
TEST_F(NetE2E, RloginAsTheEntrysUser)
{
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    FixedPortServer rlogind(RLOGIN_PORT, "/usr/sbin/in.rlogind");
    ASSERT_TRUE(rlogind.ok()) << rlogind.error();
    open(net_entry("127.0.0.1", RLOGIN_PORT, EMULATION_VT100,
                   {{"TERM", "ScreenReSize", "0"}, {"NetHost", "RLOGIN_USERID", user.name}, {"NetHost", "TERMID", "xterm"}}));
    ASSERT_TRUE(p.command(CMD_CONNECT));
    ASSERT_TRUE(shows("Password:", LOGIN_MS)) << rlogind.log();
    ASSERT_TRUE(enter(user.password));
    ASSERT_TRUE(shows("~$", LOGIN_MS));
    ASSERT_TRUE(enter("echo \"U\"SER=$(id -un)=END"));
    EXPECT_TRUE(shows("USER=" + user.name + "=END"));
    ASSERT_TRUE(enter(REPORT));
    EXPECT_TRUE(shows(report_of("xterm", 24, 80)));
    EXPECT_EQ(p.quit(), 0) << p.log();
}

namespace {

// Answers the trace file dialog with a path.
bool choose_trace_file(e2e::Plovan &p, const std::string &path)
{
    HWND dialog = p.wait_window("#32770", "Trace File");
    const int FILE_NAME_EDIT = 1152; // edt1
    return dialog && p.set_text(dialog, FILE_NAME_EDIT, path) && p.click(dialog, IDOK) && p.wait_until_gone(dialog);
}

// The rows of the text area: the status bar at the bottom and the caret
// (shown only while connected) aside, a replay must paint the same pixels.
struct Difference {
    int count = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
};

Difference compare(const e2e::Picture &a, const e2e::Picture &b, int rows)
{
    Difference d;
    d.left = a.width;
    d.top = rows;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                d.count++;
                d.left = std::min(d.left, x);
                d.right = std::max(d.right, x);
                d.top = std::min(d.top, y);
                d.bottom = std::max(d.bottom, y);
            }
    return d;
}

} // namespace

TEST_F(NetE2E, TraceOfATelnetSessionReplaysToTheSameScreen)
{
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    peers::Server telnetd = peers::start_telnetd();
    ASSERT_TRUE(telnetd.ok()) << telnetd.error();
    const std::string trace = dir.file("session-trace.txt");
    // Pictures taken once the window is painted and still.
    const std::string live_png = test_png_path("e2e-net-trace-live.png");
    const std::string replay_png = test_png_path("e2e-net-trace-replayed.png");
    auto settings = net_entry("127.0.0.1", telnetd.port(), EMULATION_VT100,
                              {{"TERM", "ScreenReSize", "0"}, {"NetHost", "TERMID", "xterm"}});

    open(settings);
    ASSERT_TRUE(p.command(CMD_TRACE));
    ASSERT_TRUE(choose_trace_file(p, trace));
    ASSERT_TRUE(p.command(CMD_CONNECT));
    ASSERT_TRUE(log_in(user));
    ASSERT_TRUE(enter("clear; printf '\\033[1mbold\\033[0m \\033[7mreverse\\033[0m \\033[4mline\\033[0m\\n'; " +
                      std::string(REPORT)));
    ASSERT_TRUE(shows(report_of("xterm", 24, 80)));
    // A click ends the selection the screen was read with.
    p.post(m, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    p.post(m, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    ASSERT_TRUE(p.settle(m));
    ASSERT_TRUE(p.command(CMD_TRACE));
    ASSERT_TRUE(p.settle(m));
    ASSERT_TRUE(e2e::test_png_saved(p, m, "e2e-net-trace-live.png"));
    const std::string live_text = screen();
    EXPECT_EQ(p.quit(), 0) << p.log();

    e2e::Plovan fresh;
    e2e::write_settings(ini(), settings);
    HWND m2 = start(fresh);
    ASSERT_NE(m2, nullptr);
    e2e::Picture live;
    ASSERT_TRUE(e2e::read_png(live_png, &live));
    ASSERT_TRUE(fresh.command(CMD_REPLAY));
    ASSERT_TRUE(choose_trace_file(fresh, trace));
    // The replay is paced line by line: its pictures are taken until one
    // shows the live screen.
    // The text rows: 24 rows of the fixed font fill the top of the window.
    const int TEXT_ROWS_HEIGHT = live.height * 3 / 4;
    const int CARET_BOX = 40;
    const int REPLAY_MS = 60000;
    Difference d;
    bool same = e2e::wait_until(
        [&] {
            e2e::Picture replayed;
            if (!fresh.shot(m2, replay_png) || !e2e::read_png(replay_png, &replayed) || replayed.width != live.width ||
                replayed.height != live.height)
                return false;
            d = compare(live, replayed, TEXT_ROWS_HEIGHT);
            return d.count == 0 || (d.right - d.left < CARET_BOX && d.bottom - d.top < CARET_BOX);
        },
        REPLAY_MS);
    EXPECT_TRUE(same) << d.count << " pixels differ in x " << d.left << ".." << d.right << ", y " << d.top << ".."
                      << d.bottom << "\nlive screen:\n"
                      << live_text;
    // The replay counts as a connection while it runs; once it is over,
    // closing the window asks nothing.
    EXPECT_TRUE(e2e::wait_until([&] { return !holds_connection(fresh, m2); }, REPLAY_MS));
    EXPECT_EQ(fresh.wait_exit(), 0) << fresh.log();
}
