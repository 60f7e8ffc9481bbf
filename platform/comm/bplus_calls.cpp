// The exported B+ call. The host chooses the direction and the file, so no
// file list is passed; 1025 and 1026 are accepted (the program always
// passes them) and change nothing.
#include <cstdarg>

#include "bplus_engine.h"

namespace {
const int kOptions[] = {XFER_OPT_BPLUS_1025, XFER_OPT_BPLUS_1026, 0};
}  // namespace

extern "C" int _COMPUSERVEBPLUSWITHOPTIONS(PORT *port, XFER_MESSAGE_FUNCTION message,
                                           XFER_IDLE_FUNCTION idle, ...) {
    XferCall call = xfer_call_init(port, &bplus_engine, QRX_PROTO_BPLUS, FALSE, nullptr, message, idle);
    va_list ap;
    va_start(ap, idle);
    int rc = xfer_options(ap, kOptions, &call.options);
    va_end(ap);
    return rc < 0 ? rc : xfer_call(&call);
}
