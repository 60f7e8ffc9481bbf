// Host and service lookups. The system resolver blocks, so every lookup runs
// on a thread of its own; its completion comes back to the main thread
// through a pipe served by the message loop (or by the waiting blocking
// call), and only the main thread touches the caller's buffer and posts.
#include "ws_records.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

using namespace ws;

namespace {

constexpr int RECHECK_MS = 50;

enum class Kind { HostByName, HostByAddr, ServByName, ServByPort, ProtoByName, ProtoByNumber };

struct Request {
    uint32_t id = 0;
    Kind kind = Kind::HostByName;
    std::string name, proto;
    uint32_t addr = 0; // HostByAddr; ServByPort's port; ProtoByNumber's number
    // Where the answer goes: a window message, or a blocking call's wait.
    HWND hwnd = nullptr;
    UINT msg = 0;
    char *buf = nullptr;
    int buflen = 0;
    bool blocking = false;
    bool done = false;
    // Written by the lookup's thread before it signals.
    std::atomic<bool> ready{false};
    wsx::HostInfo host;
    wsx::ServInfo serv;
    ProtoInfo proto_answer;
};

struct Lookups {
    int pipe[2] = {-1, -1}; // never closed: a late thread may still write
    bool watched = false;
    uint32_t next_id = 1;
    std::map<uint32_t, std::shared_ptr<Request>> pending;
};

Lookups &lookups()
{
    static Lookups l;
    return l;
}

// The lookup threads run this library's code, so none may outlive it:
// finished ones are joined as new ones start, and unloading the library
// (or ending the program) waits for those still resolving.
struct Worker {
    std::shared_ptr<std::atomic<bool>> finished;
    std::thread thread;
};

struct Workers {
    std::vector<Worker> list;
    ~Workers()
    {
        for (Worker &w : list)
            w.thread.join();
    }
    void reap()
    {
        for (size_t i = 0; i < list.size();) {
            if (list[i].finished->load(std::memory_order_acquire)) {
                list[i].thread.join();
                list[i] = std::move(list.back());
                list.pop_back();
            } else {
                ++i;
            }
        }
    }
};

Workers &workers()
{
    static Workers w;
    return w;
}

// One record per kind for the blocking calls, as Windows keeps them.
struct Records {
    alignas(hostent) char host[4 * MAXGETHOSTSTRUCT];
    alignas(servent) char serv[MAXGETHOSTSTRUCT];
};

Records &records()
{
    static Records r;
    return r;
}

void run(std::shared_ptr<Request> r, int wfd, std::shared_ptr<std::atomic<bool>> finished)
{
    switch (r->kind) {
    case Kind::HostByName:
        r->host = wsx::host_by_name(r->name);
        break;
    case Kind::HostByAddr:
        r->host = wsx::host_by_addr(r->addr);
        break;
    case Kind::ServByName:
        r->serv = wsx::serv_by_name(r->name, r->proto);
        break;
    case Kind::ServByPort:
        r->serv = wsx::serv_by_port(uint16_t(r->addr), r->proto);
        break;
    case Kind::ProtoByName:
        r->proto_answer = proto_lookup(r->name.c_str(), 0);
        break;
    case Kind::ProtoByNumber:
        r->proto_answer = proto_lookup(nullptr, int(r->addr));
        break;
    }
    r->ready.store(true, std::memory_order_release);
    wsx::pipe_write_word(wfd, r->id);
    finished->store(true, std::memory_order_release);
}

// The answer's error, or 0 with the record written (or found too big).
int write_answer(const Request &r, int *size)
{
    switch (r.kind) {
    case Kind::HostByName:
    case Kind::HostByAddr:
        if (r.host.error)
            return r.host.error;
        *size = host_record_size(r.host);
        return write_host_record(r.host, r.buf, r.buflen) ? 0 : WSAENOBUFS;
    case Kind::ServByName:
    case Kind::ServByPort:
        if (r.serv.error)
            return r.serv.error;
        *size = serv_record_size(r.serv);
        return write_serv_record(r.serv, r.buf, r.buflen) ? 0 : WSAENOBUFS;
    case Kind::ProtoByName:
    case Kind::ProtoByNumber:
        if (r.proto_answer.error)
            return r.proto_answer.error;
        *size = proto_record_size(r.proto_answer);
        return write_proto_record(r.proto_answer, r.buf, r.buflen) ? 0 : WSAENOBUFS;
    }
    return WSANO_RECOVERY;
}

void deliver(Request &r)
{
    r.done = true;
    if (r.blocking)
        return;
    int size = 0;
    int error = write_answer(r, &size);
    PostMessage(r.hwnd, r.msg, WPARAM(r.id), LPARAM(WSAMAKEASYNCREPLY(size, error)));
}

void drain()
{
    Lookups &l = lookups();
    uint32_t id;
    while (wsx::pipe_read_word(l.pipe[0], &id)) {
        auto it = l.pending.find(id);
        if (it == l.pending.end())
            continue; // cancelled
        std::shared_ptr<Request> r = it->second;
        if (!r->ready.load(std::memory_order_acquire))
            continue;
        l.pending.erase(it);
        deliver(*r);
    }
}

void on_pipe(int, unsigned, void *) { drain(); }

bool ensure_pipe()
{
    Lookups &l = lookups();
    return l.pipe[0] >= 0 || wsx::pipe_open(l.pipe);
}

std::shared_ptr<Request> start(std::shared_ptr<Request> r)
{
    Lookups &l = lookups();
    if (!ensure_pipe()) {
        fail(WSAENOBUFS);
        return nullptr;
    }
    if (!r->blocking && !l.watched)
        l.watched = LayerWatchFd(l.pipe[0], LAYER_FD_READ, on_pipe, nullptr);
    r->id = l.next_id++;
    if (l.next_id == 0)
        l.next_id = 1;
    l.pending[r->id] = r;
    try {
        Workers &w = workers();
        w.reap();
        auto finished = std::make_shared<std::atomic<bool>>(false);
        w.list.push_back(Worker{finished, std::thread(run, r, l.pipe[1], finished)});
    } catch (const std::system_error &) {
        // No thread to be had: the request fails here, not across the API.
        l.pending.erase(r->id);
        fail(WSAENOBUFS);
        return nullptr;
    }
    return r;
}

// A lookup of a name the caller must give: null, with WSAEFAULT, without one.
std::shared_ptr<Request> named_request(Kind kind, const char *name)
{
    if (!name) {
        fail(WSAEFAULT);
        return nullptr;
    }
    auto r = std::make_shared<Request>();
    r->kind = kind;
    r->name = name;
    return r;
}

HANDLE start_async(std::shared_ptr<Request> r, HWND hwnd, UINT msg, char *buf, int buflen)
{
    if (!IsWindow(hwnd) || !buf || buflen < 0) {
        fail(WSAEINVAL);
        return nullptr;
    }
    r->hwnd = hwnd;
    r->msg = msg;
    r->buf = buf;
    r->buflen = buflen;
    r = start(r);
    return r ? reinterpret_cast<HANDLE>(uintptr_t(r->id)) : nullptr;
}

// A blocking lookup: waits with the blocking hook, cancel ends it.
std::shared_ptr<Request> wait_for(std::shared_ptr<Request> r)
{
    if (blocking_busy()) {
        fail(WSAEINPROGRESS);
        return nullptr;
    }
    r->blocking = true;
    if (!(r = start(r)))
        return nullptr;
    for (;;) {
        drain();
        if (r->done)
            return r;
        // The hook's message loop may serve the pipe itself: look again
        // now and then rather than wait for bytes that may already be read.
        wsx::PollItem item = {lookups().pipe[0], wsx::WANT_READ, 0};
        int w = block_poll(&item, 1, RECHECK_MS);
        if (w < 0) {
            lookups().pending.erase(r->id);
            fail(-w);
            return nullptr;
        }
    }
}

hostent *host_answer(std::shared_ptr<Request> r)
{
    if (!(r = wait_for(r)))
        return nullptr;
    if (r->host.error) {
        fail(r->host.error);
        return nullptr;
    }
    if (!write_host_record(r->host, records().host, int(sizeof records().host))) {
        fail(WSANO_RECOVERY);
        return nullptr;
    }
    return reinterpret_cast<hostent *>(records().host);
}

} // namespace

namespace ws {

void lookups_cancel_all() { lookups().pending.clear(); }

} // namespace ws

HANDLE WSAAsyncGetHostByName(HWND hWnd, u_int wMsg, const char FAR *name, char FAR *buf, int buflen)
{
    if (!started())
        return nullptr;
    auto r = named_request(Kind::HostByName, name);
    if (!r)
        return nullptr;
    return start_async(r, hWnd, wMsg, buf, buflen);
}

HANDLE WSAAsyncGetHostByAddr(HWND hWnd, u_int wMsg, const char FAR *addr, int len, int type, char FAR *buf, int buflen)
{
    if (!started())
        return nullptr;
    if (!addr || len != 4 || type != AF_INET) {
        fail(!addr ? WSAEFAULT : WSAEAFNOSUPPORT);
        return nullptr;
    }
    auto r = std::make_shared<Request>();
    r->kind = Kind::HostByAddr;
    memcpy(&r->addr, addr, 4);
    return start_async(r, hWnd, wMsg, buf, buflen);
}

HANDLE WSAAsyncGetServByName(HWND hWnd, u_int wMsg, const char FAR *name, const char FAR *proto, char FAR *buf,
                             int buflen)
{
    if (!started())
        return nullptr;
    auto r = named_request(Kind::ServByName, name);
    if (!r)
        return nullptr;
    r->proto = proto ? proto : "";
    return start_async(r, hWnd, wMsg, buf, buflen);
}

HANDLE WSAAsyncGetServByPort(HWND hWnd, u_int wMsg, int port, const char FAR *proto, char FAR *buf, int buflen)
{
    if (!started())
        return nullptr;
    auto r = std::make_shared<Request>();
    r->kind = Kind::ServByPort;
    r->addr = uint16_t(port);
    r->proto = proto ? proto : "";
    return start_async(r, hWnd, wMsg, buf, buflen);
}

HANDLE WSAAsyncGetProtoByName(HWND hWnd, u_int wMsg, const char FAR *name, char FAR *buf, int buflen)
{
    if (!started())
        return nullptr;
    auto r = named_request(Kind::ProtoByName, name);
    if (!r)
        return nullptr;
    return start_async(r, hWnd, wMsg, buf, buflen);
}

HANDLE WSAAsyncGetProtoByNumber(HWND hWnd, u_int wMsg, int number, char FAR *buf, int buflen)
{
    if (!started())
        return nullptr;
    auto r = std::make_shared<Request>();
    r->kind = Kind::ProtoByNumber;
    r->addr = uint32_t(number);
    return start_async(r, hWnd, wMsg, buf, buflen);
}

int WSACancelAsyncRequest(HANDLE hAsyncTaskHandle)
{
    if (!started())
        return SOCKET_ERROR;
    uint32_t id = uint32_t(reinterpret_cast<uintptr_t>(hAsyncTaskHandle));
    Lookups &l = lookups();
    if (l.pending.erase(id))
        return 0;
    // A handle this process was given whose answer is already out.
    if (id != 0 && id < l.next_id)
        return fail(WSAEALREADY);
    return fail(WSAEINVAL);
}

struct hostent FAR *gethostbyname(const char FAR *name)
{
    if (!started())
        return nullptr;
    if (!name) {
        fail(WSAEFAULT);
        return nullptr;
    }
    auto r = std::make_shared<Request>();
    r->kind = Kind::HostByName;
    r->name = name;
    return host_answer(r);
}

struct hostent FAR *gethostbyaddr(const char FAR *addr, int len, int type)
{
    if (!started())
        return nullptr;
    if (!addr || len != 4 || type != AF_INET) {
        fail(!addr ? WSAEFAULT : WSAEAFNOSUPPORT);
        return nullptr;
    }
    auto r = std::make_shared<Request>();
    r->kind = Kind::HostByAddr;
    memcpy(&r->addr, addr, 4);
    return host_answer(r);
}

namespace {

servent *serv_answer(const wsx::ServInfo &s)
{
    if (s.error) {
        fail(s.error);
        return nullptr;
    }
    if (!write_serv_record(s, records().serv, int(sizeof records().serv))) {
        fail(WSANO_RECOVERY);
        return nullptr;
    }
    return reinterpret_cast<servent *>(records().serv);
}

} // namespace

// The services file is local: these do not wait on anything.
struct servent FAR *getservbyname(const char FAR *name, const char FAR *proto)
{
    if (!started())
        return nullptr;
    if (!name) {
        fail(WSAEFAULT);
        return nullptr;
    }
    return serv_answer(wsx::serv_by_name(name, proto ? proto : ""));
}

struct servent FAR *getservbyport(int port, const char FAR *proto)
{
    if (!started())
        return nullptr;
    return serv_answer(wsx::serv_by_port(uint16_t(port), proto ? proto : ""));
}

int gethostname(char FAR *name, int namelen)
{
    if (!started())
        return SOCKET_ERROR;
    int r = wsx::host_name(name, namelen);
    return r < 0 ? fail(-r) : 0;
}
