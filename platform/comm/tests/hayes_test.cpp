// The Hayes calls against a modem simulator on a pseudo-terminal pair.
#include <unistd.h>

#include <fstream>

#include "commtest.h"

namespace {

class Hayes : public ::testing::Test {
protected:
    void start(const std::vector<std::string> &extra = {})
    {
        ASSERT_TRUE(pair.start(dir.path()));
        std::vector<std::string> argv = {peer_path("python3"), COMM_TEST_DATA_DIR "/modemsim.py",
                                         pair.b, "--log", dir.file("modem.log")};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ASSERT_TRUE(modem.start(argv, -1, dir.path(), dir.file("modem.err")));
        port = QrxOpenDevicePort(pair.a.c_str(), 19200, 'N', 8, 1);
        ASSERT_TRUE(port);
        ASSERT_EQ(QRX_SUCCESS, port->status);
        // The simulator makes its log once its end is open and raw; what is
        // sent before that would meet the line discipline's echo and editing.
        for (int waited = 0; access(dir.file("modem.log").c_str(), F_OK) != 0; waited += 10) {
            ASSERT_LT(waited, 10000) << "the modem simulator did not start";
            usleep(10000);
        }
    }
    void TearDown() override { _FREEPORT(port); }
    std::vector<std::string> log()
    {
        std::ifstream in(dir.file("modem.log"));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    // Result lines until one starts with `until`, or a wait of `ms` passes.
    std::vector<std::string> results(const std::string &until, long ms)
    {
        std::vector<std::string> got;
        char line[81];
        for (;;) {
            int n = HMINPUTLINE(port, ms, line, sizeof line);
            if (n < 0) {
                got.push_back(n == QRX_ERR_TIMEOUT ? "<timeout>" : "<error>");
                return got;
            }
            got.push_back(line);
            if (got.back().rfind(until, 0) == 0)
                return got;
        }
    }
    TempDir dir;
    PtyPair pair;
    Peer modem;
    PORT *port = nullptr;
};

TEST_F(Hayes, ResetSetupCommandsWaitForOkAndArriveAsSent)
{
    start();
    ASSERT_EQ(QRX_SUCCESS, HMRESET(port));
    ASSERT_EQ(QRX_SUCCESS, HMWAITFOROK(port, 4000));
    EXPECT_EQ(QRX_SUCCESS, HMSENDSTRING(port, "ate1v1x6q0s0=0s7=255s11=55"));
    EXPECT_EQ(QRX_SUCCESS, HMSENDSTRING(port, "at&f"));
    EXPECT_EQ(QRX_ERR_GENERAL, HMSENDSTRING(port, "atj"));  // the modem says ERROR
    // A command cannot carry a line end (it would start another command).
    EXPECT_EQ(QRX_ERR_INVALID_PARAMETER, HMSENDSTRING(port, "at\rath"));
    EXPECT_EQ(QRX_ERR_INVALID_PARAMETER, HMDIAL(port, "555\r+++"));
    std::vector<std::string> want = {"ATZ", "ate1v1x6q0s0=0s7=255s11=55", "at&f", "atj"};
    EXPECT_EQ(want, log());
}

TEST_F(Hayes, DialResults)
{
    start();
    ASSERT_EQ(QRX_SUCCESS, HMRESET(port));
    struct Case {
        int method;
        const char *number;
        const char *until;
        std::vector<std::string> tail;  // the last result lines
        const char *command;
    } cases[] = {
        {HM_TONE, "1555", "CONNECT", {"CONNECT 14400"}, "ATDT1555"},
        {HM_PULSE, "556", "CONNECT", {"CONNECT"}, "ATDP556"},
        {HM_TONE, "666", "BUSY", {"BUSY"}, "ATDT666"},
        {HM_TONE, "777", "CONNECT", {"RINGING", "RINGING", "CONNECT 2400"}, "ATDT777"},
        {HM_TONE, "888", "CONNECT", {"<timeout>"}, "ATDT888"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(QRX_SUCCESS, HMSETDIALINGMETHOD(port, c.method));
        ASSERT_EQ(QRX_SUCCESS, HMDIAL(port, c.number));
        std::vector<std::string> got = results(c.until, 1500);
        ASSERT_GE(got.size(), c.tail.size()) << c.number;
        std::vector<std::string> tail(got.end() - c.tail.size(), got.end());
        EXPECT_EQ(c.tail, tail) << c.number;
        EXPECT_EQ(c.command, log().back());
    }
    EXPECT_EQ(QRX_ERR_INVALID_PARAMETER, HMSETDIALINGMETHOD(port, 2));
}

TEST_F(Hayes, SilentModemFailsTheResetAndTimesOut)
{
    start({"--silent"});
    DWORD t0 = ELAPSEDTIME();
    EXPECT_EQ(QRX_ERR_NO_MODEM, HMRESET(port));
    EXPECT_GE(ELAPSEDTIME() - t0, 4000u);  // the reset's 4 s wait
    char line[81] = "x";
    EXPECT_EQ(QRX_ERR_TIMEOUT, HMINPUTLINE(port, 100, line, sizeof line));
    EXPECT_STREQ("", line);
    EXPECT_EQ(QRX_ERR_INVALID_PARAMETER, HMINPUTLINE(port, 100, line, 0));
    EXPECT_EQ(QRX_ERR_BAD_PORT, HMRESET(nullptr));
}

} // namespace
