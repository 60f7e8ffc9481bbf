/* The connection-event datagram: a local listener (UDP, 127.0.0.1 port
 * LocalPort) hears when the window connects, disconnects or the host sends
 * a request. All numbers little-endian. */
#ifndef PLOVAN_NET_NOTICE_H
#define PLOVAN_NET_NOTICE_H

#include <stdint.h>

#include "sockets.h"

#define NOTICE_CONNECTED 0
#define NOTICE_DISCONNECTED 1
#define NOTICE_HOST_REQUEST 2

/* Layout. */
#define NOTICE_AT_EVENT 0
#define NOTICE_AT_TASK 4
#define NOTICE_AT_LOCAL_ADDRESS 8
#define NOTICE_AT_LOCAL_PORT 12
#define NOTICE_AT_REMOTE_ADDRESS 14
#define NOTICE_AT_REMOTE_PORT 18
#define NOTICE_AT_FIRST 20
#define NOTICE_AT_SECOND 21
#define NOTICE_AT_TEXT 22
#define NOTICE_TEXT_SIZE 256
#define NOTICE_SHORT_SIZE 20
#define NOTICE_FULL_SIZE (NOTICE_AT_TEXT + NOTICE_TEXT_SIZE) /* 278 */

/* Results of sendConnectionNotice. */
#define NOTICE_NOT_WANTED 0     /* LocalPort 0 */
#define NOTICE_NO_ADDRESS (-1)  /* 127.0.0.1 did not convert */
#define NOTICE_NO_SOCKET (-2)
#define NOTICE_NO_CONNECT (-3)
#define NOTICE_BAD_TEXT (-4)    /* a request text not "%d;%d;text" or too long */
#define NOTICE_SEND_SHORT (-5)

typedef struct ConnectionNoticeInfo {
    int16_t task;          /* the main window's task, sign-extended */
    uint32_t localAddress; /* host order */
    uint16_t localPort;    /* host order */
    uint32_t remoteAddress;
    uint16_t remotePort;
} ConnectionNoticeInfo;

/* Fills out (NOTICE_FULL_SIZE bytes) and returns the datagram's length: 20
 * for events 0 and 1, 278 for event 2. text is used for event 2 only: two
 * numbers and the rest, "%d;%d;rest"; the rest keeps its spaces. A text of
 * another form, or a rest of more than 255 characters, gives NOTICE_BAD_TEXT
 * and nothing is sent. */
int buildConnectionNotice(int event, const ConnectionNoticeInfo *info, const char *text, uint8_t *out);

/* Builds and sends the datagram to 127.0.0.1:localPort through the bound
 * sockets table. Returns the number of bytes sent or a NOTICE_ result. */
int sendConnectionNotice(const SocketTable *table, int localPort, int event, const ConnectionNoticeInfo *info,
                         const char *text);

#endif
