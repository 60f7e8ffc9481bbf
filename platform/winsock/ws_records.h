// Host and service records in the Windows layout, written into a buffer with
// their pointers into that buffer.
#ifndef PLOVAN_WS_RECORDS_H
#define PLOVAN_WS_RECORDS_H

#include "ws_state.h"

namespace ws {

struct ProtoInfo {
    int error = 0;
    std::string name;
    std::vector<std::string> aliases;
    short number = 0;
};
// The protocol table: by name (case-blind) when name is not NULL, else by number.
ProtoInfo proto_lookup(const char *name, int number);

// The bytes a record needs.
int host_record_size(const wsx::HostInfo &h);
int serv_record_size(const wsx::ServInfo &s);
int proto_record_size(const ProtoInfo &p);
// Write the record at buf; false (nothing written) when buflen is too small.
bool write_host_record(const wsx::HostInfo &h, char *buf, int buflen);
bool write_serv_record(const wsx::ServInfo &s, char *buf, int buflen);
bool write_proto_record(const ProtoInfo &p, char *buf, int buflen);

} // namespace ws

#endif
