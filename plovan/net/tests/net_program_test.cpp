// The connection inside the program's own main window: the connect command
// opens a telnet entry, typed keys log in, the host's output lands on the
// emulator's screen, and a trace of the session replayed into a fresh
// window rebuilds the same screen.
#include "shell_fixture.h"

#include "keyboard/keys.h"
#include "net/connection.h"
#include "net/tools.h"
#include "shell/commands.h"

#include "peers.h"

#include <string>

namespace {

using shelltest::pump_for;

std::string telnetSettings(int port)
{
    return "[TERM]\nModemSetup=ATZ\nHOST=Telnetd\nAccelerators=1\nTOOLBAR=0\n\n[Telnetd]\nPhone=127.0.0.1\n"
           "TELNETPORT=" +
           std::to_string(port) +
           "\nTERMID=xterm\nnetwork=2\nemulation=11\nTitle=Telnet Test\nMAXROWS=24\nMAXCOLS=80\nSCROLL_LINES=200\n"
           "bg=24,28,38\nfg=220,223,228\nFONT=16,0,0,0,400,0,0,0,0,0,0,0,1[qrx_ansi]\n";
}

class NetProgram : public shelltest::ShellWindowTest {
protected:
    std::string screen() const
    {
        std::string all;
        for (int row = 0; row < tty()->rows; row++)
            all += screen_row(row) + "\n";
        return all;
    }
    bool waitScreen(const std::string &text, int ms = 10000)
    {
        for (int waited = 0; waited < ms; waited += 50) {
            if (screen().find(text) != std::string::npos)
                return true;
            pump_for(50);
        }
        return false;
    }
    void type(const std::string &text)
    {
        sendToHost(window, reinterpret_cast<const BYTE *>(text.data()), int(text.size()));
    }
};

TEST_F(NetProgram, TelnetSessionOnTheScreenAndItsTraceReplayed)
{
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    peers::Server server = peers::start_telnetd();
    ASSERT_TRUE(server.ok()) << server.error();
    std::string trace = dir.file("session.txt");

    start(telnetSettings(server.port()));
    ASSERT_TRUE(net_trace_open(tty(), trace.c_str()));
    SendMessage(window, WM_COMMAND, CMD_CONNECT, 0);
    ASSERT_TRUE(net_is_open(tty()));
    ASSERT_TRUE(waitScreen("login:")) << screen();
    type(user.name + "\r");
    ASSERT_TRUE(waitScreen("Password:")) << screen();
    type(user.password + "\r");
    ASSERT_TRUE(waitScreen("~$")) << screen();
    type("clear; echo \"OU\"T-$((6*7))-$TERM-$(stty size)-END\r");
    // The entry's TERMID is the terminal type the host sees.
    std::string expected = "OUT-42-xterm-24 80-END";
    EXPECT_TRUE(waitScreen(expected)) << screen();
    pump_for(300);
    std::string live = screen();
    LayerSaveWindowPng(window, test_png_path("net_session_live.png").c_str());
    net_trace_close(tty());
    SendMessage(window, WM_COMMAND, CMD_DISCONNECT, 0);
    EXPECT_FALSE(net_is_open(tty()));
    close();

    std::memset(shell_process(), 0, sizeof(ShellProcess));
    start(telnetSettings(server.port()));
    EXPECT_GT(net_trace_replay(window, tty(), trace.c_str()), 0);
    pump_for(100);
    EXPECT_EQ(screen(), live);
    LayerSaveWindowPng(window, test_png_path("net_session_replayed.png").c_str());
}

TEST_F(NetProgram, ClosedPortFailsAndTheProgramRunsOn)
{
    start(telnetSettings(peers::free_port()));
    SendMessage(window, WM_COMMAND, CMD_CONNECT, 0);
    EXPECT_FALSE(net_is_open(tty()));
    EXPECT_EQ(tty()->online, 0);
    EXPECT_TRUE(IsWindow(window));
}

}  // namespace
