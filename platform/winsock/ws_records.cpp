// Layout of a record in a caller's buffer: the record, its pointer lists
// (each ending in NULL), then the addresses and the strings. Every store is
// a memcpy: the caller's buffer need not be aligned for us to write it.
#include "ws_records.h"

#include <cstring>

namespace ws {

namespace {

constexpr int ADDRESS_SIZE = 4;
constexpr int PTR = int(sizeof(char *));

int strings_size(const std::string &name, const std::vector<std::string> &aliases)
{
    int n = int(name.size()) + 1;
    for (const std::string &a : aliases)
        n += int(a.size()) + 1;
    return n;
}

// Writes into a buffer from the front; positions are checked by the sizes
// computed beforehand.
struct Writer {
    char *buf;
    int at;

    char *put_bytes(const void *p, int n)
    {
        char *where = buf + at;
        memcpy(where, p, size_t(n));
        at += n;
        return where;
    }
    char *put_string(const std::string &s) { return put_bytes(s.c_str(), int(s.size()) + 1); }
    void put_ptr_at(char *slot, const char *value) { memcpy(slot, &value, sizeof value); }
};

// A NULL-terminated list of pointers to the strings, written after the list.
char **put_string_list(Writer &w, const std::vector<std::string> &items, int list_at)
{
    char *list = w.buf + list_at;
    for (size_t i = 0; i < items.size(); i++)
        w.put_ptr_at(list + i * PTR, w.put_string(items[i]));
    w.put_ptr_at(list + items.size() * PTR, nullptr);
    return reinterpret_cast<char **>(list);
}

} // namespace

int host_record_size(const wsx::HostInfo &h)
{
    int lists = PTR * int(h.aliases.size() + 1 + h.addrs.size() + 1);
    return int(sizeof(hostent)) + lists + ADDRESS_SIZE * int(h.addrs.size()) + strings_size(h.name, h.aliases);
}

bool write_host_record(const wsx::HostInfo &h, char *buf, int buflen)
{
    if (!buf || buflen < host_record_size(h))
        return false;
    hostent he = {};
    int aliases_at = int(sizeof(hostent));
    int addrs_at = aliases_at + PTR * int(h.aliases.size() + 1);
    Writer w = {buf, addrs_at + PTR * int(h.addrs.size() + 1)};
    char *addr_list = buf + addrs_at;
    for (size_t i = 0; i < h.addrs.size(); i++)
        w.put_ptr_at(addr_list + i * PTR, w.put_bytes(&h.addrs[i], ADDRESS_SIZE));
    w.put_ptr_at(addr_list + h.addrs.size() * PTR, nullptr);
    he.h_addr_list = reinterpret_cast<char **>(addr_list);
    he.h_name = w.put_string(h.name);
    he.h_aliases = put_string_list(w, h.aliases, aliases_at);
    he.h_addrtype = AF_INET;
    he.h_length = ADDRESS_SIZE;
    memcpy(buf, &he, sizeof he);
    return true;
}

int serv_record_size(const wsx::ServInfo &s)
{
    return int(sizeof(servent)) + PTR * int(s.aliases.size() + 1) + strings_size(s.name, s.aliases) +
           int(s.proto.size()) + 1;
}

bool write_serv_record(const wsx::ServInfo &s, char *buf, int buflen)
{
    if (!buf || buflen < serv_record_size(s))
        return false;
    servent se = {};
    int aliases_at = int(sizeof(servent));
    Writer w = {buf, aliases_at + PTR * int(s.aliases.size() + 1)};
    se.s_name = w.put_string(s.name);
    se.s_aliases = put_string_list(w, s.aliases, aliases_at);
    se.s_proto = w.put_string(s.proto);
    se.s_port = short(s.port);
    memcpy(buf, &se, sizeof se);
    return true;
}

int proto_record_size(const ProtoInfo &p)
{
    return int(sizeof(protoent)) + PTR * int(p.aliases.size() + 1) + strings_size(p.name, p.aliases);
}

bool write_proto_record(const ProtoInfo &p, char *buf, int buflen)
{
    if (!buf || buflen < proto_record_size(p))
        return false;
    protoent pe = {};
    int aliases_at = int(sizeof(protoent));
    Writer w = {buf, aliases_at + PTR * int(p.aliases.size() + 1)};
    pe.p_name = w.put_string(p.name);
    pe.p_aliases = put_string_list(w, p.aliases, aliases_at);
    pe.p_proto = p.number;
    memcpy(buf, &pe, sizeof pe);
    return true;
}

} // namespace ws
