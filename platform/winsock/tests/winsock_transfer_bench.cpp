// Bulk loopback transfer through the library against plain POSIX sockets,
// measured in the same run: receiving through WSAAsyncSelect and the message
// loop (as the terminal reads a host), and sending with blocking send.
#include "posix_peer.h"
#include "wstest.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

constexpr size_t TOTAL = 64u << 20;
constexpr int BUFFER = 16384;

double seconds_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

struct Reader {
    size_t got = 0;
    bool closed = false;
    char buf[BUFFER];
};

// Receives through FD_READ messages until FD_CLOSE.
double winsock_receive_mbps()
{
    uint16_t port;
    int l = posix_listener(&port);
    std::thread writer(posix_write_bytes, l, TOTAL);
    RecordingWindow w;
    Reader r;
    w.context = &r;
    w.on_message = [](RecordingWindow &rw, const SocketMessage &m) {
        auto *rd = static_cast<Reader *>(rw.context);
        if (m.event() == FD_READ) {
            int n = recv(SOCKET(m.wparam), rd->buf, BUFFER, 0);
            if (n > 0)
                rd->got += size_t(n);
        } else if (m.event() == FD_CLOSE) {
            rd->closed = true;
        }
        rw.got.clear();
    };
    auto t = std::chrono::steady_clock::now();
    SOCKET s = tcp_client(port);
    WSAAsyncSelect(s, w.hwnd(), WM_SOCKET, FD_READ | FD_CLOSE);
    // A program's own loop: GetMessage waits in the layer, no polling.
    MSG msg;
    while (!r.closed && GetMessage(&msg, nullptr, 0, 0))
        DispatchMessage(&msg);
    double secs = seconds_since(t);
    closesocket(s);
    writer.join();
    posix_close(l);
    return r.got == TOTAL ? TOTAL / secs / 1e6 : 0;
}

double posix_receive_mbps()
{
    uint16_t port;
    int l = posix_listener(&port);
    std::thread writer(posix_write_bytes, l, TOTAL);
    auto t = std::chrono::steady_clock::now();
    size_t got = posix_connect_and_read(port, BUFFER);
    double secs = seconds_since(t);
    writer.join();
    posix_close(l);
    return got == TOTAL ? TOTAL / secs / 1e6 : 0;
}

double winsock_send_mbps()
{
    uint16_t port;
    int l = posix_listener(&port);
    size_t got = 0;
    std::thread reader([&] { got = posix_read_all(l); });
    std::vector<char> block(BUFFER, 'y');
    auto t = std::chrono::steady_clock::now();
    SOCKET s = tcp_client(port);
    for (size_t sent = 0; sent < TOTAL; sent += BUFFER)
        send(s, block.data(), BUFFER, 0);
    closesocket(s);
    reader.join();
    double secs = seconds_since(t);
    posix_close(l);
    return got == TOTAL ? TOTAL / secs / 1e6 : 0;
}

double posix_send_mbps()
{
    uint16_t port;
    int l = posix_listener(&port);
    size_t got = 0;
    std::thread reader([&] { got = posix_read_all(l); });
    auto t = std::chrono::steady_clock::now();
    posix_connect_and_send(port, TOTAL, BUFFER);
    reader.join();
    double secs = seconds_since(t);
    posix_close(l);
    return got == TOTAL ? TOTAL / secs / 1e6 : 0;
}

void BM_LoopbackTransfer(benchmark::State &state)
{
    WSADATA wd;
    WSAStartup(0x0101, &wd);
    // Sums over the iterations, so the figures are averages of the run.
    double ws_in = 0, px_in = 0, ws_out = 0, px_out = 0;
    for (auto _ : state) {
        ws_in += winsock_receive_mbps();
        px_in += posix_receive_mbps();
        ws_out += winsock_send_mbps();
        px_out += posix_send_mbps();
    }
    double n = double(state.iterations());
    state.counters["winsock_recv_MBps"] = ws_in / n;
    state.counters["posix_recv_MBps"] = px_in / n;
    state.counters["recv_ratio"] = px_in > 0 ? ws_in / px_in : 0;
    state.counters["winsock_send_MBps"] = ws_out / n;
    state.counters["posix_send_MBps"] = px_out / n;
    state.counters["send_ratio"] = px_out > 0 ? ws_out / px_out : 0;
    WSACleanup();
}
BENCHMARK(BM_LoopbackTransfer)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
