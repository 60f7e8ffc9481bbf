// The exported ZMODEM calls. The send call takes the streaming, search,
// path, resume and file-management options (and, ours, escape-all and
// CRC-16); the hold-port option belongs to receiving and the send call
// refuses it, as every code it does not know (QRX_ERR_INVALID_PARAMETER).
#include <cstdarg>

#include "zmodem_engine.h"

namespace {

const int kSendOptions[] = {XFER_OPT_NO_STREAMING, XFER_OPT_RECURSE,   XFER_OPT_KEEP_PATHS,
                            XFER_OPT_RESUME,       XFER_OPT_ZMNEW,     XFER_OPT_ZMNEWL,
                            XFER_OPT_ZMDIFF,       XFER_OPT_ZMPROT,    XFER_OPT_ZMCLOB,
                            XFER_OPT_ZMAPND,       XFER_OPT_ESCAPE_ALL, XFER_OPT_CRC16,
                            0};
const int kReceiveOptions[] = {XFER_OPT_KEEP_PATHS, XFER_OPT_RESUME, XFER_OPT_HOLD_PORT, 0};

} // namespace

extern "C" int _ZMODEMSENDWITHOPTIONS(PORT *port, LPCSTR files, XFER_MESSAGE_FUNCTION message,
                                      XFER_IDLE_FUNCTION idle, ...)
{
    XferCall call = xfer_call_init(port, &zmodem_send_engine, QRX_PROTO_ZMODEM, TRUE, files,
                                   message, idle);
    va_list ap;
    va_start(ap, idle);
    int rc = xfer_options(ap, kSendOptions, &call.options);
    va_end(ap);
    if (rc < 0)
        return rc;
    return xfer_call(&call);
}

extern "C" int _ZMODEMRECEIVEWITHOPTIONS(PORT *port, XFER_MESSAGE_FUNCTION message,
                                         XFER_IDLE_FUNCTION idle, ...)
{
    XferCall call = xfer_call_init(port, &zmodem_receive_engine, QRX_PROTO_ZMODEM, FALSE,
                                   nullptr, message, idle);
    va_list ap;
    va_start(ap, idle);
    int rc = xfer_options(ap, kReceiveOptions, &call.options);
    va_end(ap);
    if (rc < 0)
        return rc;
    return xfer_call(&call);
}
