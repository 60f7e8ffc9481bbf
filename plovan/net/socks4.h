/* SOCKS 4 connect requests and their replies. Protocol: "SOCKS: A protocol
 * for TCP proxy across firewalls" (Ying-Da Lee, NEC): request VN=4 CD=1
 * DSTPORT DSTIP USERID NUL; reply of 8 bytes VN=0 CD DSTPORT DSTIP. */
#ifndef PLOVAN_NET_SOCKS4_H
#define PLOVAN_NET_SOCKS4_H

#include <stdint.h>

#define SOCKS4_VERSION 4
#define SOCKS4_COMMAND_CONNECT 1
#define SOCKS4_REPLY_VERSION 0
#define SOCKS4_REPLY_SIZE 8
/* Reply codes. */
#define SOCKS4_GRANTED 0x5a        /* 90 */
#define SOCKS4_REJECTED 0x5b       /* 91: rejected or failed */
#define SOCKS4_NO_IDENTD 0x5c      /* 92: client's identd unreachable */
#define SOCKS4_IDENT_MISMATCH 0x5d /* 93: identd reports another user */
/* The request's fixed part before the user id, plus its terminating zero. */
#define SOCKS4_REQUEST_FIXED 9
#define SOCKS4_USER_MAX 255
#define SOCKS4_REQUEST_MAX (SOCKS4_REQUEST_FIXED + SOCKS4_USER_MAX)
/* Firewall port used when none is set. */
#define SOCKS4_DEFAULT_PORT 1080

/* Builds the request: port in host order, address as the 4 bytes of the
 * IPv4 address in network order. Returns the length, or -1 when the user
 * id is longer than SOCKS4_USER_MAX or the buffer is too small. */
int socks4BuildRequest(uint16_t port, const uint8_t address[4], const char *user, uint8_t *out, int size);

/* Progress of a reply. */
#define SOCKS4_REPLY_PENDING 0   /* more bytes needed */
#define SOCKS4_REPLY_GRANTED 1
#define SOCKS4_REPLY_REFUSED 2   /* code says which */
#define SOCKS4_REPLY_MALFORMED 3 /* version byte not 0 */

typedef struct Socks4Reply {
    int received; /* bytes of the reply seen so far */
    int status;   /* SOCKS4_REPLY_... */
    uint8_t code; /* the reply code once it arrived */
    uint8_t bytes[SOCKS4_REPLY_SIZE];
} Socks4Reply;

void socks4ReplyInit(Socks4Reply *reply);
/* Feeds one received block. Returns how many bytes of it belong to the reply;
 * the rest (after a grant: the host's first data) is the caller's. Once the
 * status is final, nothing more is taken. */
int socks4ReplyFeed(Socks4Reply *reply, const uint8_t *data, int length);

#endif
