// The exported Kermit calls. XFER_OPT_KERMIT keeps to classic packets.
#include <cstdarg>

#include "kermit_engine.h"

namespace {
const int kSendOptions[] = {XFER_OPT_KERMIT, XFER_OPT_KEEP_PATHS, XFER_OPT_RECURSE, 0};
const int kReceiveOptions[] = {XFER_OPT_KERMIT, XFER_OPT_KEEP_PATHS, XFER_OPT_REPLACE, 0};
}  // namespace

extern "C" int _KERMITSENDWITHOPTIONS(PORT* port, LPCSTR files, XFER_MESSAGE_FUNCTION message,
                                      XFER_IDLE_FUNCTION idle, ...) {
  XferCall call = xfer_call_init(port, &kermit_send_engine, QRX_PROTO_KERMIT, TRUE, files, message, idle);
  va_list ap;
  va_start(ap, idle);
  int rc = xfer_options(ap, kSendOptions, &call.options);
  va_end(ap);
  return rc < 0 ? rc : xfer_call(&call);
}

extern "C" int _KERMITRECEIVEWITHOPTIONS(PORT* port, XFER_MESSAGE_FUNCTION message, XFER_IDLE_FUNCTION idle,
                                         ...) {
  XferCall call = xfer_call_init(port, &kermit_receive_engine, QRX_PROTO_KERMIT, FALSE, nullptr, message, idle);
  va_list ap;
  va_start(ap, idle);
  int rc = xfer_options(ap, kReceiveOptions, &call.options);
  va_end(ap);
  return rc < 0 ? rc : xfer_call(&call);
}
