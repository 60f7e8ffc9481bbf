// rlogin handshake and control bytes (RFC 1282).
#include "rlogin.h"

#include <string.h>

namespace {

bool putField(uint8_t *out, int size, int *at, const char *text, bool terminate)
{
    size_t length = strlen(text);
    if (length > RLOGIN_FIELD_MAX || size_t(size - *at) < length + (terminate ? 1 : 0))
        return false;
    memcpy(out + *at, text, length);
    *at += int(length);
    if (terminate)
        out[(*at)++] = 0;
    return true;
}

void put16(uint8_t *out, int value)
{
    out[0] = uint8_t(value >> 8);
    out[1] = uint8_t(value);
}

} // namespace

int rloginBuildHandshake(const char *localUser, const char *remoteUser, const char *terminal, const char *speed,
                         uint8_t *out, int size)
{
    if (!localUser || !remoteUser || !terminal || !speed || !*localUser || !*remoteUser || size < 1)
        return -1;
    int at = 0;
    out[at++] = 0;
    if (!putField(out, size, &at, localUser, true) || !putField(out, size, &at, remoteUser, true)
        || !putField(out, size, &at, terminal, false) || !putField(out, size, &at, "/", false)
        || !putField(out, size, &at, speed, true))
        return -1;
    return at;
}

void rloginWindowSize(int rows, int columns, int xPixels, int yPixels, uint8_t *out)
{
    out[0] = RLOGIN_WINDOW_MAGIC;
    out[1] = RLOGIN_WINDOW_MAGIC;
    out[2] = 's';
    out[3] = 's';
    put16(out + 4, rows);
    put16(out + 6, columns);
    put16(out + 8, xPixels);
    put16(out + 10, yPixels);
}

void rloginInit(RloginState *state)
{
    state->phase = RLOGIN_AWAIT_ZERO;
    state->localFlowControl = 1;
    state->windowSizeWanted = 0;
}

int rloginReceive(RloginState *state, const uint8_t *data, int length)
{
    if (state->phase != RLOGIN_AWAIT_ZERO || length <= 0)
        return 0;
    if (data[0] != 0) {
        state->phase = RLOGIN_REFUSED;
        return 0;
    }
    state->phase = RLOGIN_OPEN;
    return 1;
}

int rloginUrgent(RloginState *state, const uint8_t *data, int length)
{
    int actions = 0;
    for (int i = 0; i < length; ++i) {
        // Several bits can come in one byte; each is its own request.
        uint8_t byte = data[i];
        if (byte & RLOGIN_CTL_FLUSH)
            actions |= RLOGIN_DO_FLUSH;
        if (byte & RLOGIN_CTL_RAW) {
            state->localFlowControl = 0;
            actions = (actions & ~RLOGIN_DO_COOKED) | RLOGIN_DO_RAW;
        }
        if (byte & RLOGIN_CTL_COOKED) {
            state->localFlowControl = 1;
            actions = (actions & ~RLOGIN_DO_RAW) | RLOGIN_DO_COOKED;
        }
        if (byte & RLOGIN_CTL_WINDOW_SIZE) {
            state->windowSizeWanted = 1;
            actions |= RLOGIN_DO_SEND_WINDOW_SIZE;
        }
    }
    return actions;
}

int rloginBindLocalPort(const SocketTable *table, SOCKET s, int *error)
{
    int lastError = 0;
    for (int port = RLOGIN_LOCAL_PORT_FIRST; port <= RLOGIN_LOCAL_PORT_LAST; ++port) {
        sockaddr_in local;
        memset(&local, 0, sizeof local);
        local.sin_family = AF_INET;
        local.sin_port = uint16_t((port >> 8) | ((port & 0xff) << 8));
        local.sin_addr.s_addr = INADDR_ANY;
        if (table->bind(s, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0) {
            if (error)
                *error = 0;
            return port;
        }
        lastError = table->WSAGetLastError();
        if (lastError == WSAEACCES) {
            if (error)
                *error = lastError;
            return RLOGIN_BIND_NOT_PERMITTED;
        }
        if (lastError != WSAEADDRINUSE)
            break;
    }
    if (error)
        *error = lastError;
    return lastError == WSAEADDRINUSE ? RLOGIN_BIND_NO_FREE_PORT : RLOGIN_BIND_FAILED;
}
