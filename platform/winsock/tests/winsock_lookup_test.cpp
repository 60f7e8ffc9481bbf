// Asynchronous lookups completing through the message queue, and blocking
// calls that keep the message loop alive and end on a cancel.
#include "wstest.h"

#include <cstring>

namespace {

class WinsockLookup : public WinsockTest {
protected:
    // The lookup message for this request, once it came.
    const SocketMessage *answer(HANDLE h)
    {
        for (const SocketMessage &m : w.got)
            if (m.msg == WM_LOOKUP && m.wparam == WPARAM(uintptr_t(h)))
                return &m;
        return nullptr;
    }
    bool inside(const void *p) const { return p >= buf && p < buf + sizeof buf; }
    RecordingWindow w;
    alignas(hostent) char buf[MAXGETHOSTSTRUCT];
};

TEST_F(WinsockLookup, HostByNameFillsTheCallersBuffer)
{
    memset(buf, 0xEE, sizeof buf);
    HANDLE h = WSAAsyncGetHostByName(w.hwnd(), WM_LOOKUP, "localhost", buf, sizeof buf);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(pump_until([&] { return answer(h) != nullptr; }));
    const SocketMessage *m = answer(h);
    ASSERT_EQ(WSAGETASYNCERROR(m->lparam), 0);
    EXPECT_GT(WSAGETASYNCBUFLEN(m->lparam), int(sizeof(hostent)));
    EXPECT_LE(WSAGETASYNCBUFLEN(m->lparam), int(sizeof buf));
    const hostent *he = reinterpret_cast<const hostent *>(buf);
    // Every pointer of the record points into the caller's buffer.
    EXPECT_TRUE(inside(he->h_name));
    EXPECT_TRUE(inside(he->h_aliases));
    ASSERT_TRUE(inside(he->h_addr_list));
    ASSERT_TRUE(inside(he->h_addr_list[0]));
    EXPECT_EQ(he->h_addrtype, AF_INET);
    EXPECT_EQ(he->h_length, 4);
    in_addr a;
    memcpy(&a, he->h_addr, 4);
    EXPECT_STREQ(inet_ntoa(a), "127.0.0.1");
    // Cancelling an answered request is "already".
    EXPECT_EQ(WSACancelAsyncRequest(h), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEALREADY);
}

TEST_F(WinsockLookup, FailuresAndSmallBuffers)
{
    HANDLE none = WSAAsyncGetHostByName(w.hwnd(), WM_LOOKUP, "no-such-host.invalid", buf, sizeof buf);
    char tiny[16];
    HANDLE small = WSAAsyncGetHostByName(w.hwnd(), WM_LOOKUP, "localhost", tiny, sizeof tiny);
    in_addr lo;
    lo.s_addr = htonl(INADDR_LOOPBACK);
    alignas(hostent) char rev[MAXGETHOSTSTRUCT];
    HANDLE back = WSAAsyncGetHostByAddr(w.hwnd(), WM_LOOKUP, (char *)&lo, 4, AF_INET, rev, sizeof rev);
    alignas(servent) char sbuf[MAXGETHOSTSTRUCT];
    HANDLE serv = WSAAsyncGetServByName(w.hwnd(), WM_LOOKUP, "ftp", "tcp", sbuf, sizeof sbuf);
    alignas(servent) char pbuf[MAXGETHOSTSTRUCT];
    HANDLE port = WSAAsyncGetServByPort(w.hwnd(), WM_LOOKUP, htons(23), "tcp", pbuf, sizeof pbuf);
    alignas(protoent) char tbuf[MAXGETHOSTSTRUCT];
    HANDLE tcp = WSAAsyncGetProtoByName(w.hwnd(), WM_LOOKUP, "tcp", tbuf, sizeof tbuf);
    HANDLE unknown = WSAAsyncGetProtoByNumber(w.hwnd(), WM_LOOKUP, 99, buf, sizeof buf);
    ASSERT_TRUE(none && small && back && serv && port && tcp && unknown);
    // A resolver without a reachable name server may take its time over
    // the name that does not exist; answered ones come in milliseconds.
    ASSERT_TRUE(pump_until(
        [&] {
            return answer(none) && answer(small) && answer(back) && answer(serv) && answer(port) && answer(tcp) &&
                   answer(unknown);
        },
        30000));
    ASSERT_EQ(WSAGETASYNCERROR(answer(port)->lparam), 0);
    EXPECT_STREQ(reinterpret_cast<servent *>(pbuf)->s_name, "telnet");
    ASSERT_EQ(WSAGETASYNCERROR(answer(tcp)->lparam), 0);
    EXPECT_EQ(reinterpret_cast<protoent *>(tbuf)->p_proto, IPPROTO_TCP);
    EXPECT_EQ(WSAGETASYNCERROR(answer(unknown)->lparam), WSANO_DATA);
    EXPECT_EQ(WSAGETASYNCERROR(answer(none)->lparam), WSAHOST_NOT_FOUND);
    // Too small: nothing written, the size it needs in the low word.
    EXPECT_EQ(WSAGETASYNCERROR(answer(small)->lparam), WSAENOBUFS);
    EXPECT_GT(WSAGETASYNCBUFLEN(answer(small)->lparam), int(sizeof tiny));
    EXPECT_EQ(WSAGETASYNCERROR(answer(back)->lparam), 0);
    EXPECT_GT(strlen(reinterpret_cast<hostent *>(rev)->h_name), 0u);
    ASSERT_EQ(WSAGETASYNCERROR(answer(serv)->lparam), 0);
    EXPECT_EQ(ntohs(u_short(reinterpret_cast<servent *>(sbuf)->s_port)), 21);

    // Refused at once: not a window, not an Internet address.
    EXPECT_EQ(WSAAsyncGetHostByName(nullptr, WM_LOOKUP, "localhost", buf, sizeof buf), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(WSAAsyncGetHostByAddr(w.hwnd(), WM_LOOKUP, (char *)&lo, 16, AF_INET, buf, sizeof buf), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

TEST_F(WinsockLookup, CancelledRequestNeverAnswers)
{
    HANDLE h = WSAAsyncGetHostByName(w.hwnd(), WM_LOOKUP, "localhost", buf, sizeof buf);
    ASSERT_NE(h, nullptr);
    memset(buf, 0x5A, sizeof buf);
    EXPECT_EQ(WSACancelAsyncRequest(h), 0);
    // A second request shows the loop went on; the first stays silent.
    alignas(hostent) char other[MAXGETHOSTSTRUCT];
    HANDLE h2 = WSAAsyncGetHostByName(w.hwnd(), WM_LOOKUP, "localhost", other, sizeof other);
    ASSERT_TRUE(pump_until([&] { return answer(h2) != nullptr; }));
    pump_a_while(100);
    EXPECT_EQ(answer(h), nullptr);
    EXPECT_EQ(buf[0], 0x5A); // the cancelled request's buffer is untouched
}

// ---- Blocking calls ----------------------------------------------------

int g_hook_calls = 0;
BOOL g_saw_blocking = FALSE;
int g_nested_error = 0;
SOCKET g_other = INVALID_SOCKET;

LRESULT counting_hook()
{
    g_hook_calls++;
    g_saw_blocking = WSAIsBlocking();
    // Another blocking call from inside is refused.
    char c;
    if (recv(g_other, &c, 1, 0) == SOCKET_ERROR && g_nested_error == 0)
        g_nested_error = WSAGetLastError();
    if (g_hook_calls == 5)
        WSACancelBlockingCall();
    return FALSE;
}

TEST_F(WinsockLookup, BlockingHookRunsAndCancelEndsTheCall)
{
    u_short port;
    SOCKET l = tcp_listener(&port);
    SOCKET c = tcp_client(port);
    SOCKET sv = accept(l, nullptr, nullptr);
    g_other = c;
    FARPROC previous = WSASetBlockingHook(reinterpret_cast<FARPROC>(&counting_hook));
    ASSERT_NE(previous, nullptr);
    char ch;
    EXPECT_EQ(recv(sv, &ch, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    EXPECT_EQ(g_hook_calls, 5);
    EXPECT_TRUE(g_saw_blocking);
    EXPECT_EQ(g_nested_error, WSAEINPROGRESS);
    EXPECT_FALSE(WSAIsBlocking());
    EXPECT_EQ(WSAUnhookBlockingHook(), 0);

    // The default hook dispatches messages: a handler cancels the wait.
    w.on_message = [](RecordingWindow &, const SocketMessage &m) {
        if (m.msg == WM_LOOKUP && m.wparam == 777)
            WSACancelBlockingCall();
    };
    PostMessage(w.hwnd(), WM_LOOKUP, 777, 0);
    EXPECT_EQ(recv(sv, &ch, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    ASSERT_EQ(w.got.size(), 1u);
    w.on_message = nullptr;

    // WM_QUIT stays for the program's loop and ends the blocking call.
    PostQuitMessage(3);
    EXPECT_EQ(recv(sv, &ch, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    MSG quit;
    ASSERT_TRUE(PeekMessage(&quit, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(quit.message, UINT(WM_QUIT));
    EXPECT_EQ(quit.wParam, 3u);

    // A blocking recv with data on the way returns it.
    ASSERT_EQ(send(c, "k", 1, 0), 1);
    EXPECT_EQ(recv(sv, &ch, 1, 0), 1);
    EXPECT_EQ(ch, 'k');
    closesocket(c);
    closesocket(sv);
    closesocket(l);
}

TEST_F(WinsockLookup, BlockingSelectTimesOutAndSeesData)
{
    u_short port;
    SOCKET l = tcp_listener(&port);
    SOCKET c = tcp_client(port);
    SOCKET sv = accept(l, nullptr, nullptr);
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(sv, &rd);
    timeval tv = {0, 50000};
    EXPECT_EQ(select(0, &rd, nullptr, nullptr, &tv), 0);
    EXPECT_EQ(rd.fd_count, 0u);
    ASSERT_EQ(send(c, "x", 1, 0), 1);
    FD_SET(sv, &rd);
    FD_SET(c, &rd);
    tv = {2, 0};
    EXPECT_EQ(select(0, &rd, nullptr, nullptr, &tv), 1);
    EXPECT_TRUE(FD_ISSET(sv, &rd));
    EXPECT_FALSE(FD_ISSET(c, &rd));
    // The listener is readable when a connection waits.
    SOCKET c2 = tcp_client(port);
    FD_ZERO(&rd);
    FD_SET(l, &rd);
    EXPECT_EQ(select(0, &rd, nullptr, nullptr, &tv), 1);
    closesocket(c2);
    closesocket(c);
    closesocket(sv);
    closesocket(l);
}

} // namespace
