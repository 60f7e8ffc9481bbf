// The connection's private record and the helpers its files share.
#pragma once

#include "net/connection.h"
#include "net/rlogin.h"
#include "net/socks4.h"
#include "net/sockets.h"
#include "shell/settings_block.h"
#include "telnet.h"

struct NetConnection {
    TelnetInfo telnet;
    RloginState rlogin;
    Socks4Reply socksReply;
    int synchIac; // an IAC ended the last block while waiting for the Data Mark
    TtyInfo *tty;
};

// Sets the record's fields up the first time (the terminal record starts
// zero-filled) and returns the private record; null only for a null tty.
NetConnection *net_connection(TtyInfo *tty);
SettingsBlock *net_settings(TtyInfo *tty);
// The bound table, or null while the sockets are unbound.
const SocketTable *net_table(void);

// Dispatches one waiting message. 1 when the wait must end: a quit message
// (put back for the main loop) or netCancel.
int net_dispatch_one(void);
// Dispatches every waiting message (a quit message stays queued).
void net_dispatch_all(void);
// Waits ms milliseconds while dispatching messages.
void net_sleep(unsigned ms);
// Switches a socket between blocking (0) and non-blocking (1).
void net_set_nonblocking(SOCKET s, int on);
// The status pane: a string followed by a number.
void net_status_number(HWND window, int id, int number);
void net_status_clear(HWND window);

// Byte order of the numbers kept in network order (the sockets table has no
// ntohl: Windows Sockets 1.1 exports it, but the binding takes only the
// names it calls).
inline uint32_t net_to_host32(uint32_t v)
{
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&v);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}
inline uint16_t net_to_host16(uint16_t v)
{
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&v);
    return uint16_t((b[0] << 8) | b[1]);
}
// The same swap turns host order into network order.
inline uint16_t net_from_host16(uint16_t v) { return net_to_host16(v); }
