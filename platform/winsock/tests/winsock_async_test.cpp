// Socket events as window messages through a real message loop, urgent
// data, many clients, datagrams.
#include "wstest.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

using Names = std::vector<std::string>;

class WinsockAsync : public WinsockTest {
protected:
    // A connected pair: client c made by connect, server sv by accept.
    void connect_pair(SOCKET *c, SOCKET *sv)
    {
        u_short port;
        SOCKET l = tcp_listener(&port);
        *c = tcp_client(port);
        *sv = accept(l, nullptr, nullptr);
        ASSERT_NE(*sv, INVALID_SOCKET);
        closesocket(l);
    }
    std::string take(SOCKET s, int max = 4096, int flags = 0)
    {
        std::string out(size_t(max), '\0');
        int n = recv(s, out.data(), max, flags);
        return n > 0 ? out.substr(0, size_t(n)) : std::string();
    }
    RecordingWindow w;
};

TEST_F(WinsockAsync, EchoEventsInOrderWithReenabling)
{
    u_short port;
    SOCKET l = tcp_listener(&port);
    ASSERT_EQ(WSAAsyncSelect(l, w.hwnd(), WM_SOCKET, FD_ACCEPT), 0);
    SOCKET c = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(c, w.hwnd(), WM_SOCKET, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE), 0);
    sockaddr_in a = loopback(port);
    if (connect(c, (sockaddr *)&a, sizeof a) == SOCKET_ERROR) {
        ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    }
    ASSERT_TRUE(pump_until([&] { return event_names(w.got, c).size() >= 2 && !event_names(w.got, l).empty(); }));
    EXPECT_EQ(event_names(w.got, c), (Names{"connect", "write"}));
    EXPECT_EQ(event_names(w.got, l), (Names{"accept"}));

    sockaddr_in peer;
    int len = sizeof peer;
    SOCKET sv = accept(l, (sockaddr *)&peer, &len);
    ASSERT_NE(sv, INVALID_SOCKET);
    EXPECT_EQ(len, 16);
    EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    ASSERT_EQ(WSAAsyncSelect(sv, w.hwnd(), WM_SOCKET, FD_READ | FD_CLOSE), 0);

    // Two sends, one FD_READ until a recv answers it.
    ASSERT_EQ(send(c, "hello", 5, 0), 5);
    ASSERT_EQ(send(c, "world", 5, 0), 5);
    ASSERT_TRUE(pump_until([&] { return !event_names(w.got, sv).empty(); }));
    pump_a_while(100);
    EXPECT_EQ(event_names(w.got, sv), (Names{"read"}));
    // A recv that leaves data behind brings the next FD_READ.
    EXPECT_EQ(take(sv, 3), "hel");
    ASSERT_TRUE(pump_until([&] { return event_names(w.got, sv).size() == 2; }));
    std::string rest = take(sv);
    EXPECT_EQ(rest, "loworld");
    pump_a_while(100);
    EXPECT_EQ(event_names(w.got, sv), (Names{"read", "read"}));

    // The echo back reaches the client as FD_READ.
    ASSERT_EQ(send(sv, rest.data(), int(rest.size()), 0), int(rest.size()));
    ASSERT_TRUE(pump_until([&] { return event_names(w.got, c).size() == 3; }));
    EXPECT_EQ(event_names(w.got, c).back(), "read");
    EXPECT_EQ(take(c), "loworld");

    // The client says goodbye and goes: the last data first, then FD_CLOSE
    // once that data is read (so a reader that closes at FD_CLOSE loses
    // nothing), and only once.
    ASSERT_EQ(send(c, "bye", 3, 0), 3);
    closesocket(c);
    ASSERT_TRUE(pump_until([&] { return event_names(w.got, sv).size() == 3; }));
    pump_a_while(50);
    EXPECT_EQ(event_names(w.got, sv), (Names{"read", "read", "read"}));
    EXPECT_EQ(take(sv), "bye");
    ASSERT_TRUE(pump_until([&] { return event_names(w.got, sv).size() == 4; }));
    EXPECT_EQ(event_names(w.got, sv), (Names{"read", "read", "read", "close"}));
    EXPECT_EQ(recv(sv, rest.data(), 1, 0), 0);
    pump_a_while(100);
    EXPECT_EQ(event_names(w.got, sv).size(), 4u);
    closesocket(sv);
    closesocket(l);
}

TEST_F(WinsockAsync, WriteComesBackAfterASendThatWouldBlock)
{
    SOCKET c, sv;
    connect_pair(&c, &sv);
    int small = 4096;
    setsockopt(c, SOL_SOCKET, SO_SNDBUF, (char *)&small, sizeof small);
    setsockopt(sv, SOL_SOCKET, SO_RCVBUF, (char *)&small, sizeof small);
    ASSERT_EQ(WSAAsyncSelect(c, w.hwnd(), WM_SOCKET, FD_WRITE), 0);
    ASSERT_TRUE(pump_until([&] { return event_names(w.got, c) == Names{"write"}; }));
    std::string block(65536, 'x');
    long sent = 0;
    for (int i = 0; i < 1000; i++) {
        int n = send(c, block.data(), int(block.size()), 0);
        if (n == SOCKET_ERROR)
            break;
        sent += n;
    }
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    pump_a_while(50);
    EXPECT_EQ(event_names(w.got, c), Names{"write"}); // not again while full
    // The reader empties the connection: FD_WRITE comes again, once.
    std::string buf(65536, '\0');
    long got = 0;
    u_long off = 0;
    ioctlsocket(sv, FIONBIO, &off);
    while (got < sent) {
        int n = recv(sv, buf.data(), int(buf.size()), 0);
        ASSERT_GT(n, 0);
        got += n;
    }
    ASSERT_TRUE(pump_until([&] { return event_names(w.got, c).size() == 2; }));
    pump_a_while(50);
    EXPECT_EQ(event_names(w.got, c), (Names{"write", "write"}));
    closesocket(c);
    closesocket(sv);
}

TEST_F(WinsockAsync, UrgentDataAndPeek)
{
    SOCKET c, sv;
    connect_pair(&c, &sv);
    ASSERT_EQ(WSAAsyncSelect(sv, w.hwnd(), WM_SOCKET, FD_READ | FD_OOB | FD_CLOSE), 0);
    ASSERT_EQ(send(c, "ab", 2, 0), 2);
    ASSERT_EQ(send(c, "!", 1, MSG_OOB), 1);
    ASSERT_TRUE(pump_until([&] {
        Names n = event_names(w.got, sv);
        return std::find(n.begin(), n.end(), "oob") != n.end() && std::find(n.begin(), n.end(), "read") != n.end();
    }));
    u_long at = 1;
    ASSERT_EQ(ioctlsocket(sv, SIOCATMARK, &at), 0);
    EXPECT_EQ(at, 0u); // urgent data waits
    EXPECT_EQ(take(sv, 1, MSG_OOB), "!");
    ASSERT_EQ(ioctlsocket(sv, SIOCATMARK, &at), 0);
    EXPECT_EQ(at, 1u);
    u_long n = 0;
    ASSERT_EQ(ioctlsocket(sv, FIONREAD, &n), 0);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(take(sv, 2, MSG_PEEK), "ab");
    EXPECT_EQ(take(sv, 2), "ab");
    // Urgent data again: FD_OOB was re-enabled by the MSG_OOB recv.
    size_t before = event_names(w.got, sv).size();
    ASSERT_EQ(send(c, "?", 1, MSG_OOB), 1);
    ASSERT_TRUE(pump_until([&] {
        Names e = event_names(w.got, sv);
        return e.size() > before && std::find(e.begin() + long(before), e.end(), "oob") != e.end();
    }));
    EXPECT_EQ(take(sv, 1, MSG_OOB), "?");
    closesocket(c);
    closesocket(sv);
}

TEST_F(WinsockAsync, AcceptsManyClients)
{
    constexpr int CLIENTS = 20;
    u_short port;
    SOCKET l = tcp_listener(&port, CLIENTS + 5);
    ASSERT_EQ(WSAAsyncSelect(l, w.hwnd(), WM_SOCKET, FD_ACCEPT), 0);
    struct Server {
        SOCKET l;
        std::vector<SOCKET> accepted;
        std::set<std::string> heard;
    } server{l, {}, {}};
    w.context = &server;
    // Like a server: one accept per FD_ACCEPT, then reads on the new socket.
    w.on_message = [](RecordingWindow &rw, const SocketMessage &m) {
        auto *sv = static_cast<Server *>(rw.context);
        if (m.event() == FD_ACCEPT) {
            SOCKET s = accept(SOCKET(m.wparam), nullptr, nullptr);
            ASSERT_NE(s, INVALID_SOCKET);
            sv->accepted.push_back(s);
            WSAAsyncSelect(s, rw.hwnd(), WM_SOCKET, FD_READ | FD_CLOSE);
        } else if (m.event() == FD_READ) {
            char buf[16];
            int n = recv(SOCKET(m.wparam), buf, sizeof buf, 0);
            if (n > 0)
                sv->heard.insert(std::string(buf, size_t(n)));
        }
    };
    std::vector<SOCKET> clients;
    for (int i = 0; i < CLIENTS; i++) {
        SOCKET c = tcp_client(port);
        std::string id = "client" + std::to_string(i);
        ASSERT_EQ(send(c, id.data(), int(id.size()), 0), int(id.size()));
        clients.push_back(c);
    }
    ASSERT_TRUE(pump_until([&] { return server.heard.size() == CLIENTS; }))
        << server.accepted.size() << " accepted, " << server.heard.size() << " heard";
    EXPECT_EQ(server.accepted.size(), size_t(CLIENTS));
    for (SOCKET c : clients)
        closesocket(c);
    ASSERT_TRUE(pump_until([&] {
        int closes = 0;
        for (const SocketMessage &m : w.got)
            closes += m.event() == FD_CLOSE;
        return closes == CLIENTS;
    }));
    w.on_message = nullptr;
    for (SOCKET s : server.accepted)
        closesocket(s);
    closesocket(l);
}

TEST_F(WinsockAsync, Datagrams)
{
    SOCKET a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in aa = loopback(0), ba = loopback(0);
    ASSERT_EQ(bind(a, (sockaddr *)&aa, sizeof aa), 0);
    ASSERT_EQ(bind(b, (sockaddr *)&ba, sizeof ba), 0);
    int len = sizeof aa;
    getsockname(a, (sockaddr *)&aa, &len);
    getsockname(b, (sockaddr *)&ba, &len);
    ASSERT_EQ(WSAAsyncSelect(b, w.hwnd(), WM_SOCKET, FD_READ), 0);
    ASSERT_EQ(sendto(a, "0123456789", 10, 0, (sockaddr *)&ba, sizeof ba), 10);
    ASSERT_EQ(sendto(a, "xy", 2, 0, (sockaddr *)&ba, sizeof ba), 2);
    ASSERT_TRUE(pump_until([&] { return event_names(w.got, b) == Names{"read"}; }));
    u_long n = 0;
    ASSERT_EQ(ioctlsocket(b, FIONREAD, &n), 0);
    EXPECT_GE(n, 10u);
    // A datagram longer than the buffer is an error, with the part that fits.
    char buf[16] = {};
    sockaddr_in from;
    len = sizeof from;
    EXPECT_EQ(recvfrom(b, buf, 4, 0, (sockaddr *)&from, &len), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::string(buf, 4), "0123");
    len = sizeof from;
    ASSERT_EQ(recvfrom(b, buf, sizeof buf, 0, (sockaddr *)&from, &len), 2);
    EXPECT_EQ(std::string(buf, 2), "xy");
    EXPECT_EQ(from.sin_port, aa.sin_port);
    EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    int shortlen = 8;
    EXPECT_EQ(recvfrom(b, buf, sizeof buf, 0, (sockaddr *)&from, &shortlen), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    closesocket(a);
    closesocket(b);
}

TEST_F(WinsockAsync, ResetAndRefusedConnectionsCarryTheirErrors)
{
    // SO_LINGER on with time 0: the close resets the connection.
    SOCKET c, sv;
    connect_pair(&c, &sv);
    ASSERT_EQ(WSAAsyncSelect(sv, w.hwnd(), WM_SOCKET, FD_READ | FD_CLOSE), 0);
    linger hard = {1, 0};
    ASSERT_EQ(setsockopt(c, SOL_SOCKET, SO_LINGER, (char *)&hard, sizeof hard), 0);
    ASSERT_EQ(closesocket(c), 0);
    ASSERT_TRUE(pump_until([&] { return !event_names(w.got, sv).empty(); }));
    EXPECT_EQ(event_names(w.got, sv), (Names{"close:" + std::to_string(WSAECONNRESET)}));
    char ch;
    EXPECT_EQ(recv(sv, &ch, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    closesocket(sv);

    // A refused connect is FD_CONNECT with the error, and nothing after it.
    u_short port;
    SOCKET l = tcp_listener(&port);
    closesocket(l);
    SOCKET r = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(r, w.hwnd(), WM_SOCKET, FD_CONNECT | FD_WRITE | FD_READ | FD_CLOSE), 0);
    sockaddr_in a = loopback(port);
    ASSERT_EQ(connect(r, (sockaddr *)&a, sizeof a), SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(pump_until([&] { return !event_names(w.got, r).empty(); }));
    pump_a_while(50);
    EXPECT_EQ(event_names(w.got, r), (Names{"connect:" + std::to_string(WSAECONNREFUSED)}));
    closesocket(r);
}

TEST_F(WinsockAsync, StopsWhenTheMaskIsZeroOrTheSocketCloses)
{
    SOCKET c, sv;
    connect_pair(&c, &sv);
    ASSERT_EQ(WSAAsyncSelect(sv, w.hwnd(), WM_SOCKET, FD_READ), 0);
    ASSERT_EQ(WSAAsyncSelect(sv, w.hwnd(), WM_SOCKET, 0), 0);
    // Still non-blocking, and blocking mode is allowed again now.
    char ch;
    EXPECT_EQ(recv(sv, &ch, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_EQ(send(c, "z", 1, 0), 1);
    pump_a_while(100);
    EXPECT_TRUE(event_names(w.got, sv).empty());
    ASSERT_EQ(WSAAsyncSelect(sv, w.hwnd(), WM_SOCKET, FD_READ), 0);
    u_long off = 0;
    EXPECT_EQ(ioctlsocket(sv, FIONBIO, &off), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    closesocket(sv);
    pump_a_while(50);
    EXPECT_TRUE(event_names(w.got, sv).empty());
    closesocket(c);
}

} // namespace
