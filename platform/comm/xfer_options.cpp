// Option lists of the *WITHOPTIONS calls.
#include "comm.h"

namespace {

// A list longer than this has lost its terminating 0.
constexpr int kMaxOptions = 64;

bool allowed_code(const int *allowed, int code)
{
    for (const int *a = allowed; a && *a; ++a)
        if (*a == code)
            return true;
    return false;
}

// Records one known code; false for a code the library does not have.
bool apply_code(int code, XferOptions *o)
{
    switch (code) {
    case XFER_OPT_XMODEM_1K: o->xmodem_1k = TRUE; return true;
    case XFER_OPT_KERMIT: o->kermit_classic = TRUE; return true;
    case XFER_OPT_YMODEM: o->ymodem = TRUE; return true;
    case XFER_OPT_KEEP_PATHS: o->keep_paths = TRUE; return true;
    case XFER_OPT_XMODEM_G: o->xmodem_g = TRUE; return true;
    case XFER_OPT_YMODEM_G: o->ymodem_g = TRUE; return true;
    case XFER_OPT_CHECKSUM: o->checksum = TRUE; return true;
    case XFER_OPT_RECURSE: o->recurse = TRUE; return true;
    case XFER_OPT_REPLACE: o->replace = TRUE; return true;
    case XFER_OPT_ESCAPE_ALL: o->escape_all = TRUE; return true;
    case XFER_OPT_CRC16: o->crc16 = TRUE; return true;
    case XFER_OPT_RESUME: o->resume = TRUE; return true;
    case XFER_OPT_HOLD_PORT: o->hold_port = TRUE; return true;
    case XFER_OPT_NO_STREAMING: o->no_streaming = TRUE; return true;
    // Management options: the last one in the list wins.
    case XFER_OPT_ZMNEWL: o->management = XFER_ZM_NEWL; return true;
    case XFER_OPT_ZMAPND: o->management = XFER_ZM_APND; return true;
    case XFER_OPT_ZMCLOB: o->management = XFER_ZM_CLOB; return true;
    case XFER_OPT_ZMDIFF: o->management = XFER_ZM_DIFF; return true;
    case XFER_OPT_ZMPROT: o->management = XFER_ZM_PROT; return true;
    case XFER_OPT_ZMNEW: o->management = XFER_ZM_NEW; return true;
    case XFER_OPT_BPLUS_1025: o->bplus_1025 = TRUE; return true;
    case XFER_OPT_BPLUS_1026: o->bplus_1026 = TRUE; return true;
    default: return false;
    }
}

} // namespace

int xfer_options(va_list ap, const int *allowed, XferOptions *out)
{
    XferOptions o{};
    for (int i = 0;; ++i) {
        if (i == kMaxOptions)
            return QRX_ERR_INVALID_PARAMETER;
        int code = va_arg(ap, int);
        if (code == XFER_OPT_END)
            break;
        if (code == XFER_OPT_EMPTY)
            continue;
        if (!allowed_code(allowed, code) || !apply_code(code, &o))
            return QRX_ERR_INVALID_PARAMETER;
    }
    if (out)
        *out = o;
    return QRX_SUCCESS;
}

XferCall xfer_call_init(PORT *port, const XferEngine *engine, int protocol, BOOL sending,
                        LPCSTR files, XFER_MESSAGE_FUNCTION message, XFER_IDLE_FUNCTION idle)
{
    XferCall c{};
    c.port = port;
    c.engine = engine;
    c.protocol = protocol;
    c.sending = sending;
    c.files = files;
    c.message = message;
    c.idle = idle;
    return c;
}
