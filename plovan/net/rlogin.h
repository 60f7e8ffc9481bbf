/* rlogin (RFC 1282): the client's handshake, the server's zero byte and the
 * control bytes the server sends as urgent data. */
#ifndef PLOVAN_NET_RLOGIN_H
#define PLOVAN_NET_RLOGIN_H

#include <stdint.h>

#include "sockets.h"

#define RLOGIN_PORT 513
/* Speed sent after the terminal type ("vt100/9600"). */
#define RLOGIN_SPEED "9600"
/* Each of the handshake's strings; longer ones are refused, not cut. */
#define RLOGIN_FIELD_MAX 255
#define RLOGIN_HANDSHAKE_MAX (4 * (RLOGIN_FIELD_MAX + 1) + 2)

/* Urgent control bytes (RFC 1282, "Control Sequences"). */
#define RLOGIN_CTL_FLUSH 0x02       /* discard output up to the urgent mark */
#define RLOGIN_CTL_RAW 0x10         /* stop handling ^S/^Q locally */
#define RLOGIN_CTL_COOKED 0x20      /* handle ^S/^Q locally again */
#define RLOGIN_CTL_WINDOW_SIZE 0x80 /* send the window size from now on */

/* Window-size message: FF FF 's' 's', then rows, columns, x pixels,
 * y pixels, each 16 bits, most significant byte first. */
#define RLOGIN_WINDOW_MAGIC 0xff
#define RLOGIN_WINDOW_SIZE_BYTES 12

/* Local ports the client binds: privileged, as the server checks. */
#define RLOGIN_LOCAL_PORT_FIRST 1010
#define RLOGIN_LOCAL_PORT_LAST 1023

/* Builds: NUL, local user NUL, remote user NUL, terminal "/" speed NUL.
 * Returns the length, or -1 when a field is empty (users) or too long or the
 * buffer is too small. */
int rloginBuildHandshake(const char *localUser, const char *remoteUser, const char *terminal, const char *speed,
                         uint8_t *out, int size);

/* Fills out[RLOGIN_WINDOW_SIZE_BYTES]. */
void rloginWindowSize(int rows, int columns, int xPixels, int yPixels, uint8_t *out);

/* What the connection must do after urgent data (bit set). */
#define RLOGIN_DO_FLUSH 0x01
#define RLOGIN_DO_RAW 0x02
#define RLOGIN_DO_COOKED 0x04
#define RLOGIN_DO_SEND_WINDOW_SIZE 0x08

#define RLOGIN_AWAIT_ZERO 0 /* handshake sent, the server's zero byte not yet seen */
#define RLOGIN_OPEN 1       /* the stream is the session's data */
#define RLOGIN_REFUSED 2    /* the server answered with an error text */

typedef struct RloginState {
    int phase;            /* RLOGIN_AWAIT_ZERO ... */
    int localFlowControl; /* 1 while ^S/^Q are handled locally (cooked) */
    int windowSizeWanted; /* the server asked for window sizes */
} RloginState;

void rloginInit(RloginState *state);
/* Feeds a block of the normal stream. Returns the offset where the
 * session's data starts (past the server's zero byte), or the length when
 * all of it was handshake. After a refusal (first byte not zero) the whole
 * block is the server's error text: the phase says so and 0 is returned. */
int rloginReceive(RloginState *state, const uint8_t *data, int length);
/* Urgent data: each byte is a control byte; returns RLOGIN_DO_ bits. */
int rloginUrgent(RloginState *state, const uint8_t *data, int length);

/* Binds socket s to the first free port of 1010..1023 on any address.
 * Returns the port, RLOGIN_BIND_NOT_PERMITTED when the system refuses
 * privileged ports to this user, RLOGIN_BIND_NO_FREE_PORT when all are in
 * use, RLOGIN_BIND_FAILED for another error (*error gets the WSA code). */
#define RLOGIN_BIND_NOT_PERMITTED (-1)
#define RLOGIN_BIND_NO_FREE_PORT (-2)
#define RLOGIN_BIND_FAILED (-3)
int rloginBindLocalPort(const SocketTable *table, SOCKET s, int *error);

#endif
