// Byte order, address text and the protocol table.
#include "ws_records.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

using namespace ws;

namespace {

struct Protocol {
    const char *name;
    const char *alias;
    short number;
};
// The protocols Windows' own "protocol" file lists first.
constexpr Protocol PROTOCOLS[] = {
    {"ip", "IP", IPPROTO_IP},
    {"icmp", "ICMP", IPPROTO_ICMP},
    {"ggp", "GGP", IPPROTO_GGP},
    {"tcp", "TCP", IPPROTO_TCP},
    {"pup", "PUP", IPPROTO_PUP},
    {"udp", "UDP", IPPROTO_UDP},
    {"idp", "IDP", IPPROTO_IDP},
    {"nd", "ND", IPPROTO_ND},
    {"raw", "RAW", IPPROTO_RAW},
};

struct Convert {
    char ntoa[16]; // "255.255.255.255"
    alignas(protoent) char proto[256];
};

Convert &convert()
{
    static Convert c;
    return c;
}

// One part of an address: decimal, 0 octal or 0x hex, as BSD's inet_addr.
const char *parse_part(const char *p, uint64_t *out)
{
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
        if (!isxdigit((unsigned char)*p))
            return nullptr;
    } else if (p[0] == '0') {
        base = 8;
    }
    if (!isxdigit((unsigned char)*p))
        return nullptr;
    uint64_t v = 0;
    for (;; p++) {
        int d;
        if (isdigit((unsigned char)*p))
            d = *p - '0';
        else if (base == 16 && isxdigit((unsigned char)*p))
            d = tolower((unsigned char)*p) - 'a' + 10;
        else
            break;
        if (d >= base)
            return nullptr;
        v = v * uint64_t(base) + uint64_t(d);
        if (v > 0xFFFFFFFFu)
            return nullptr;
    }
    *out = v;
    return p;
}

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
uint16_t swap16(uint16_t v) { return __builtin_bswap16(v); }

protoent *proto_answer(const char *name, int number)
{
    ProtoInfo p = proto_lookup(name, number);
    if (p.error) {
        fail(p.error);
        return nullptr;
    }
    if (!write_proto_record(p, convert().proto, int(sizeof convert().proto))) {
        fail(WSANO_RECOVERY);
        return nullptr;
    }
    return reinterpret_cast<protoent *>(convert().proto);
}

} // namespace

u_long htonl(u_long hostlong) { return swap32(uint32_t(hostlong)); }
u_short htons(u_short hostshort) { return swap16(hostshort); }
u_long ntohl(u_long netlong) { return swap32(uint32_t(netlong)); }
u_short ntohs(u_short netshort) { return swap16(netshort); }

// "a.b.c.d", "a.b.c" (c 16 bits), "a.b" (b 24 bits) or "a" (32 bits);
// trailing white space ends the text. Result in network order.
unsigned long inet_addr(const char FAR *cp)
{
    if (!cp)
        return INADDR_NONE;
    uint64_t parts[4];
    int n = 0;
    const char *p = cp;
    for (;;) {
        if (n == 4 || !(p = parse_part(p, &parts[n])))
            return INADDR_NONE;
        n++;
        if (*p != '.')
            break;
        p++;
    }
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p)
        return INADDR_NONE;
    static const uint64_t LAST_LIMIT[] = {0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
    for (int i = 0; i < n - 1; i++)
        if (parts[i] > 0xFF)
            return INADDR_NONE;
    if (parts[n - 1] > LAST_LIMIT[n - 1])
        return INADDR_NONE;
    uint32_t v = uint32_t(parts[n - 1]);
    for (int i = 0; i < n - 1; i++)
        v |= uint32_t(parts[i]) << (24 - 8 * i);
    return swap32(v);
}

char FAR *inet_ntoa(struct in_addr in)
{
    Convert &c = convert();
    snprintf(c.ntoa, sizeof c.ntoa, "%u.%u.%u.%u", in.S_un.S_un_b.s_b1, in.S_un.S_un_b.s_b2, in.S_un.S_un_b.s_b3,
             in.S_un.S_un_b.s_b4);
    return c.ntoa;
}

namespace ws {

ProtoInfo proto_lookup(const char *name, int number)
{
    ProtoInfo out;
    for (const Protocol &p : PROTOCOLS) {
        if (name ? strcasecmp(p.name, name) != 0 : p.number != number)
            continue;
        out.name = p.name;
        out.aliases.push_back(p.alias);
        out.number = p.number;
        return out;
    }
    out.error = WSANO_DATA;
    return out;
}

} // namespace ws

struct protoent FAR *getprotobynumber(int proto)
{
    if (!started())
        return nullptr;
    return proto_answer(nullptr, proto);
}

struct protoent FAR *getprotobyname(const char FAR *name)
{
    if (!started())
        return nullptr;
    if (!name) {
        fail(WSAEFAULT);
        return nullptr;
    }
    return proto_answer(name, 0);
}
