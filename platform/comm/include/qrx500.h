/* QRX500, the communications library: port objects (serial devices,
 * pseudo-terminals, descriptors, the network port), the Hayes modem calls and
 * the file-transfer protocols with their callbacks.
 *
 * The calls the terminal program makes are upper case and extern "C", as the
 * library exported them. Calls of ours that the original did not have start
 * with Qrx. Results are small integers: 0 or positive for success, the
 * negative QRX_ codes below for failures.
 */
#ifndef QRX500_H
#define QRX500_H

#include <windows.h>

WIN_BEGIN_DECLS

/* ---- Result codes ------------------------------------------------------ */
#define QRX_SUCCESS 0
#define QRX_ERR_GENERAL (-1)
#define QRX_ERR_MEMORY (-2)
#define QRX_ERR_OPEN (-3)           /* the device cannot be opened */
#define QRX_ERR_BAD_PORT (-4)       /* no port object, or it is closed */
#define QRX_ERR_BUFFER_EMPTY (-5)   /* nothing waiting (non-blocking read) */
#define QRX_ERR_TIMEOUT (-6)
#define QRX_ERR_INVALID_PARAMETER (-7) /* also: an option the protocol does not know */
#define QRX_ERR_NET_IO (-8)         /* network port: a block not moved whole */
#define QRX_ERR_IO (-10)            /* the device failed a read or write */
#define QRX_ERR_HANGUP (-11)        /* the other end closed */
#define QRX_ERR_NO_MODEM (-12)      /* the modem gave no OK */
#define QRX_ERR_USER_ABORT (-16)    /* the port idle function abandoned a wait */
#define QRX_ERR_BAD_BAUD (-25)      /* the device refuses the rate */
#define QRX_ERR_BAD_SETTING (-26)   /* parity, data bits or stop bits not possible */

/* Transfer results. */
#define QRX_XFER_FILE_OPEN (-601)   /* a file to send or receive cannot be opened */
#define QRX_XFER_FILE_IO (-602)     /* reading or writing a file failed */
#define QRX_XFER_TOO_MANY_ERRORS (-603)
#define QRX_XFER_REMOTE_CANCEL (-604)
#define QRX_XFER_ABORTED (-605)     /* FT_IDLE set the record's status to this */
#define QRX_XFER_PROTOCOL (-606)    /* the other end broke the protocol */
#define QRX_XFER_NO_FILES (-607)    /* the file list named nothing that exists */
#define QRX_XFER_BAD_NAME (-608)    /* a received name that cannot be stored safely */

/* ---- Port objects ------------------------------------------------------ */

/* Baud codes of Windows for the rates above 115200 that a 16-bit int cannot hold. */
#define CBR_128000 0xFF23
#define CBR_256000 0xFF27

/* Bits of the modem status (QrxModemStatus). */
#define QRX_MS_CTS 0x10
#define QRX_MS_DSR 0x20
#define QRX_MS_RING 0x40
#define QRX_MS_CD 0x80

/* What a port is made on (PORT.kind). */
#define QRX_PORT_SERIAL 1  /* a tty device: termios settings and modem lines */
#define QRX_PORT_PTY 2     /* a pseudo-terminal: carrier counts as present */
#define QRX_PORT_FD 3      /* a pair of descriptors (pipe, socket): no settings */
#define QRX_PORT_NETWORK 4 /* XFEROPEN: reads and writes through NETIO */

typedef struct PORT PORT;

/* The port object. The program keeps the pointer and calls the operations it
 * carries; `count` tells how many bytes the last buffer read or write moved and
 * `status` holds the result of the last operation (negative: failure, also
 * right after a failed open, where the object is still returned). */
struct PORT {
    /* Reads what is waiting, up to `count` bytes, without waiting; the number
     * moved is left in port->count. QRX_SUCCESS or a negative result. */
    int (*read_buffer)(PORT *port, char *buffer, unsigned count);
    /* One byte (0-255) without waiting, or QRX_ERR_BUFFER_EMPTY. */
    int (*read_char)(PORT *port);
    /* Writes all bytes (waiting for the device as needed; port->count = bytes
     * written). QRX_SUCCESS or negative. */
    int (*write_buffer)(PORT *port, const char *buffer, unsigned count);
    int (*write_char)(PORT *port, int c);
    int (*set_dtr)(PORT *port, int on);
    int (*set_rts)(PORT *port, int on);
    int (*use_rts_cts)(PORT *port, int on);
    int (*use_dtr_dsr)(PORT *port, int on);
    int (*use_xon_xoff)(PORT *port, int on);
    int (*send_break)(PORT *port, int milliseconds);
    /* Bytes waiting in the receive queue (>= 0), or negative. */
    long (*space_used)(PORT *port);
    /* Bytes written but not yet sent by the device (>= 0), or negative. */
    long (*tx_space_used)(PORT *port);
    /* New line settings: baud (or a CBR_ code), parity 'N' 'O' 'E' 'M' 'S',
     * data bits 5-8, stop bits 1 or 2. */
    int (*port_set)(PORT *port, long baud, char parity, int data_bits, int stop_bits);
    int (*flush_rx)(PORT *port);
    int (*flush_tx)(PORT *port);
    /* QRX_MS_ bits of the modem lines. */
    int (*modem_status)(PORT *port);
    /* Waits up to `milliseconds` for received bytes without pumping messages:
     * > 0 readable, 0 timed out, negative failure. The transfer driver and the
     * timed reads wait in slices with this and call the port idle function. */
    int (*wait_input)(PORT *port, long milliseconds);
    /* Closes the device. The object itself stays until _FREEPORT. */
    int (*port_close)(PORT *port);

    int status;
    unsigned count;
    int kind;            /* QRX_PORT_ */
    int handle;          /* communications id: the COM number - 1, or -1 */
    int read_fd;         /* descriptors of the device (-1 when none) */
    int write_fd;
    long baud;           /* settings in force (as passed, CBR_ codes kept) */
    char parity;
    int data_bits;
    int stop_bits;
    void *impl;          /* the kind's own state */
    void (*free_impl)(PORT *port); /* frees impl (_FREEPORT); NULL: nothing */
    int input_seen;      /* the library's: wait_input just saw input, so the
                            next read need not look again */
};

/* Receive and transmit queue sizes for the next PORTOPENMSWINDOWS. */
void SETDEFAULTBUFFERSIZE(unsigned rx_size, unsigned tx_size);

/* Opens COM(number + 1): the device of win.ini [ports] "COMn:" (default
 * /dev/ttyS(n-1)). Returns a port object, or NULL without memory; a failed open
 * returns an object whose status is negative (QRX_ERR_BAD_BAUD for a rate the
 * device refuses) and which only _FREEPORT accepts. */
PORT *PORTOPENMSWINDOWS(int number, long baud, char parity, int data_bits, int stop_bits);

/* Waits up to `milliseconds` for one byte (calling the port idle function
 * while it waits): the byte, QRX_ERR_TIMEOUT, QRX_ERR_USER_ABORT or another
 * negative result. */
int READCHARTIMED(PORT *port, long milliseconds);
/* Writes a NUL-terminated text (length -1) or `length` bytes. */
int WRITESTRING(PORT *port, LPCSTR text, int length);
/* Non-zero while the carrier is present (a pseudo-terminal always has one). */
int GETCD(PORT *port);

/* WM_COMMNOTIFY to `hwnd` (wParam = port->handle, low word of lParam = CN_
 * flags) when `rx_threshold` bytes are waiting, or when some bytes wait and no
 * more arrived for the receive timeout (QrxSetNotifyTimeout); -1 switches that
 * notification off. hwnd NULL switches all notification off. */
#define CN_RECEIVE 0x0001
#define CN_TRANSMIT 0x0002
#define CN_EVENT 0x0004
int PORTENABLECOMMNOTIFICATION(PORT *port, HWND hwnd, int rx_threshold, int tx_threshold,
                               WORD event_mask);

/* Called while the library waits on any port: 0 goes on waiting,
 * QRX_ERR_USER_ABORT (-16) abandons the wait. NULL removes it. */
typedef int(CALLBACK *PORT_IDLE_FUNCTION_PTR)(PORT *port);
void SETPORTIDLEFUNCTIONPTR(PORT_IDLE_FUNCTION_PTR function);

/* Frees what the library attached to the port for the program (notification). */
int FREEGENERICSTRUCTURE(PORT *port);
/* Closes the port when still open and frees the object. NULL is accepted. */
int _FREEPORT(PORT *port);

/* Ours: a port over descriptors (a socket, a pipe pair, 0 and 1). The port
 * does not own them unless `owns` is set. */
PORT *QrxOpenFdPort(int read_fd, int write_fd, BOOL owns);
/* Ours: opens a device by path (a tty or a pseudo-terminal) as COM id -1. */
PORT *QrxOpenDevicePort(LPCSTR path, long baud, char parity, int data_bits, int stop_bits);
/* Ours: the receive timeout of notification (Windows: the driver's). */
#define QRX_DEFAULT_NOTIFY_TIMEOUT_MS 100
void QrxSetNotifyTimeout(PORT *port, long milliseconds);

/* ---- Hayes modem calls ------------------------------------------------- */
#define HM_TONE 0
#define HM_PULSE 1

/* Sends ATZ and waits for OK (the reset wait is 4 s). */
int HMRESET(PORT *port);
/* From now on every command waits this long for the modem's OK. */
int HMWAITFOROK(PORT *port, long milliseconds);
/* Sends the command with CR and waits for OK when a wait is set. */
int HMSENDSTRING(PORT *port, LPCSTR command);
int HMSETDIALINGMETHOD(PORT *port, int method);
/* Sends ATDT/ATDP and the number with CR; does not wait for the result. */
int HMDIAL(PORT *port, LPCSTR number);
/* One line from the modem, without CR/LF, NUL-terminated in `size` bytes;
 * waits up to `milliseconds`. The length, QRX_ERR_TIMEOUT or negative. */
int HMINPUTLINE(PORT *port, long milliseconds, LPSTR line, int size);

/* ---- Transfers --------------------------------------------------------- */

/* Protocol numbers of the transfer record. */
#define QRX_PROTO_XMODEM 0
#define QRX_PROTO_XMODEM_1K 1
#define QRX_PROTO_YMODEM 2
#define QRX_PROTO_XMODEM_G 3
#define QRX_PROTO_YMODEM_G 4
#define QRX_PROTO_KERMIT 5
#define QRX_PROTO_ASCII 6
#define QRX_PROTO_ZMODEM 7
#define QRX_PROTO_BPLUS 8

/* Option codes of the *WITHOPTIONS calls; each list ends with 0. */
#define XFER_OPT_END 0
#define XFER_OPT_EMPTY 1001          /* a slot without an option */
#define XFER_OPT_XMODEM_1K 1002      /* XMODEM send: 1024-byte blocks */
#define XFER_OPT_KERMIT 1003         /* Kermit: classic packets only (no long packets, no windows) */
#define XFER_OPT_YMODEM 1004         /* XMODEM calls: YMODEM batch (block 0: name, size) */
#define XFER_OPT_KEEP_PATHS 1005     /* names keep their directory part (relative, never ..) */
#define XFER_OPT_XMODEM_G 1006       /* XMODEM calls: the G variant (1K, no ACKs) */
#define XFER_OPT_YMODEM_G 1007       /* XMODEM calls: YMODEM-G */
#define XFER_OPT_CHECKSUM 1008       /* XMODEM receive: ask for the checksum, not the CRC */
#define XFER_OPT_RECURSE 1009        /* send: file specs also searched in subdirectories (9 levels) */
#define XFER_OPT_REPLACE 1010        /* receive: an existing file may be replaced */
#define XFER_OPT_ESCAPE_ALL 1011     /* ZMODEM send: escape every control character */
#define XFER_OPT_CRC16 1012          /* ZMODEM send: CRC-16 frames even if CRC-32 is offered */
#define XFER_OPT_RESUME 1014         /* ZMODEM: send asks ZCRESUM; receive appends */
#define XFER_OPT_HOLD_PORT 1015      /* ZMODEM receive: no I/O overlap (sender waits while we write) */
#define XFER_OPT_NO_STREAMING 1017   /* ZMODEM send: no full-duplex streaming */
#define XFER_OPT_ZMNEWL 1018         /* ZMODEM send: ZF1 = 1 */
#define XFER_OPT_ZMAPND 1019         /* ZF1 = 3 */
#define XFER_OPT_ZMCLOB 1020         /* ZF1 = 4 */
#define XFER_OPT_ZMDIFF 1021         /* ZF1 = 6 */
#define XFER_OPT_ZMPROT 1022         /* ZF1 = 7 */
#define XFER_OPT_ZMNEW 1023          /* ZF1 = 5 */
#define XFER_OPT_BPLUS_1025 1025     /* B+: the two options the program always passes */
#define XFER_OPT_BPLUS_1026 1026

/* ZMODEM file management values (ZF1). */
#define XFER_ZM_NEWL 1
#define XFER_ZM_CRC 2
#define XFER_ZM_APND 3
#define XFER_ZM_CLOB 4
#define XFER_ZM_NEW 5
#define XFER_ZM_DIFF 6
#define XFER_ZM_PROT 7

/* Modes of the file-open function. */
#define XFER_FILE_READ 0    /* a file to send */
#define XFER_FILE_CREATE 1  /* a received file: never replaces an existing file */
#define XFER_FILE_APPEND 2  /* a received file resumed: existing bytes kept */
#define XFER_FILE_REPLACE 3 /* a received file that may replace an existing one */

#define XFER_NAME_SIZE 260

/* The transfer record handed to the callbacks. */
typedef struct XFER {
    int protocol;                   /* QRX_PROTO_ */
    char file_name[XFER_NAME_SIZE]; /* the file being moved (the stored path when receiving) */
    long block_count;
    long byte_count;                /* bytes of the current file moved so far */
    long file_size;                 /* 0 when the sender gave none */
    int block_length;
    int error_count;
    int status;                     /* FT_IDLE sets QRX_XFER_ABORTED to stop */
    int sending;                    /* 1 sending, 0 receiving */
    int resume;                     /* the file continues a previous transfer */
    int file_management;            /* ZMODEM ZF1 of the current file */
    long file_time;                 /* modification time from the sender (Unix seconds), 0 none */
    long files_done;                /* files completed in this call */
    PORT *port;
    void *session;                  /* the framework's; not for the program */
} XFER;

/* A progress or diagnostic line of the protocol. */
typedef void(CALLBACK *XFER_MESSAGE_FUNCTION)(LPCSTR text);
/* Called while a protocol runs; setting xfer->status to QRX_XFER_ABORTED stops it. */
typedef void(CALLBACK *XFER_IDLE_FUNCTION)(XFER *xfer);
/* Opens a file for the protocol (XFER_FILE_ modes): a descriptor, or negative. */
typedef int(CALLBACK *XFER_FILE_OPEN_FUNCTION)(XFER *xfer, LPCSTR name, int mode);

/* Received files are opened through `function` (NULL: the default). */
void SETXFERFILEOPENFUNCTIONPTR(XFER_FILE_OPEN_FUNCTION function);
/* Sending: opens the name as given. Receiving: a relative name is stored in the
 * current directory under its last component (with XFER_OPT_KEEP_PATHS under
 * its relative path, never above); an absolute name is taken as given (it came
 * from the program's own function). An existing file is never replaced except
 * in XFER_FILE_REPLACE mode and never truncated in APPEND mode: CREATE picks
 * "name.1", "name.2", ... and puts the path chosen in xfer->file_name. */
int _DEFAULTXFERFILEOPENFUNCTION(XFER *xfer, LPCSTR name, int mode);

/* A millisecond clock (monotonic). */
DWORD ELAPSEDTIME(void);

/* The protocols. A file list is file specifications (wild cards allowed)
 * separated by commas or semicolons. Options end with 0. Result >= 0 success. */
int _XMODEMSENDWITHOPTIONS(PORT *port, LPCSTR files, XFER_MESSAGE_FUNCTION message,
                           XFER_IDLE_FUNCTION idle, ...);
int _XMODEMRECEIVEWITHOPTIONS(PORT *port, LPCSTR file, XFER_MESSAGE_FUNCTION message,
                              XFER_IDLE_FUNCTION idle, ...);
int _KERMITSENDWITHOPTIONS(PORT *port, LPCSTR files, XFER_MESSAGE_FUNCTION message,
                           XFER_IDLE_FUNCTION idle, ...);
int _KERMITRECEIVEWITHOPTIONS(PORT *port, XFER_MESSAGE_FUNCTION message, XFER_IDLE_FUNCTION idle,
                              ...);
int _ZMODEMSENDWITHOPTIONS(PORT *port, LPCSTR files, XFER_MESSAGE_FUNCTION message,
                           XFER_IDLE_FUNCTION idle, ...);
int _ZMODEMRECEIVEWITHOPTIONS(PORT *port, XFER_MESSAGE_FUNCTION message, XFER_IDLE_FUNCTION idle,
                              ...);
int _COMPUSERVEBPLUSWITHOPTIONS(PORT *port, XFER_MESSAGE_FUNCTION message,
                                XFER_IDLE_FUNCTION idle, ...);

/* ---- The network port --------------------------------------------------- */
#define XFER_NET_TELNET 100 /* byte 255 doubled on write, undoubled on read */
#define XFER_NET_RAW 101

#define NETIO_RECEIVE 1
#define NETIO_SEND 2
#define NETIO_AVAILABLE 3
/* The program's socket calls: type 1 receive, 2 send all, other: bytes
 * available. Returns the count moved (or available), negative on failure. */
typedef int(CALLBACK *NETIO_FUNCTION)(int type, UINT socket, LPSTR buffer, int count, int seconds);

PORT *XFEROPEN(HWND hwnd, UINT socket, int mode, NETIO_FUNCTION netio);
int _XFERCLOSE(PORT *port);

WIN_END_DECLS

#endif
