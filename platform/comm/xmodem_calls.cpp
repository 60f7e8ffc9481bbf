// The exported XMODEM calls. The options choose the variant; the protocol
// number of the record follows (the receiver corrects it from what arrives).
#include <cstdarg>

#include "xmodem_engine.h"

namespace {

const int kSendOptions[] = {XFER_OPT_XMODEM_1K, XFER_OPT_YMODEM, XFER_OPT_XMODEM_G,
                            XFER_OPT_YMODEM_G, XFER_OPT_KEEP_PATHS, XFER_OPT_RECURSE, 0};
const int kReceiveOptions[] = {XFER_OPT_YMODEM, XFER_OPT_XMODEM_G, XFER_OPT_YMODEM_G,
                               XFER_OPT_CHECKSUM, XFER_OPT_KEEP_PATHS, XFER_OPT_REPLACE, 0};

int protocol_of(const XferOptions& o) {
  if (o.ymodem_g) return QRX_PROTO_YMODEM_G;
  if (o.xmodem_g) return QRX_PROTO_XMODEM_G;
  if (o.ymodem) return QRX_PROTO_YMODEM;
  if (o.xmodem_1k) return QRX_PROTO_XMODEM_1K;
  return QRX_PROTO_XMODEM;
}

}  // namespace

extern "C" int _XMODEMSENDWITHOPTIONS(PORT* port, LPCSTR files, XFER_MESSAGE_FUNCTION message,
                                      XFER_IDLE_FUNCTION idle, ...) {
  XferCall call = xfer_call_init(port, &xmodem_send_engine, QRX_PROTO_XMODEM, TRUE, files, message, idle);
  va_list ap;
  va_start(ap, idle);
  int rc = xfer_options(ap, kSendOptions, &call.options);
  va_end(ap);
  if (rc < 0) return rc;
  call.protocol = protocol_of(call.options);
  return xfer_call(&call);
}

extern "C" int _XMODEMRECEIVEWITHOPTIONS(PORT* port, LPCSTR file, XFER_MESSAGE_FUNCTION message,
                                         XFER_IDLE_FUNCTION idle, ...) {
  XferCall call = xfer_call_init(port, &xmodem_receive_engine, QRX_PROTO_XMODEM, FALSE, file, message, idle);
  va_list ap;
  va_start(ap, idle);
  int rc = xfer_options(ap, kReceiveOptions, &call.options);
  va_end(ap);
  if (rc < 0) return rc;
  call.protocol = protocol_of(call.options);
  return xfer_call(&call);
}
