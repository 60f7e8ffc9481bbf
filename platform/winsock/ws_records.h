// Host and service records in the Windows layout, written into a buffer with
// their pointers into that buffer.
#ifndef PLOVAN_WS_RECORDS_H
#define PLOVAN_WS_RECORDS_H

#include "ws_state.h"

namespace ws {

// The bytes a record needs.
int host_record_size(const wsx::HostInfo &h);
int serv_record_size(const wsx::ServInfo &s);
// Write the record at buf; false (nothing written) when buflen is too small.
bool write_host_record(const wsx::HostInfo &h, char *buf, int buflen);
bool write_serv_record(const wsx::ServInfo &s, char *buf, int buflen);

} // namespace ws

#endif
