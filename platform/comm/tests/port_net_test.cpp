// The network port over a NETIO function on a socket pair: telnet doubling
// of 255 in both directions, raw mode, short reads and writes as -8.
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commtest.h"

namespace {

// What the program's NETIO does with its sockets; the "socket" is a descriptor.
int g_send_limit = -1;  // when >= 0, sends stop after this many bytes
int CALLBACK test_netio(int type, UINT socket, LPSTR buffer, int count, int seconds)
{
    int fd = (int)socket;
    if (type == NETIO_RECEIVE) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, seconds * 1000) <= 0)
            return 0;
        return (int)recv(fd, buffer, count, 0);
    }
    if (type == NETIO_SEND) {
        int n = g_send_limit >= 0 && count > g_send_limit ? g_send_limit : count;
        return (int)send(fd, buffer, n, 0);
    }
    int n = 0;
    ioctl(fd, FIONREAD, &n);
    return n;
}

struct NetPort : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(socket_pair(fds)); }
    void TearDown() override
    {
        _XFERCLOSE(port);
        close(fds[0]);
        close(fds[1]);
        g_send_limit = -1;
    }
    std::string peer_read(size_t n)
    {
        std::string s(n, 0);
        size_t got = 0;
        while (got < n) {
            ssize_t r = read(fds[1], &s[got], n - got);
            if (r <= 0)
                break;
            got += r;
        }
        s.resize(got);
        return s;
    }
    void peer_write(const std::string &s) { ASSERT_EQ((ssize_t)s.size(), write(fds[1], s.data(), s.size())); }
    int fds[2];
    PORT *port = nullptr;
};

TEST_F(NetPort, TelnetDoublesOnWriteAndUndoublesOnRead)
{
    port = XFEROPEN(nullptr, (UINT)fds[0], XFER_NET_TELNET, test_netio);
    ASSERT_TRUE(port);
    EXPECT_EQ(QRX_SUCCESS, WRITESTRING(port, "a\xff" "b\xff\xff", 5));
    EXPECT_EQ(5u, port->count);
    EXPECT_EQ(std::string("a\xff\xff" "b\xff\xff\xff\xff"), peer_read(8));

    // A doubled 255, a 255 before another byte (passed unchanged), and a pair
    // split between two socket reads.
    peer_write(std::string("x\xff\xffy\xff\x01z\xff", 8));
    char buf[16];
    ASSERT_EQ(QRX_SUCCESS, port->read_buffer(port, buf, 6));
    EXPECT_EQ(std::string("x\xffy\xff\x01z", 6), std::string(buf, 6));
    EXPECT_EQ(0, port->space_used(port));
    peer_write("\xff" "end");
    ASSERT_EQ(QRX_SUCCESS, port->read_buffer(port, buf, 4));
    EXPECT_EQ(std::string("\xff" "end"), std::string(buf, 4));

    // What waits counts bytes after undoubling, so a reader that takes just
    // that much never waits for bytes that will not come.
    peer_write(std::string("\xff\xff\xff\xff" "q\xff", 6));
    ASSERT_TRUE(eventually([&] { return port->space_used(port) > 0; }, 2000));
    long waiting = port->space_used(port);
    EXPECT_EQ(3, waiting);
    ASSERT_EQ(QRX_SUCCESS, port->read_buffer(port, buf, (unsigned)waiting));
    EXPECT_EQ(std::string("\xff\xffq"), std::string(buf, 3));
}

TEST_F(NetPort, RawModeMovesBytesAsTheyAre)
{
    port = XFEROPEN(nullptr, (UINT)fds[0], XFER_NET_RAW, test_netio);
    ASSERT_TRUE(port);
    std::string all = make_data(Fill::AllBytes, 512);
    EXPECT_EQ(QRX_SUCCESS, WRITESTRING(port, all.data(), (int)all.size()));
    EXPECT_EQ(all, peer_read(all.size()));
    peer_write(all);
    ASSERT_TRUE(eventually([&] { return port->space_used(port) == 512; }, 2000));
    std::string back(512, 0);
    ASSERT_EQ(QRX_SUCCESS, port->read_buffer(port, &back[0], 512));
    EXPECT_EQ(all, back);
}

TEST_F(NetPort, ShortReadsAndWritesAreMinusEight)
{
    port = XFEROPEN(nullptr, (UINT)fds[0], XFER_NET_RAW, test_netio);
    ASSERT_TRUE(port);
    peer_write("abc");
    char buf[10];
    EXPECT_EQ(QRX_ERR_NET_IO, port->read_buffer(port, buf, 10));  // after the 1 s wait
    EXPECT_EQ(3u, port->count);
    EXPECT_EQ(QRX_ERR_TIMEOUT, READCHARTIMED(port, 50));
    g_send_limit = 2;
    EXPECT_EQ(QRX_ERR_NET_IO, WRITESTRING(port, "12345", 5));
    EXPECT_EQ(QRX_ERR_BAD_PORT, _XFERCLOSE(nullptr));
    EXPECT_EQ(nullptr, XFEROPEN(nullptr, 0, 102, test_netio));
    EXPECT_EQ(nullptr, XFEROPEN(nullptr, 0, XFER_NET_RAW, nullptr));
}

// A ZMODEM transfer between two network ports in telnet mode: every 255 of
// the file is doubled on the wire and arrives once. The sender is a program
// of its own on the other end of the socket pair.
TEST_F(NetPort, ZmodemThroughTelnetPortsKeepsEvery255)
{
    TempDir dir;
    std::string src = make_file(dir.path(), "ff.bin", Fill::SpecialRuns, 200000);
    ASSERT_EQ(0, mkdir(dir.file("in").c_str(), 0700));
    Peer sender;
    ASSERT_TRUE(sender.start({NET_SENDER_PATH, "telnet", src}, fds[1], dir.path(),
                             dir.file("sender.log")));
    close(fds[1]);
    fds[1] = -1;
    char old[4096];
    ASSERT_TRUE(getcwd(old, sizeof old));
    ASSERT_EQ(0, chdir(dir.file("in").c_str()));
    port = XFEROPEN(nullptr, (UINT)fds[0], XFER_NET_TELNET, test_netio);
    int rc = _ZMODEMRECEIVEWITHOPTIONS(port, nullptr, nullptr, 0);
    ASSERT_EQ(0, chdir(old));
    EXPECT_GE(rc, 0);
    EXPECT_EQ(0, sender.wait(20000));
    std::string why;
    EXPECT_TRUE(same_file(src, dir.file("in/ff.bin"), &why)) << why;
}

} // namespace
