// The socket driver: one listening socket and any number of clients served
// from one thread through WSAAsyncSelect messages to a window of its own.
#pragma once

#include "engine.h"

#include <windows.h>

#include <cstdint>

namespace ferrix {

// Window messages of the driver's sockets (WM_USER + 102 .. 104).
constexpr UINT kMsgAccept = WM_USER + 102;
constexpr UINT kMsgControl = WM_USER + 103;
constexpr UINT kMsgData = WM_USER + 104;

struct NetServer;

typedef void (*NetLog)(void *ctx, const char *line);

// Starts listening on `port` (0: any free port) of all local addresses.
// Null when a step fails; *error then holds the sockets library's number.
NetServer *net_start(const Settings &settings, uint16_t port, HINSTANCE strings, NetLog log, void *logCtx,
                     int *error);
uint16_t net_port(const NetServer *server);
int net_connection_count(const NetServer *server);
// Closes every connection and the listening socket.
void net_stop(NetServer *server);

} // namespace ferrix
