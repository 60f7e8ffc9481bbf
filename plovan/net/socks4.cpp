// SOCKS 4 request building and the reply machine.
#include "socks4.h"

#include <string.h>

int socks4BuildRequest(uint16_t port, const uint8_t address[4], const char *user, uint8_t *out, int size)
{
    size_t userLength = user ? strlen(user) : 0;
    if (userLength > SOCKS4_USER_MAX || size < 0 || size_t(size) < SOCKS4_REQUEST_FIXED + userLength)
        return -1;
    out[0] = SOCKS4_VERSION;
    out[1] = SOCKS4_COMMAND_CONNECT;
    out[2] = uint8_t(port >> 8);
    out[3] = uint8_t(port);
    memcpy(out + 4, address, 4);
    if (userLength)
        memcpy(out + 8, user, userLength);
    out[8 + userLength] = 0;
    return int(SOCKS4_REQUEST_FIXED + userLength);
}

void socks4ReplyInit(Socks4Reply *reply)
{
    memset(reply, 0, sizeof *reply);
}

int socks4ReplyFeed(Socks4Reply *reply, const uint8_t *data, int length)
{
    int taken = 0;
    // The whole reply is always consumed, also after a refusal, so that its
    // tail is never shown as the host's data.
    while (taken < length && reply->received < SOCKS4_REPLY_SIZE) {
        if (reply->status == SOCKS4_REPLY_MALFORMED)
            return taken;
        uint8_t byte = data[taken++];
        reply->bytes[reply->received] = byte;
        if (reply->received == 0 && byte != SOCKS4_REPLY_VERSION) {
            reply->status = SOCKS4_REPLY_MALFORMED;
            reply->received = 1;
            return taken;
        }
        if (reply->received == 1)
            reply->code = byte;
        ++reply->received;
    }
    if (reply->received == SOCKS4_REPLY_SIZE && reply->status == SOCKS4_REPLY_PENDING)
        reply->status = reply->code == SOCKS4_GRANTED ? SOCKS4_REPLY_GRANTED : SOCKS4_REPLY_REFUSED;
    return taken;
}
