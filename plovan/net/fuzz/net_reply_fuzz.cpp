// libFuzzer target over the reply paths of SOCKS 4 and rlogin: the first
// byte picks cut lengths, the rest is fed in blocks to the SOCKS reply
// machine (what it leaves going on as host data) and to the rlogin stream
// and urgent handlers. The machines must stay within their records and
// never take more than they were given.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "rlogin.h"
#include "socks4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    unsigned seed = data[0];
    ++data;
    --size;

    Socks4Reply reply;
    socks4ReplyInit(&reply);
    RloginState rlogin;
    rloginInit(&rlogin);
    size_t at = 0;
    while (at < size) {
        size_t block = 1 + (seed % 13);
        seed = seed * 1103515245u + 12345u;
        if (block > size - at)
            block = size - at;
        const uint8_t *p = data + at;
        int taken = socks4ReplyFeed(&reply, p, int(block));
        if (taken < 0 || size_t(taken) > block || reply.received < 0 || reply.received > SOCKS4_REPLY_SIZE)
            abort();
        if (reply.status != SOCKS4_REPLY_PENDING && reply.status != SOCKS4_REPLY_GRANTED
            && reply.status != SOCKS4_REPLY_REFUSED && reply.status != SOCKS4_REPLY_MALFORMED)
            abort();
        // After the reply, the rest is the rlogin session (as through a firewall).
        const uint8_t *rest = p + taken;
        int restLength = int(block) - taken;
        if (seed & 0x100) {
            int actions = rloginUrgent(&rlogin, rest, restLength);
            if (actions & ~(RLOGIN_DO_FLUSH | RLOGIN_DO_RAW | RLOGIN_DO_COOKED | RLOGIN_DO_SEND_WINDOW_SIZE))
                abort();
        } else {
            int from = rloginReceive(&rlogin, rest, restLength);
            if (from < 0 || from > restLength)
                abort();
        }
        at += block;
    }
    uint8_t answer[RLOGIN_WINDOW_SIZE_BYTES];
    rloginWindowSize(int(seed & 0xffff), int(seed >> 16), 0, 0, answer);
    return 0;
}
