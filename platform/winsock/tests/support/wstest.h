// What the sockets library's tests share: a window that records the socket
// and lookup messages it gets, a message pump, loopback helpers.
#pragma once

#include <winsock.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

constexpr UINT WM_SOCKET = WM_USER + 100; // 1124, as the terminal uses it
constexpr UINT WM_LOOKUP = WM_USER + 101; // 1125

struct SocketMessage {
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
    unsigned event() const { return WSAGETSELECTEVENT(lparam); }
    unsigned error() const { return WSAGETSELECTERROR(lparam); }
};

// A hidden window whose messages land in `got`.
class RecordingWindow {
public:
    RecordingWindow();
    ~RecordingWindow();
    HWND hwnd() const { return hwnd_; }
    std::vector<SocketMessage> got;
    // What a message handler does besides recording (e.g. read the socket).
    void (*on_message)(RecordingWindow &, const SocketMessage &) = nullptr;
    void *context = nullptr;

private:
    HWND hwnd_ = nullptr;
};

// Dispatches messages until the condition holds or ms pass; the result says which.
bool pump_for_ms(int ms, bool (*condition)(void *), void *context);
template <typename F> bool pump_until(F condition, int ms = 5000)
{
    return pump_for_ms(ms, [](void *c) { return (*static_cast<F *>(c))(); }, &condition);
}
// Dispatches what waits now and for a little while after.
void pump_a_while(int ms = 100);

// WSAStartup in SetUp, WSACleanup in TearDown.
class WinsockTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

sockaddr_in loopback(u_short port);
// A TCP socket listening on 127.0.0.1 at a free port (returned in *port).
SOCKET tcp_listener(u_short *port, int backlog = 5);
// A blocking TCP connection to 127.0.0.1:port.
SOCKET tcp_client(u_short port);
// The events of the socket's messages, in order ("read", "write", ...).
std::vector<std::string> event_names(const std::vector<SocketMessage> &msgs, SOCKET s);
