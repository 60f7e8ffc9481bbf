// The network connection until its code lands: the sockets count as unbound.
#include "net/connection.h"

int openTelnetConnection(HWND, TtyInfo *, const char *, const char *, int) { return -1; }
void closeTelnetSocket(TtyInfo *) {}
void disconnectTelnet(TtyInfo *) {}
void cancelNetworkWait(int) {}
void cancelNetworkWaitAndClose(void) {}
void onSocketMessage(HWND, TtyInfo *, int) {}
void onLookupDone(TtyInfo *, LPARAM) {}
void checkPeerClosed(HWND, TtyInfo *) {}
int netSend(TtyInfo *, const BYTE *, int) { return -1; }
int netReadByte(TtyInfo *) { return -1; }
void setReadNotification(TtyInfo *, int) {}
void net_prepare(HWND) {}
void net_release(HWND) {}
