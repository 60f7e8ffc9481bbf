// What the driver loop costs: a receiving engine that only counts bytes,
// run by xfer_call on a socket pair, beside a plain read loop on the same
// pair. Both in one run; the figures to compare are bytes_per_second.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commtest.h"

namespace {

constexpr size_t kTotal = 64u << 20;

// Writes kTotal bytes to fd from a child process.
pid_t start_writer(int fd)
{
    pid_t pid = fork();
    if (pid == 0) {
        static char block[65536];
        memset(block, 0x55, sizeof block);
        size_t sent = 0;
        while (sent < kTotal) {
            ssize_t n = write(fd, block, sizeof block);
            if (n <= 0)
                _exit(1);
            sent += (size_t)n;
        }
        _exit(0);
    }
    return pid;
}

struct Counter {
    size_t got = 0;
};
void *counter_create(XferSession *) { return new Counter; }
int counter_start(void *, DWORD) { return XFER_RUNNING; }
int counter_feed(void *p, const BYTE *, size_t n, DWORD)
{
    Counter *c = static_cast<Counter *>(p);
    c->got += n;
    return c->got >= kTotal ? XFER_DONE : XFER_RUNNING;
}
int counter_tick(void *, DWORD) { return XFER_RUNNING; }
void counter_destroy(void *p) { delete static_cast<Counter *>(p); }
const XferEngine kCounter = {"counter", counter_create, counter_start, counter_feed, counter_tick,
                             nullptr, counter_destroy};

void BM_DriverLoop(benchmark::State &state)
{
    for (auto _ : state) {
        int fds[2];
        socket_pair(fds);
        pid_t w = start_writer(fds[1]);
        PORT *p = QrxOpenFdPort(fds[0], fds[0], FALSE);
        XferCall call = xfer_call_init(p, &kCounter, QRX_PROTO_ZMODEM, FALSE, nullptr, nullptr, nullptr);
        if (xfer_call(&call) != QRX_SUCCESS)
            state.SkipWithError("driver failed");
        _FREEPORT(p);
        waitpid(w, nullptr, 0);
        close(fds[0]);
        close(fds[1]);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kTotal);
}

void BM_PlainReadLoop(benchmark::State &state)
{
    static char buf[16384];
    for (auto _ : state) {
        int fds[2];
        socket_pair(fds);
        pid_t w = start_writer(fds[1]);
        size_t got = 0;
        while (got < kTotal) {
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            got += (size_t)n;
        }
        waitpid(w, nullptr, 0);
        close(fds[0]);
        close(fds[1]);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kTotal);
}

BENCHMARK(BM_DriverLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
