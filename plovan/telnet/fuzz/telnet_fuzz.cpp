// libFuzzer target over telnetReceive: the first bytes choose the switches
// (FORCELF, a waiting transfer, tracing) and a seed that cuts the rest into
// calls of random length, with the machine's own sends in between. After
// every call the record's pointers and counts must lie within their buffers.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "telnet.h"

namespace {

struct Peer {
    long sent;
    long shown;
};

int send(void *context, const uint8_t *data, int length)
{
    if (length <= 0 || length > TELNET_NET_REPLY_SIZE + TELNET_NAWS_SIZE)
        abort();
    static_cast<Peer *>(context)->sent += data[0] + data[length - 1];
    return length;
}

void show(void *context, const uint8_t *data, int length)
{
    if (length <= 0 || length > TELNET_RX_SIZE)
        abort();
    static_cast<Peer *>(context)->shown += data[0] + data[length - 1];
}

void size(void *, int *columns, int *rows)
{
    *columns = 80;
    *rows = 25;
}

const char *termId(void *) { return ""; }
const char *termName(void *) { return "VT100"; }

void check(const TelnetInfo *t)
{
    const uint8_t *begin = t->subneg_buffer, *end = begin + TELNET_SUBNEG_SIZE;
    if (t->subneg_pointer < begin || t->subneg_pointer > end)
        abort();
    if (t->subneg_end < begin || t->subneg_end > end)
        abort();
    if (t->telnet_state > TS_SB_IAC || t->net_reply_count != 0 || t->rx_count != 0)
        abort();
}

FILE *nullTrace()
{
    static FILE *f = fopen("/dev/null", "w");
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t length)
{
    if (length < 2)
        return 0;
    auto t = std::make_unique<TelnetInfo>();
    memset(t.get(), 0, sizeof(TelnetInfo));
    Peer peer{};
    t->sink = TelnetSink{&peer, send, show, size, termId, termName, nullptr, nullptr};
    t->force_lf = data[0] & 1;
    t->binaryWait = (data[0] & 2) ? BINARY_WAIT_PENDING : BINARY_WAIT_NONE;
    t->traceFile = (data[0] & 4) ? nullTrace() : nullptr;
    unsigned seed = data[1];
    data += 2;
    length -= 2;
    telnetReset(t.get());
    prepareTerminalType(t.get());

    while (length > 0) {
        seed = seed * 1103515245u + 12345u;
        size_t chunk = 1 + (seed >> 16) % 64;
        if (chunk > length)
            chunk = length;
        telnetReceive(t.get(), data, (int)chunk);
        check(t.get());
        switch ((seed >> 8) % 16) {
        case 0:
            telnetSendKey(t.get(), (uint8_t)seed);
            break;
        case 1:
            setWindowSize(t.get(), (int)(seed % 300), (int)(seed % 100));
            sendWindowSize(t.get());
            break;
        case 2:
            onBinaryWatchTimer(t.get());
            break;
        case 3:
            requestBinary(t.get());
            break;
        default:
            break;
        }
        data += chunk;
        length -= chunk;
    }
    return 0;
}
