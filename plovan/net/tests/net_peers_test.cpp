// The protocols against real servers on 127.0.0.1, through the sockets
// library bound at run time: dante granting and refusing a SOCKS 4 request,
// rlogind answering the handshake from a privileged port and taking the
// window size it asked for.
#include "rlogin.h"
#include "socks4.h"

#include "peers.h"

#include <gtest/gtest.h>

#include <string.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

class NetPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<SettingsBlock>();
        ASSERT_EQ(loadSockets(settings.get(), nullptr, nullptr), 1);
        t = socketTable();
    }
    void TearDown() override { unloadSockets(settings.get(), nullptr); }

    SOCKET connectTo(int port, bool privileged, int *localPort = nullptr)
    {
        SOCKET s = t->socket(AF_INET, SOCK_STREAM, 0);
        if (s == INVALID_SOCKET)
            return s;
        if (privileged) {
            int error = 0;
            int bound = rloginBindLocalPort(t, s, &error);
            if (localPort)
                *localPort = bound;
            if (bound < 0) {
                t->closesocket(s);
                return INVALID_SOCKET;
            }
        }
        sockaddr_in to;
        memset(&to, 0, sizeof to);
        to.sin_family = AF_INET;
        to.sin_port = uint16_t(((port & 0xff) << 8) | ((port >> 8) & 0xff));
        to.sin_addr.s_addr = t->inet_addr("127.0.0.1");
        if (t->connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            t->closesocket(s);
            return INVALID_SOCKET;
        }
        return s;
    }

    bool sendAll(SOCKET s, const void *data, int length)
    {
        return t->send(s, static_cast<const char *>(data), length, 0) == length;
    }

    // Waits up to ms for normal or urgent data. Returns the count read
    // (0: the peer closed), -1 on timeout or error; *urgent says which kind.
    int receive(SOCKET s, uint8_t *buffer, int size, bool *urgent, int ms)
    {
        for (int waited = 0; waited < ms; waited += 100) {
            fd_set readable, exceptional;
            FD_ZERO(&readable);
            FD_ZERO(&exceptional);
            FD_SET(s, &readable);
            FD_SET(s, &exceptional);
            timeval slice = {0, 100 * 1000};
            if (t->select(0, &readable, nullptr, &exceptional, &slice) < 0)
                return -1;
            if (t->WSAFDIsSet(s, &exceptional)) {
                *urgent = true;
                int n = t->recv(s, reinterpret_cast<char *>(buffer), size, MSG_OOB);
                if (n > 0)
                    return n;
            }
            if (t->WSAFDIsSet(s, &readable)) {
                *urgent = false;
                return t->recv(s, reinterpret_cast<char *>(buffer), size, 0);
            }
        }
        return -1;
    }

    std::unique_ptr<SettingsBlock> settings;
    const SocketTable *t = nullptr;
};

TEST_F(NetPeers, DanteGrantsAndRefuses)
{
    peers::Server allowed = peers::start_closing_server();
    peers::Server blocked = peers::start_closing_server();
    ASSERT_TRUE(allowed.ok()) << allowed.error();
    ASSERT_TRUE(blocked.ok()) << blocked.error();
    peers::Server socks = peers::start_socks4(blocked.port());
    ASSERT_TRUE(socks.ok()) << socks.error();

    struct Case {
        int port;
        int status;
        uint8_t code;
    } cases[] = {{allowed.port(), SOCKS4_REPLY_GRANTED, SOCKS4_GRANTED},
                 {blocked.port(), SOCKS4_REPLY_REFUSED, SOCKS4_REJECTED}};
    for (const Case &c : cases) {
        SCOPED_TRACE("target port " + std::to_string(c.port));
        SOCKET s = connectTo(socks.port(), false);
        ASSERT_NE(s, INVALID_SOCKET);
        const uint8_t loopback[4] = {127, 0, 0, 1};
        uint8_t request[SOCKS4_REQUEST_MAX];
        int length = socks4BuildRequest(uint16_t(c.port), loopback, "tester", request, sizeof request);
        ASSERT_TRUE(sendAll(s, request, length));
        Socks4Reply reply;
        socks4ReplyInit(&reply);
        while (reply.status == SOCKS4_REPLY_PENDING) {
            uint8_t block[64];
            bool urgent = false;
            int n = receive(s, block, sizeof block, &urgent, 5000);
            if (n <= 0)
                break;
            socks4ReplyFeed(&reply, block, n);
        }
        EXPECT_EQ(reply.status, c.status) << socks.log();
        EXPECT_EQ(reply.code, c.code);
        t->closesocket(s);
    }
}

TEST_F(NetPeers, RlogindAnswersHandshakeAndTakesTheWindowSize)
{
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    peers::Server server = peers::start_rlogind();
    ASSERT_TRUE(server.ok()) << server.error();
    int localPort = 0;
    SOCKET s = connectTo(server.port(), true, &localPort);
    ASSERT_NE(s, INVALID_SOCKET) << "no local port 1010-1023: " << localPort << " (needs root)";
    EXPECT_GE(localPort, RLOGIN_LOCAL_PORT_FIRST);
    EXPECT_LE(localPort, RLOGIN_LOCAL_PORT_LAST);

    uint8_t hello[RLOGIN_HANDSHAKE_MAX];
    int length = rloginBuildHandshake(user.name.c_str(), user.name.c_str(), "vt100", RLOGIN_SPEED, hello, sizeof hello);
    ASSERT_GT(length, 0);
    ASSERT_TRUE(sendAll(s, hello, length));

    RloginState state;
    rloginInit(&state);
    std::string data;
    bool sentPassword = false;
    bool askedSize = false;
    bool sentSize = false;
    const std::string sizeLine = "SIZE-31 97-END";
    for (int rounds = 0; rounds < 200 && data.find(sizeLine) == std::string::npos; ++rounds) {
        uint8_t block[2048];
        bool urgent = false;
        int n = receive(s, block, sizeof block, &urgent, 5000);
        ASSERT_GT(n, 0) << data << server.log();
        if (urgent) {
            if (rloginUrgent(&state, block, n) & RLOGIN_DO_SEND_WINDOW_SIZE)
                askedSize = true;
        } else {
            int from = rloginReceive(&state, block, n);
            ASSERT_NE(state.phase, RLOGIN_REFUSED) << std::string(block + 1, block + n);
            data.append(reinterpret_cast<char *>(block) + from, n - from);
        }
        if (!sentPassword && data.find("Password: ") != std::string::npos) {
            std::string line = user.password + "\r";
            ASSERT_TRUE(sendAll(s, line.data(), int(line.size())));
            sentPassword = true;
        }
        if (askedSize && !sentSize) {
            uint8_t answer[RLOGIN_WINDOW_SIZE_BYTES];
            rloginWindowSize(31, 97, 0, 0, answer);
            ASSERT_TRUE(sendAll(s, answer, sizeof answer));
            // The size must have taken effect before the shell reports it.
            std::string line = "stty size | sed 's/^/SIZE-/;s/$/-END/'\r";
            ASSERT_TRUE(sendAll(s, line.data(), int(line.size())));
            sentSize = true;
        }
    }
    EXPECT_EQ(state.phase, RLOGIN_OPEN);
    EXPECT_TRUE(askedSize) << data;
    EXPECT_NE(data.find(sizeLine), std::string::npos) << data;
    t->closesocket(s);
}

} // namespace
