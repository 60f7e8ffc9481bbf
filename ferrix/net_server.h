// The socket driver: one listening socket and any number of clients served
// from one thread through WSAAsyncSelect messages to a window of its own.
#pragma once

#include "engine.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace ferrix {

// Window messages of the driver's sockets (WM_USER + 102 .. 104).
constexpr UINT kMsgAccept = WM_USER + 102;
constexpr UINT kMsgControl = WM_USER + 103;
constexpr UINT kMsgData = WM_USER + 104;

struct NetServer;

typedef void (*NetLog)(void *ctx, const char *line);

// The step of net_start that failed.
enum NetStep { kStepStartup = 1, kStepSocket = 2, kStepOption = 3, kStepBind = 4, kStepListen = 5 };

// Starts listening on `port` (0: any free port) of all local addresses.
// Null when a step fails; *error then holds the sockets library's number
// and *step (when given) the step.
NetServer *net_start(const Settings &settings, uint16_t port, HINSTANCE strings, NetLog log, void *logCtx,
                     int *error, int *step = nullptr);
uint16_t net_port(const NetServer *server);
int net_connection_count(const NetServer *server);
// Closes every connection and the listening socket. Not while net_busy:
// the waiting transfers are below on the stack.
void net_stop(NetServer *server);
// True while a transfer waits for its data socket (messages are served
// meanwhile, so any handler may find itself above it).
bool net_busy(const NetServer *server);
// Ends the waiting transfers: their clients are dropped as they return.
void net_cancel_transfers(NetServer *server);

// What the program around the driver hears besides the log. Any pointer may
// be null.
struct NetHooks {
    void *ctx = nullptr;
    // A block from (sent false) or to (sent true) a client's control
    // connection, PASS arguments already replaced by asterisks.
    void (*trace)(void *ctx, bool sent, const char *bytes, size_t len) = nullptr;
    void (*send_error)(void *ctx, int error) = nullptr;
    void (*clients)(void *ctx, int count) = nullptr; // after a client came or went
    // A transfer's progress: bytes so far and milliseconds since it started.
    void (*progress)(void *ctx, uint32_t bytes, uint32_t ms) = nullptr;
};
void net_set_hooks(NetServer *server, const NetHooks &hooks);
// New access settings for the running server and its connections.
void net_set_settings(NetServer *server, const Settings &settings);

struct NetClientInfo {
    uintptr_t socket;
    uint32_t address; // host order
    uint16_t port;
};
std::vector<NetClientInfo> net_clients(const NetServer *server);
// Closes the connection of that control socket; false when there is none.
bool net_disconnect(NetServer *server, uintptr_t socket);

} // namespace ferrix
