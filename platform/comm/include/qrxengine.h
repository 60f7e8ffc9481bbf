/* How the protocol engines meet the transfer framework.
 *
 * An engine is a state machine: the driver feeds it the bytes that arrive,
 * ticks it when nothing arrives, and the engine writes what it sends to a
 * sink. Engines never touch a port, a window or a clock of their own, so each
 * one runs in a test against another engine or a real peer through any sink.
 *
 * One driver, xfer_run, serves every *WITHOPTIONS export: it reads the port,
 * calls FT_IDLE and the port idle function, and ends the call with the
 * engine's result. An export is:
 *
 *   int _ZMODEMSENDWITHOPTIONS(PORT *port, LPCSTR files, XFER_MESSAGE_FUNCTION m,
 *                              XFER_IDLE_FUNCTION idle, ...) {
 *       static const int allowed[] = {XFER_OPT_NO_STREAMING, ..., 0};
 *       XferCall call = xfer_call_init(port, &zmodem_send_engine, QRX_PROTO_ZMODEM, TRUE,
 *                                      files, m, idle);
 *       va_list ap; va_start(ap, idle);
 *       int rc = xfer_options(ap, allowed, &call.options);
 *       va_end(ap);
 *       return rc < 0 ? rc : xfer_call(&call);
 *   }
 */
#ifndef QRXENGINE_H
#define QRXENGINE_H

#include <stdarg.h>
#include <time.h>

#include "qrx500.h"

WIN_BEGIN_DECLS

/* What engine calls return. */
#define XFER_RUNNING 0 /* waiting for input or for time to pass */
#define XFER_BUSY 1    /* has more to send now: tick again without waiting */
#define XFER_DONE 2    /* finished; every file arrived whole */
/* negative: finished with that result (QRX_ codes) */

/* Where an engine's output goes. write moves all n bytes or fails: n, or a
 * negative result (QRX_ERR_USER_ABORT when the idle function gave up). */
typedef struct XferSink {
    void *ctx;
    long (*write)(void *ctx, const BYTE *data, size_t n);
    /* Drops output not yet on the line (before a restart or a cancel); may be NULL. */
    void (*purge)(void *ctx);
} XferSink;

/* The options of one call, decoded. */
typedef struct XferOptions {
    BOOL xmodem_1k, ymodem, xmodem_g, ymodem_g, checksum; /* 1002 1004 1006 1007 1008 */
    BOOL kermit_classic;                                 /* 1003 */
    BOOL keep_paths;                                     /* 1005 */
    BOOL recurse;                                        /* 1009 */
    BOOL replace;                                        /* 1010 */
    BOOL escape_all, crc16;                              /* 1011 1012 */
    BOOL resume;                                         /* 1014 */
    BOOL hold_port;                                      /* 1015 */
    BOOL no_streaming;                                   /* 1017 */
    int management;                                      /* ZF1 from 1018-1023, 0 none */
    BOOL bplus_1025, bplus_1026;
} XferOptions;

/* A file to send, opened by xfer_next_send_file. */
typedef struct XferSendFile {
    int fd;
    char name[XFER_NAME_SIZE]; /* the name to announce (no directory unless keep_paths) */
    long size;
    time_t mtime;
    unsigned mode;             /* permission bits */
} XferSendFile;

typedef struct XferFileList XferFileList; /* the framework's */

/* One running transfer. Engines read and update `xfer` (counts, names, the
 * current file), write through `sink`, and use the helpers below. */
typedef struct XferSession {
    XFER *xfer;
    XferSink sink;
    XferOptions options;
    LPCSTR files;                  /* sending: the file list; XMODEM receive: the file */
    XFER_MESSAGE_FUNCTION message; /* may be NULL */
    XFER_FILE_OPEN_FUNCTION file_open; /* NULL: _DEFAULTXFERFILEOPENFUNCTION */
    XferFileList *list;            /* the framework's iteration of `files` */
    DWORD (*clock)(void);          /* NULL: ELAPSEDTIME; tests give their own */
} XferSession;

typedef struct XferEngine {
    const char *name;
    /* The engine's state for this session, or NULL without memory. */
    void *(*create)(XferSession *session);
    /* The first move (a receiver's first NAK/'C'/ZRINIT). XFER_ codes. */
    int (*start)(void *state, DWORD now);
    /* Bytes that arrived. XFER_ codes. n == 0 (data NULL) says the line
     * closed: XFER_DONE when everything was moved already (lrzsz can exit
     * before its last "OO" or ACK), a negative result otherwise; an engine
     * that answers XFER_RUNNING or XFER_BUSY gets QRX_ERR_HANGUP. */
    int (*feed)(void *state, const BYTE *data, size_t n, DWORD now);
    /* Time passed without input (timeouts, retries) or a BUSY engine's next
     * output. XFER_ codes. */
    int (*tick)(void *state, DWORD now);
    /* The user stopped the transfer: write the protocol's cancel (ZMODEM:
     * the CAN sequence, XMODEM: CAN CAN, Kermit: an E packet) and clean up the
     * current file. May be NULL. */
    void (*cancel)(void *state);
    /* Frees the state; a file still open is closed as incomplete. */
    void (*destroy)(void *state);
} XferEngine;

/* ---- Helpers for engines ----------------------------------------------- */

/* A line for FT_MESSAGE (printf format, cut at 255 characters). */
void xfer_message(XferSession *s, const char *format, ...) __attribute__((format(printf, 2, 3)));
DWORD xfer_now(XferSession *s);
/* Writes through the sink: n or negative. */
long xfer_write(XferSession *s, const void *data, size_t n);

/* The next file of the send list (wild cards and XFER_OPT_RECURSE applied):
 * 1 with *out filled and its descriptor open (xfer->file_name, file_size,
 * byte_count, block_count set), 0 when the list is done, negative when a
 * file cannot be opened (QRX_XFER_FILE_OPEN) or nothing matched
 * (QRX_XFER_NO_FILES on the first call). */
int xfer_next_send_file(XferSession *s, XferSendFile *out);
/* Closes a file of the send list. */
void xfer_close_send_file(XferSession *s, XferSendFile *file);

/* Opens a received file under the sender's name through the file-open
 * function (a name that cannot be stored safely: QRX_XFER_BAD_NAME). `mode`
 * is XFER_FILE_CREATE or XFER_FILE_APPEND; XFER_OPT_REPLACE turns CREATE into
 * REPLACE. Sets xfer->file_name, file_size (size, 0 unknown), file_time, the
 * counts. A descriptor, or negative. */
int xfer_open_receive(XferSession *s, const char *sender_name, long size, time_t mtime, int mode);
/* Closes a received file. complete: all bytes arrived; the sender's time is
 * applied. An incomplete file is kept (resume needs it) and the call returns
 * what the engine passes on. 0 or QRX_XFER_FILE_IO. */
int xfer_close_receive(XferSession *s, int fd, BOOL complete);

/* Makes a sender's name safe to store under the receive directory: '\' taken
 * as '/', drive letters and leading '/' dropped, without keep_paths only the
 * last component, leading dots removed, control characters refused, no
 * component "." or "..". TRUE with the result in out. */
BOOL xfer_safe_name(const char *sender_name, BOOL keep_paths, char *out, size_t size);

/* ---- The driver -------------------------------------------------------- */

typedef struct XferCall {
    PORT *port;
    const XferEngine *engine;
    int protocol;
    BOOL sending;
    LPCSTR files;
    XFER_MESSAGE_FUNCTION message;
    XFER_IDLE_FUNCTION idle;
    XferOptions options;
} XferCall;

XferCall xfer_call_init(PORT *port, const XferEngine *engine, int protocol, BOOL sending,
                        LPCSTR files, XFER_MESSAGE_FUNCTION message, XFER_IDLE_FUNCTION idle);
/* Reads the option list up to 0: QRX_SUCCESS, or QRX_ERR_INVALID_PARAMETER for
 * a code not in `allowed` (0-terminated; XFER_OPT_EMPTY is always allowed). */
int xfer_options(va_list ap, const int *allowed, XferOptions *out);
/* Runs the engine on the port until it ends: its result (XFER_DONE gives
 * QRX_SUCCESS), QRX_XFER_ABORTED when FT_IDLE stopped it (after the engine's
 * cancel), QRX_ERR_USER_ABORT when the port idle function gave up a wait. */
int xfer_call(const XferCall *call);

/* The same loop over a session the caller made (tests, other sinks):
 * `wait_input(ctx, ms)` > 0 when input waits, `read(ctx, buf, n)` the count
 * read (0 none, negative failure). */
typedef struct XferSource {
    void *ctx;
    int (*wait_input)(void *ctx, long milliseconds);
    long (*read)(void *ctx, BYTE *buffer, size_t n);
} XferSource;
int xfer_run(XferSession *s, const XferEngine *engine, const XferSource *source,
             XFER_IDLE_FUNCTION idle);

WIN_END_DECLS

#endif
