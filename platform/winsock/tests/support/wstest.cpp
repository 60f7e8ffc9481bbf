#include "wstest.h"

#include <chrono>
#include <ctime>
#include <map>

namespace {

constexpr const char *CLASS_NAME = "WinsockTestWindow";

std::map<HWND, RecordingWindow *> &windows()
{
    static std::map<HWND, RecordingWindow *> w;
    return w;
}

LRESULT proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_SOCKET || m == WM_LOOKUP) {
        auto it = windows().find(h);
        if (it != windows().end()) {
            SocketMessage sm{m, wp, lp};
            it->second->got.push_back(sm);
            if (it->second->on_message)
                it->second->on_message(*it->second, sm);
        }
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

} // namespace

RecordingWindow::RecordingWindow()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = CLASS_NAME;
        RegisterClass(&wc);
        registered = true;
    }
    hwnd_ = CreateWindow(CLASS_NAME, "sockets", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    windows()[hwnd_] = this;
}

RecordingWindow::~RecordingWindow()
{
    windows().erase(hwnd_);
    DestroyWindow(hwnd_);
}

bool pump_for_ms(int ms, bool (*condition)(void *), void *context)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (condition(context))
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG m;
        bool any = false;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            DispatchMessage(&m);
            if (condition(context))
                return true;
        }
        if (!any) {
            // Let the watched descriptors come in without spinning.
            timespec ts{0, 1000000};
            nanosleep(&ts, nullptr);
        }
    }
}

void pump_a_while(int ms)
{
    pump_until([] { return false; }, ms);
}

void WinsockTest::SetUp()
{
    WSADATA wd;
    ASSERT_EQ(WSAStartup(0x0101, &wd), 0);
}

void WinsockTest::TearDown() { EXPECT_EQ(WSACleanup(), 0); }

sockaddr_in loopback(u_short port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

SOCKET tcp_listener(u_short *port, int backlog)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    EXPECT_EQ(bind(s, (sockaddr *)&a, sizeof a), 0);
    EXPECT_EQ(listen(s, backlog), 0);
    int len = sizeof a;
    EXPECT_EQ(getsockname(s, (sockaddr *)&a, &len), 0);
    *port = ntohs(a.sin_port);
    return s;
}

SOCKET tcp_client(u_short port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    EXPECT_EQ(connect(s, (sockaddr *)&a, sizeof a), 0) << WSAGetLastError();
    return s;
}

std::vector<std::string> event_names(const std::vector<SocketMessage> &msgs, SOCKET s)
{
    static const std::map<unsigned, std::string> names = {{FD_READ, "read"},     {FD_WRITE, "write"},
                                                          {FD_OOB, "oob"},       {FD_ACCEPT, "accept"},
                                                          {FD_CONNECT, "connect"}, {FD_CLOSE, "close"}};
    std::vector<std::string> out;
    for (const SocketMessage &m : msgs) {
        if (m.msg != WM_SOCKET || m.wparam != WPARAM(s))
            continue;
        auto it = names.find(m.event());
        std::string n = it == names.end() ? "?" + std::to_string(m.event()) : it->second;
        if (m.error())
            n += ":" + std::to_string(m.error());
        out.push_back(n);
    }
    return out;
}
