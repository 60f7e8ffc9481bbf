// The connection-event datagram.
#include "notice.h"

#include <stdlib.h>
#include <string.h>

namespace {

void putLe(uint8_t *out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = uint8_t(value >> (8 * i));
}

// "%d;" at *text: the number, or false when there is none.
bool takeNumber(const char **text, long *value)
{
    char *end = nullptr;
    long number = strtol(*text, &end, 10);
    if (end == *text || *end != ';')
        return false;
    *value = number;
    *text = end + 1;
    return true;
}

} // namespace

int buildConnectionNotice(int event, const ConnectionNoticeInfo *info, const char *text, uint8_t *out)
{
    memset(out, 0, NOTICE_FULL_SIZE);
    putLe(out + NOTICE_AT_EVENT, uint32_t(event), 4);
    putLe(out + NOTICE_AT_TASK, uint32_t(int32_t(info->task)), 4);
    putLe(out + NOTICE_AT_LOCAL_ADDRESS, info->localAddress, 4);
    putLe(out + NOTICE_AT_LOCAL_PORT, info->localPort, 2);
    putLe(out + NOTICE_AT_REMOTE_ADDRESS, info->remoteAddress, 4);
    putLe(out + NOTICE_AT_REMOTE_PORT, info->remotePort, 2);
    if (event != NOTICE_HOST_REQUEST)
        return NOTICE_SHORT_SIZE;
    long first = 0;
    long second = 0;
    const char *rest = text ? text : "";
    if (!takeNumber(&rest, &first) || !takeNumber(&rest, &second))
        return NOTICE_BAD_TEXT;
    size_t length = strlen(rest);
    if (length >= NOTICE_TEXT_SIZE)
        return NOTICE_BAD_TEXT;
    out[NOTICE_AT_FIRST] = uint8_t(first);
    out[NOTICE_AT_SECOND] = uint8_t(second);
    memcpy(out + NOTICE_AT_TEXT, rest, length);
    return NOTICE_FULL_SIZE;
}

int sendConnectionNotice(const SocketTable *table, int localPort, int event, const ConnectionNoticeInfo *info,
                         const char *text)
{
    if (localPort == 0)
        return NOTICE_NOT_WANTED;
    uint8_t datagram[NOTICE_FULL_SIZE];
    int length = buildConnectionNotice(event, info, text, datagram);
    if (length < 0)
        return length;
    unsigned long loopback = table->inet_addr("127.0.0.1");
    if (loopback == INADDR_NONE)
        return NOTICE_NO_ADDRESS;
    SOCKET s = table->socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return NOTICE_NO_SOCKET;
    sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = uint16_t(((localPort & 0xff) << 8) | ((localPort >> 8) & 0xff));
    to.sin_addr.s_addr = loopback;
    // A datagram socket's connect only fixes the destination: it never waits.
    if (table->connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        table->closesocket(s);
        return NOTICE_NO_CONNECT;
    }
    int sent = table->send(s, reinterpret_cast<const char *>(datagram), length, 0);
    table->closesocket(s);
    return sent == length ? sent : NOTICE_SEND_SHORT;
}
