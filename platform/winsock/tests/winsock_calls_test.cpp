// The calls' results and error codes: start-up, bad handles and records,
// options, modes, address text, connecting.
#include "wstest.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

TEST(WinsockStartup, VersionsAndRequestedFailure)
{
    WSADATA wd;
    // Version 1.0 is below what the library offers; 2.0 gets 1.1 and success.
    EXPECT_EQ(WSAStartup(0x0001, &wd), WSAVERNOTSUPPORTED);
    EXPECT_EQ(WSAStartup(0x0101, nullptr), WSAEFAULT);
    ASSERT_EQ(WSAStartup(0x0002, &wd), 0);
    EXPECT_EQ(wd.wVersion, 0x0101);
    EXPECT_EQ(wd.wHighVersion, 0x0101);
    EXPECT_GT(wd.iMaxSockets, 0);
    EXPECT_EQ(WSACleanup(), 0);

    setenv("PLOVAN_WINSOCK_FAIL", "10091", 1);
    EXPECT_EQ(WSAStartup(0x0101, &wd), WSASYSNOTREADY);
    unsetenv("PLOVAN_WINSOCK_FAIL");
    // The failed start started nothing.
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(WinsockStartup, CleanupIsCountedAndClosesLeftovers)
{
    WSADATA wd;
    ASSERT_EQ(WSAStartup(0x0101, &wd), 0);
    ASSERT_EQ(WSAStartup(0x0101, &wd), 0);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(WSACleanup(), 0);
    u_long n;
    EXPECT_EQ(ioctlsocket(s, FIONREAD, &n), 0); // still started once
    EXPECT_EQ(WSACleanup(), 0);
    ASSERT_EQ(WSAStartup(0x0101, &wd), 0);
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(WSACleanup(), 0);
}

class WinsockCalls : public WinsockTest {};

// Each row: a call that must fail, and its error code.
TEST_F(WinsockCalls, ErrorTable)
{
    SOCKET tcp = socket(AF_INET, SOCK_STREAM, 0);
    SOCKET udp = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(tcp, INVALID_SOCKET);
    ASSERT_NE(udp, INVALID_SOCKET);
    SOCKET closed = socket(AF_INET, SOCK_STREAM, 0);
    closesocket(closed);
    sockaddr_in a = loopback(1);
    sockaddr_in wrong_family = a;
    wrong_family.sin_family = AF_UNIX;
    char buf[8];
    int len = 4;
    u_long arg = 0;
    int opt = 1;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(closed, &set);
    struct Row {
        const char *what;
        std::function<int()> call;
        int error;
    } rows[] = {
        {"socket AF_UNIX", [&] { return int(socket(AF_UNIX, SOCK_STREAM, 0)); }, WSAEAFNOSUPPORT},
        {"socket type 9", [&] { return int(socket(AF_INET, 9, 0)); }, WSAESOCKTNOSUPPORT},
        {"closed handle", [&] { return int(recv(closed, buf, 1, 0)); }, WSAENOTSOCK},
        {"made-up handle", [&] { return int(send(SOCKET(12345), buf, 1, 0)); }, WSAENOTSOCK},
        {"INVALID_SOCKET", [&] { return int(closesocket(INVALID_SOCKET)); }, WSAENOTSOCK},
        {"bind short record", [&] { return int(bind(tcp, (sockaddr *)&a, 8)); }, WSAEFAULT},
        {"bind wrong family", [&] { return int(bind(tcp, (sockaddr *)&wrong_family, sizeof a)); }, WSAEAFNOSUPPORT},
        {"getsockname short", [&] { return int(getsockname(udp, (sockaddr *)&a, &len)); }, WSAEFAULT},
        {"getsockname unbound", [&] {
             int l = sizeof a;
             return getsockname(tcp, (sockaddr *)&a, &l);
         }, WSAEINVAL},
        {"getpeername unconnected", [&] {
             int l = sizeof a;
             return getpeername(tcp, (sockaddr *)&a, &l);
         }, WSAENOTCONN},
        {"accept not listening", [&] { return int(accept(tcp, nullptr, nullptr)); }, WSAEINVAL},
        {"listen on udp", [&] { return int(listen(udp, 1)); }, WSAEOPNOTSUPP},
        {"send unconnected", [&] { return int(send(tcp, buf, 1, 0)); }, WSAENOTCONN},
        {"recv negative length", [&] { return int(recv(tcp, buf, -1, 0)); }, WSAEFAULT},
        {"ioctl unknown", [&] { return int(ioctlsocket(tcp, 0x12345, &arg)); }, WSAEINVAL},
        {"ioctl null arg", [&] { return int(ioctlsocket(tcp, FIONREAD, nullptr)); }, WSAEFAULT},
        {"setsockopt unknown", [&] { return int(setsockopt(tcp, SOL_SOCKET, 0x4242, (char *)&opt, sizeof opt)); }, WSAENOPROTOOPT},
        {"setsockopt short", [&] { return int(setsockopt(tcp, SOL_SOCKET, SO_KEEPALIVE, (char *)&opt, 2)); }, WSAEFAULT},
        {"setsockopt level", [&] { return int(setsockopt(tcp, 77, SO_KEEPALIVE, (char *)&opt, sizeof opt)); }, WSAENOPROTOOPT},
        {"select no sets", [&] { return int(select(0, (fd_set *)nullptr, nullptr, nullptr, nullptr)); }, WSAEINVAL},
        {"select closed socket", [&] { return int(select(0, &set, nullptr, nullptr, nullptr)); }, WSAENOTSOCK},
        {"shutdown how 5", [&] { return int(shutdown(tcp, 5)); }, WSAEINVAL},
        {"cancel without a blocking call", [&] { return int(WSACancelBlockingCall()); }, WSAEINVAL},
        {"cancel unknown lookup", [&] { return int(WSACancelAsyncRequest(HANDLE(uintptr_t(99999)))); }, WSAEINVAL},
        {"async select bad window", [&] { return int(WSAAsyncSelect(tcp, HWND(uintptr_t(0x7777)), WM_SOCKET, FD_READ)); }, WSAEINVAL},
        {"connect null record", [&] { return connect(tcp, nullptr, sizeof a); }, WSAEFAULT},
        {"send null buffer", [&] { return send(tcp, nullptr, 5, 0); }, WSAEFAULT},
        {"getsockopt null length", [&] { return getsockopt(tcp, SOL_SOCKET, SO_TYPE, (char *)&opt, nullptr); },
         WSAEFAULT},
        {"gethostbyname null", [&] { return gethostbyname(nullptr) ? 0 : SOCKET_ERROR; }, WSAEFAULT},
        {"too many in a set", [&] {
             fd_set big;
             big.fd_count = FD_SETSIZE + 1;
             return select(0, &big, nullptr, nullptr, nullptr);
         }, WSAEINVAL},
        {"async select bad events", [&] { return int(WSAAsyncSelect(tcp, nullptr, WM_SOCKET, 0x400)); }, WSAEINVAL},
    };
    for (const Row &r : rows) {
        WSASetLastError(0);
        EXPECT_EQ(r.call(), SOCKET_ERROR) << r.what;
        EXPECT_EQ(WSAGetLastError(), r.error) << r.what;
    }
    closesocket(tcp);
    closesocket(udp);
}

TEST_F(WinsockCalls, OptionsRoundTrip)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    struct Flag {
        int level, name;
    } flags[] = {{SOL_SOCKET, SO_REUSEADDR}, {SOL_SOCKET, SO_KEEPALIVE}, {SOL_SOCKET, SO_OOBINLINE},
                 {IPPROTO_TCP, TCP_NODELAY}};
    for (const Flag &f : flags) {
        for (int want : {1, 0}) {
            ASSERT_EQ(setsockopt(s, f.level, f.name, (char *)&want, sizeof want), 0) << f.name;
            int got = -1, len = sizeof got;
            ASSERT_EQ(getsockopt(s, f.level, f.name, (char *)&got, &len), 0) << f.name;
            EXPECT_EQ(got != 0, want != 0) << f.name;
            EXPECT_EQ(len, int(sizeof got));
        }
    }
    // The linger record is two 16-bit fields.
    linger l = {1, 7};
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, (char *)&l, sizeof l), 0);
    linger back = {};
    int len = sizeof back;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_LINGER, (char *)&back, &len), 0);
    EXPECT_EQ(back.l_onoff, 1);
    EXPECT_EQ(back.l_linger, 7);
    EXPECT_EQ(len, 4);
    int on = 1;
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_DONTLINGER, (char *)&on, sizeof on), 0);
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_LINGER, (char *)&back, &len), 0);
    EXPECT_EQ(back.l_onoff, 0);
    int size = 32768;
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_SNDBUF, (char *)&size, sizeof size), 0);
    int got = 0;
    len = sizeof got;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_SNDBUF, (char *)&got, &len), 0);
    EXPECT_GE(got, size);
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_TYPE, (char *)&got, &len), 0);
    EXPECT_EQ(got, SOCK_STREAM);
    closesocket(s);
}

TEST_F(WinsockCalls, ConnectRefusedBlockingAndNonBlocking)
{
    // A port nobody listens on: take one and close it.
    u_short port;
    SOCKET l = tcp_listener(&port);
    closesocket(l);
    sockaddr_in a = loopback(port);

    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(connect(s, (sockaddr *)&a, sizeof a), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    closesocket(s);

    s = socket(AF_INET, SOCK_STREAM, 0);
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    int r = connect(s, (sockaddr *)&a, sizeof a);
    if (r == SOCKET_ERROR) {
        ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        // A failed connect is an exception, never "writable".
        fd_set w, x;
        FD_ZERO(&w);
        FD_ZERO(&x);
        FD_SET(s, &w);
        FD_SET(s, &x);
        timeval tv = {2, 0};
        EXPECT_EQ(select(0, nullptr, &w, &x, &tv), 1);
        EXPECT_FALSE(FD_ISSET(s, &w));
        EXPECT_TRUE(FD_ISSET(s, &x));
        int err = 0, len = sizeof err;
        ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, (char *)&err, &len), 0);
        EXPECT_EQ(err, WSAECONNREFUSED);
    } else {
        ADD_FAILURE() << "connect to a closed port succeeded";
    }
    closesocket(s);
}

TEST_F(WinsockCalls, NonBlockingConnectBecomesWritable)
{
    u_short port;
    SOCKET l = tcp_listener(&port);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    sockaddr_in a = loopback(port);
    int r = connect(s, (sockaddr *)&a, sizeof a);
    if (r == SOCKET_ERROR) {
        ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        fd_set w;
        FD_ZERO(&w);
        FD_SET(s, &w);
        timeval tv = {2, 0};
        ASSERT_EQ(select(0, nullptr, &w, nullptr, &tv), 1);
        EXPECT_TRUE(FD_ISSET(s, &w));
    }
    EXPECT_EQ(connect(s, (sockaddr *)&a, sizeof a), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEISCONN);
    // Nothing to read yet: a non-blocking recv says so.
    char c;
    EXPECT_EQ(recv(s, &c, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // A zero timeout polls.
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(s, &rd);
    timeval zero = {0, 0};
    EXPECT_EQ(select(0, &rd, nullptr, nullptr, &zero), 0);
    EXPECT_EQ(rd.fd_count, 0u);
    closesocket(s);
    closesocket(l);
}

TEST_F(WinsockCalls, ShutdownAndBlockingAccept)
{
    u_short port;
    SOCKET l = tcp_listener(&port);
    SOCKET c = tcp_client(port);
    // A blocking accept with a connection waiting returns it at once.
    sockaddr_in peer;
    int len = sizeof peer;
    SOCKET sv = accept(l, (sockaddr *)&peer, &len);
    ASSERT_NE(sv, INVALID_SOCKET);
    sockaddr_in mine;
    int mlen = sizeof mine;
    ASSERT_EQ(getsockname(c, (sockaddr *)&mine, &mlen), 0);
    EXPECT_EQ(peer.sin_port, mine.sin_port);
    // A non-blocking listener with nobody waiting would block.
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(l, FIONBIO, &on), 0);
    EXPECT_EQ(accept(l, nullptr, nullptr), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    ASSERT_EQ(shutdown(c, SD_SEND), 0);
    EXPECT_EQ(send(c, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
    char ch;
    EXPECT_EQ(recv(sv, &ch, 1, 0), 0); // the orderly end
    ASSERT_EQ(send(sv, "y", 1, 0), 1);  // the other way still works
    EXPECT_EQ(recv(c, &ch, 1, 0), 1);
    closesocket(c);
    closesocket(sv);
    closesocket(l);
}

TEST(WinsockText, InetAddr)
{
    struct Row {
        const char *text;
        unsigned long want; // network order as bytes a.b.c.d
    } rows[] = {
        {"127.0.0.1", 0x0100007f},  {"10.1.2.3", 0x0302010a},   {"0x7f.1", 0x0100007f},
        {"127.1", 0x0100007f},      {"0177.0.0.1", 0x0100007f}, {"1.2.3.4 ", 0x04030201},
        {"1.2.65535", 0xffff0201},  {"256.1.1.1", INADDR_NONE}, {"1.2.3.4.5", INADDR_NONE},
        {"1..2.3", INADDR_NONE},    {"", INADDR_NONE},          {"host.example", INADDR_NONE},
        {"1.2.3.4x", INADDR_NONE},  {"08.1.1.1", INADDR_NONE},  {"1.2.3.256", INADDR_NONE},
    };
    for (const Row &r : rows)
        EXPECT_EQ(inet_addr(r.text), r.want) << r.text;
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}

TEST(WinsockText, InetNtoaAndByteOrder)
{
    in_addr a;
    a.s_addr = uint32_t(inet_addr("192.168.10.200"));
    EXPECT_STREQ(inet_ntoa(a), "192.168.10.200");
    char *first = inet_ntoa(a);
    a.s_addr = uint32_t(inet_addr("1.2.3.4"));
    // One buffer for the process: the next call overwrites it.
    EXPECT_EQ(inet_ntoa(a), first);
    EXPECT_STREQ(first, "1.2.3.4");
    EXPECT_EQ(htons(0x1234), 0x3412);
    EXPECT_EQ(ntohs(0x3412), 0x1234);
    EXPECT_EQ(htonl(0x01020304ul), 0x04030201ul);
    EXPECT_EQ(ntohl(0x04030201ul), 0x01020304ul);
    EXPECT_EQ(sizeof(sockaddr_in), 16u);
    EXPECT_EQ(sizeof(in_addr), 4u);
}

TEST_F(WinsockCalls, DataBaseCalls)
{
    servent *se = getservbyname("telnet", "tcp");
    ASSERT_NE(se, nullptr);
    EXPECT_EQ(ntohs(u_short(se->s_port)), 23);
    EXPECT_STREQ(se->s_proto, "tcp");
    se = getservbyport(htons(21), "tcp");
    ASSERT_NE(se, nullptr);
    EXPECT_STREQ(se->s_name, "ftp");
    EXPECT_EQ(getservbyname("no-such-service", "tcp"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSANO_DATA);
    protoent *pe = getprotobyname("udp");
    ASSERT_NE(pe, nullptr);
    EXPECT_EQ(pe->p_proto, IPPROTO_UDP);

    char name[256];
    ASSERT_EQ(gethostname(name, 256), 0);
    EXPECT_GT(strlen(name), 0u);
    char tiny[1];
    EXPECT_EQ(gethostname(tiny, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);

    hostent *he = gethostbyname("localhost");
    ASSERT_NE(he, nullptr);
    EXPECT_EQ(he->h_addrtype, AF_INET);
    EXPECT_EQ(he->h_length, 4);
    ASSERT_NE(he->h_addr_list[0], nullptr);
    EXPECT_EQ(memcmp(he->h_addr_list[0], "\x7f\0\0\1", 4), 0);
    in_addr lo;
    lo.s_addr = htonl(INADDR_LOOPBACK);
    he = gethostbyaddr((char *)&lo, 4, AF_INET);
    ASSERT_NE(he, nullptr);
    EXPECT_GT(strlen(he->h_name), 0u);
    EXPECT_EQ(gethostbyname("nothing-here.invalid"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    EXPECT_EQ(gethostbyaddr((char *)&lo, 16, AF_INET), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

} // namespace
