// Serial ports against a socat pseudo-terminal pair: settings reach the
// device, refusals, data, break, carrier, and WM_COMMNOTIFY in a window's
// queue at the threshold and on the receive timeout.
#include <unistd.h>

#include "commtest.h"
#include "port_line.h"

namespace {

class SerialPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair.start(dir.path())) << "socat pty pair";
        // COM3 is our end of the pair.
        ASSERT_TRUE(WriteProfileString("ports", "COM3:", pair.a.c_str()));
    }
    TempDir dir;
    PtyPair pair;
};

TEST_F(SerialPort, SettingsReachTheDevice)
{
    struct Case {
        long baud;
        char parity;
        int data, stop;
        long rate;
    } cases[] = {
        {19200, 'N', 8, 1, 19200},       {CBR_128000, 'O', 7, 1, 128000},
        {CBR_256000, 'E', 7, 2, 256000}, {14400, 's', 6, 1, 14400},
        {56000, 'M', 5, 2, 56000},       {115200, 'N', 8, 2, 115200},
    };
    for (const Case &c : cases) {
        PORT *p = PORTOPENMSWINDOWS(2, c.baud, c.parity, c.data, c.stop);
        ASSERT_TRUE(p);
        ASSERT_EQ(QRX_SUCCESS, p->status) << c.baud;
        EXPECT_EQ(2, p->handle);
        EXPECT_EQ(QRX_PORT_PTY, p->kind);
        EXPECT_EQ(QRX_SUCCESS, p->use_rts_cts(p, 1));
        EXPECT_EQ(QRX_SUCCESS, p->use_xon_xoff(p, 1));
        LineSettings got{};
        ASSERT_EQ(LINE_OK, line_read(p->read_fd, &got));
        EXPECT_EQ(c.rate, got.rate);
        // Linux keeps a pseudo-terminal at 8 bits without parity (pty_set_termios
        // forces CS8 and clears PARENB); the port keeps what was asked.
        EXPECT_EQ('N', got.parity);
        EXPECT_EQ(8, got.data_bits);
        EXPECT_EQ(c.parity & ~0x20, p->parity);
        EXPECT_EQ(c.data, p->data_bits);
        EXPECT_EQ(c.stop, got.stop_bits);
        EXPECT_TRUE(got.rts_cts);
        EXPECT_TRUE(got.xon_xoff);
        // Reconfigured in place, as the transfer driver does around XMODEM.
        EXPECT_EQ(QRX_SUCCESS, p->port_set(p, 9600, 'N', 8, 1));
        ASSERT_EQ(LINE_OK, line_read(p->read_fd, &got));
        EXPECT_EQ(9600, got.rate);
        EXPECT_EQ('N', got.parity);
        EXPECT_EQ(8, got.data_bits);
        EXPECT_EQ(QRX_ERR_BAD_BAUD, p->port_set(p, 12345, 'N', 8, 1));
        ASSERT_EQ(LINE_OK, line_read(p->read_fd, &got));
        EXPECT_EQ(9600, got.rate);  // a refused change leaves the line as it was
        _FREEPORT(p);
    }
}

TEST_F(SerialPort, RefusedOpensGiveTheirStatusAndAnInertObject)
{
    ASSERT_TRUE(WriteProfileString("ports", "COM5:", "/dev/null"));
    struct Case {
        int number;
        long baud;
        char parity;
        int data, stop, status;
    } cases[] = {
        {2, 12345, 'N', 8, 1, QRX_ERR_BAD_BAUD},
        {2, 0, 'N', 8, 1, QRX_ERR_BAD_BAUD},
        {2, 9600, 'X', 8, 1, QRX_ERR_BAD_SETTING},
        {2, 9600, 'N', 9, 1, QRX_ERR_BAD_SETTING},
        {2, 9600, 'N', 8, 3, QRX_ERR_BAD_SETTING},
        {4, 9600, 'N', 8, 1, QRX_ERR_OPEN},   // not a terminal
        {199, 9600, 'N', 8, 1, QRX_ERR_OPEN}, // /dev/ttyS199 does not exist
        {-1, 9600, 'N', 8, 1, QRX_ERR_BAD_PORT},
    };
    for (const Case &c : cases) {
        PORT *p = PORTOPENMSWINDOWS(c.number, c.baud, c.parity, c.data, c.stop);
        ASSERT_TRUE(p);
        EXPECT_EQ(c.status, p->status) << c.number << " " << c.baud;
        char b;
        EXPECT_LT(p->read_buffer(p, &b, 1), 0);
        EXPECT_EQ(0u, p->count);
        EXPECT_LT(p->write_char(p, 'x'), 0);
        EXPECT_LT(READCHARTIMED(p, 10), 0);
        EXPECT_EQ(0, GETCD(p));
        EXPECT_EQ(QRX_SUCCESS, _FREEPORT(p));
    }
    EXPECT_EQ(QRX_SUCCESS, _FREEPORT(nullptr));
    EXPECT_EQ(QRX_ERR_BAD_PORT, READCHARTIMED(nullptr, 10));
    EXPECT_EQ(QRX_ERR_BAD_PORT, WRITESTRING(nullptr, "x", -1));
}

TEST_F(SerialPort, DataBothWaysBreakAndCarrier)
{
    PORT *p = PORTOPENMSWINDOWS(2, 19200, 'N', 8, 1);
    ASSERT_EQ(QRX_SUCCESS, p->status);
    int peer = open_raw_tty(pair.b);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(QRX_SUCCESS, WRITESTRING(p, "hello\xff\x00x", 8));
    char got[16] = {};
    ASSERT_TRUE(eventually([&] { return read(peer, got, sizeof got) == 8; }, 3000));
    EXPECT_EQ(0, memcmp(got, "hello\xff\x00x", 8));
    ASSERT_EQ(3, write(peer, "a\x11z", 3));
    EXPECT_EQ('a', READCHARTIMED(p, 2000));
    ASSERT_TRUE(eventually([&] { return p->space_used(p) == 2; }, 2000));
    char buf[8];
    EXPECT_EQ(QRX_SUCCESS, p->read_buffer(p, buf, sizeof buf));
    EXPECT_EQ(2u, p->count);
    EXPECT_EQ(QRX_ERR_TIMEOUT, READCHARTIMED(p, 50));
    // A pseudo-terminal has no lines: carrier counts as present, DTR is accepted.
    EXPECT_EQ(1, GETCD(p));
    EXPECT_EQ(QRX_SUCCESS, p->set_dtr(p, 0));
    EXPECT_EQ(QRX_SUCCESS, p->set_dtr(p, 1));
    DWORD start = ELAPSEDTIME();
    EXPECT_EQ(QRX_SUCCESS, p->send_break(p, 250));
    EXPECT_GE(ELAPSEDTIME() - start, 250u);  // the line is held for the duration
    EXPECT_EQ(QRX_ERR_INVALID_PARAMETER, p->send_break(p, -1));
    EXPECT_EQ(QRX_SUCCESS, p->port_close(p));
    EXPECT_EQ(QRX_ERR_BAD_PORT, p->write_char(p, 'x'));
    _FREEPORT(p);
    close(peer);
}

LRESULT CALLBACK plain_proc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return DefWindowProc(h, m, w, l);
}

// Collects the WM_COMMNOTIFY messages that arrive within `ms`.
std::vector<MSG> notifications(int ms)
{
    std::vector<MSG> got;
    DWORD end = ELAPSEDTIME() + ms;
    while (ELAPSEDTIME() < end) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_COMMNOTIFY)
                got.push_back(m);
            else
                DispatchMessage(&m);
        }
        usleep(5000);
    }
    return got;
}

TEST_F(SerialPort, NotificationAtTheThresholdOnTimeoutAndNotFlooding)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = "CommNotifyTest";
    RegisterClass(&wc);
    HWND hwnd = CreateWindow("CommNotifyTest", "n", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    PORT *p = PORTOPENMSWINDOWS(2, 19200, 'N', 8, 1);
    ASSERT_EQ(QRX_SUCCESS, p->status);
    int peer = open_raw_tty(pair.b);
    ASSERT_GE(peer, 0);
    QrxSetNotifyTimeout(p, 300);
    ASSERT_EQ(QRX_SUCCESS, PORTENABLECOMMNOTIFICATION(p, hwnd, 100, -1, 0));

    // 100 bytes: at the threshold, at once (well before the 300 ms timeout).
    std::string block(100, 'x');
    ASSERT_EQ(100, write(peer, block.data(), block.size()));
    std::vector<MSG> got = notifications(200);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(hwnd, got[0].hwnd);
    EXPECT_EQ(2u, got[0].wParam);
    EXPECT_EQ(CN_RECEIVE, LOWORD(got[0].lParam));
    // Unread data brings no further messages (a scrolled-back view holds it).
    EXPECT_TRUE(notifications(500).empty());

    char buf[256];
    ASSERT_EQ(QRX_SUCCESS, p->read_buffer(p, buf, sizeof buf));
    EXPECT_EQ(100u, p->count);
    // A few bytes: only when the receive timeout has passed.
    ASSERT_EQ(5, write(peer, "small", 5));
    EXPECT_TRUE(notifications(150).empty());
    got = notifications(600);
    ASSERT_EQ(1u, got.size());
    ASSERT_EQ(QRX_SUCCESS, p->read_buffer(p, buf, sizeof buf));
    EXPECT_EQ(5u, p->count);

    // Switched off: nothing.
    ASSERT_EQ(QRX_SUCCESS, PORTENABLECOMMNOTIFICATION(p, nullptr, -1, -1, 0));
    ASSERT_EQ(100, write(peer, block.data(), block.size()));
    EXPECT_TRUE(notifications(500).empty());
    EXPECT_EQ(QRX_SUCCESS, FREEGENERICSTRUCTURE(p));
    _FREEPORT(p);
    close(peer);

    // The line hangs up: one message, the read tells, and no flood after it.
    p = PORTOPENMSWINDOWS(2, 19200, 'N', 8, 1);
    ASSERT_EQ(QRX_SUCCESS, p->status);
    ASSERT_EQ(QRX_SUCCESS, PORTENABLECOMMNOTIFICATION(p, hwnd, 100, -1, 0));
    pair.stop();
    got = notifications(300);
    EXPECT_EQ(1u, got.size());
    EXPECT_EQ(QRX_ERR_HANGUP, p->read_buffer(p, buf, sizeof buf));
    EXPECT_EQ(0, GETCD(p));  // the carrier of a pseudo-terminal goes with its other side
    EXPECT_TRUE(notifications(300).empty());
    // Closed with notification still on: the watch goes with the device.
    EXPECT_EQ(QRX_SUCCESS, p->port_close(p));
    EXPECT_TRUE(notifications(100).empty());
    _FREEPORT(p);
    DestroyWindow(hwnd);
}

} // namespace
