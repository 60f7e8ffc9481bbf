#include "net_server.h"

#include "trace.h"

#include <winsock.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

namespace ferrix {

namespace {

const char kClass[] = "FerrixSockets";
constexpr int kReadBlock = 4096;
constexpr u_short kDataPort = 20;
// Room for many clients arriving at once (a backlog of 1 or 5 makes the
// system drop their connection requests, and they retry only after seconds).
constexpr int kBacklog = 256;
// Progress is reported at most this often, so that it costs nothing.
constexpr auto kProgressEvery = std::chrono::milliseconds(250);

using Clock = std::chrono::steady_clock;

struct Client {
    NetServer *server = nullptr;
    SOCKET control = INVALID_SOCKET;
    SOCKET data = INVALID_SOCKET;
    bool dataSelected = false;
    bool closing = false;
    int busy = 0; // inside a send that waits: messages may arrive meanwhile
    bool writable = true;
    bool connected = false; // FD_CONNECT came for the data socket
    int connectError = 0;
    Connection conn;
    PassMask mask;
    Clock::time_point transferStart, lastProgress;
    uint32_t transferBytes = 0;
};

} // namespace

struct NetServer {
    HWND hwnd = nullptr;
    SOCKET listener = INVALID_SOCKET;
    uint16_t port = 0;
    Settings settings;
    HINSTANCE strings = nullptr;
    NetLog log = nullptr;
    void *logCtx = nullptr;
    NetHooks hooks;
    std::map<SOCKET, std::unique_ptr<Client>> clients;
    std::map<SOCKET, Client *> byData;
};

namespace {

// The window's server, by window: one entry per running server.
std::map<HWND, NetServer *> &servers()
{
    static std::map<HWND, NetServer *> s;
    return s;
}

void c_send(void *ctx, const char *b, size_t n)
{
    Client *c = static_cast<Client *>(ctx);
    if (c->closing)
        return;
    const NetHooks &h = c->server->hooks;
    if (h.trace)
        h.trace(h.ctx, true, b, n);
    if (send(c->control, b, static_cast<int>(n), 0) != static_cast<int>(n)) {
        if (h.send_error)
            h.send_error(h.ctx, WSAGetLastError());
        c->closing = true;
    }
}

void progress(Client *c, size_t bytes)
{
    const NetHooks &h = c->server->hooks;
    c->transferBytes += static_cast<uint32_t>(bytes);
    if (!h.progress)
        return;
    Clock::time_point now = Clock::now();
    if (now - c->lastProgress < kProgressEvery)
        return;
    c->lastProgress = now;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - c->transferStart).count();
    h.progress(h.ctx, c->transferBytes, static_cast<uint32_t>(ms));
}

void clients_changed(NetServer *s)
{
    if (s->hooks.clients)
        s->hooks.clients(s->hooks.ctx, static_cast<int>(s->clients.size()));
}

bool usable(const Client *c) { return !c->closing && c->data != INVALID_SOCKET; }

void c_close_data(void *ctx);

// Serves messages until an event of the data socket sets `done`. Not a
// blocking call of the sockets library: a second client's transfer started
// meanwhile would find that library busy and fail. Transfers that nest this
// way finish innermost first.
bool wait_event(Client *c, bool &done)
{
    MSG msg;
    while (!done && usable(c)) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // for the program's own loop
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return done && usable(c);
}

// Until the data socket takes bytes again (FD_WRITE).
bool wait_writable(Client *c)
{
    c->writable = false;
    return wait_event(c, c->writable);
}

int c_open_data(void *ctx, uint32_t addr, uint16_t port)
{
    Client *c = static_cast<Client *>(ctx);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return -1;
    BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, (const char *)&on, sizeof on);
    // Port 20 only where this process may bind it; else any free port.
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(kDataPort);
    if (bind(s, (sockaddr *)&local, sizeof local) == SOCKET_ERROR) {
        local.sin_port = 0;
        bind(s, (sockaddr *)&local, sizeof local);
    }
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(addr);
    to.sin_port = htons(port);
    // Not a blocking connect: while it waited, another client's transfer
    // would find the sockets library busy. FD_WRITE later wakes a send that
    // would block; a STOR's socket gets its read events after the command
    // (settle).
    c->data = s;
    c->dataSelected = false;
    c->writable = true;
    c->connected = false;
    c->connectError = 0;
    c->server->byData[s] = c;
    WSAAsyncSelect(s, c->server->hwnd, kMsgData, FD_CONNECT | FD_WRITE);
    if (connect(s, (sockaddr *)&to, sizeof to) == SOCKET_ERROR) {
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
            c_close_data(c);
            return -1;
        }
        c->busy++;
        bool done = wait_event(c, c->connected);
        c->busy--;
        if (!done || c->connectError != 0) {
            if (c->data == s)
                c_close_data(c);
            return -1;
        }
    }
    c->transferStart = c->lastProgress = Clock::now();
    c->transferBytes = 0;
    return 0;
}

int c_data_send(void *ctx, const char *b, size_t n)
{
    Client *c = static_cast<Client *>(ctx);
    size_t done = 0;
    c->busy++;
    while (done < n && usable(c)) {
        int k = send(c->data, b + done, static_cast<int>(n - done), 0);
        if (k > 0) {
            done += static_cast<size_t>(k);
            progress(c, static_cast<size_t>(k));
        } else if (k == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
            if (!wait_writable(c))
                break;
        } else {
            break;
        }
    }
    c->busy--;
    return done == n ? 0 : -1;
}

void c_close_data(void *ctx)
{
    Client *c = static_cast<Client *>(ctx);
    if (c->data == INVALID_SOCKET)
        return;
    c->server->byData.erase(c->data);
    closesocket(c->data);
    c->data = INVALID_SOCKET;
    c->dataSelected = false;
}

void c_close_control(void *ctx) { static_cast<Client *>(ctx)->closing = true; }

void c_log(void *ctx, const char *line)
{
    Client *c = static_cast<Client *>(ctx);
    if (c->server->log)
        c->server->log(c->server->logCtx, line);
}

int c_string(void *ctx, unsigned id, char *buf, int cb)
{
    return LoadString(static_cast<Client *>(ctx)->server->strings, id, buf, cb);
}

void drop_client(NetServer *s, SOCKET control)
{
    auto it = s->clients.find(control);
    if (it == s->clients.end())
        return;
    connection_end(it->second->conn);
    c_close_data(it->second.get());
    closesocket(control);
    s->clients.erase(it);
    clients_changed(s);
}

// After the engine ran: a STOR's data socket gets its read events, a
// connection the engine closed goes.
void settle(NetServer *s, Client *c)
{
    if (c->data != INVALID_SOCKET && !c->dataSelected && c->conn.transferKind == kTransferReceive) {
        WSAAsyncSelect(c->data, s->hwnd, kMsgData, FD_READ | FD_CLOSE);
        c->dataSelected = true;
    }
    if (c->closing && c->busy == 0)
        drop_client(s, c->control);
}

void on_accept(NetServer *s)
{
    sockaddr_in peer;
    int len = sizeof peer;
    SOCKET a = accept(s->listener, (sockaddr *)&peer, &len);
    if (a == INVALID_SOCKET)
        return;
    auto client = std::make_unique<Client>();
    Client *c = client.get();
    c->server = s;
    c->control = a;
    s->clients[a] = std::move(client);
    // Replies go out at once: with Nagle's rule a reply that follows another
    // (226 after 150) waits for the client's delayed acknowledgement.
    BOOL on = TRUE;
    setsockopt(a, IPPROTO_TCP, TCP_NODELAY, (const char *)&on, sizeof on);
    Sink sink{c, c_send, c_open_data, c_data_send, c_close_data, c_close_control, c_log, c_string};
    WSAAsyncSelect(a, s->hwnd, kMsgControl, FD_READ | FD_CLOSE);
    clients_changed(s);
    connection_start(c->conn, sink, s->settings, ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port));
    settle(s, c);
}

void on_control(NetServer *s, SOCKET sock, unsigned event)
{
    auto it = s->clients.find(sock);
    if (it == s->clients.end())
        return;
    Client *c = it->second.get();
    char buf[kReadBlock];
    int n = recv(sock, buf, sizeof buf, 0);
    if (n > 0 && s->hooks.trace) {
        char shown[kReadBlock];
        std::copy(buf, buf + n, shown);
        mask_pass(c->mask, shown, static_cast<size_t>(n));
        s->hooks.trace(s->hooks.ctx, false, shown, static_cast<size_t>(n));
    }
    if (n > 0)
        connection_feed(c->conn, buf, static_cast<size_t>(n));
    if (event == FD_CLOSE || n == 0 || (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK))
        c->closing = true;
    settle(s, c);
}

void on_data(NetServer *s, SOCKET sock, unsigned event, int error)
{
    auto it = s->byData.find(sock);
    if (it == s->byData.end())
        return;
    Client *c = it->second;
    if (event == FD_WRITE) {
        c->writable = true;
        return;
    }
    if (event == FD_CONNECT) {
        c->connected = true;
        c->connectError = error;
        return;
    }
    char buf[kReadBlock];
    for (;;) {
        int n = recv(sock, buf, sizeof buf, 0);
        if (n > 0) {
            connection_data(c->conn, buf, static_cast<size_t>(n));
            progress(c, static_cast<size_t>(n));
            if (event == FD_CLOSE)
                continue; // drain what came before the close
            break;
        }
        if (n == 0 || event == FD_CLOSE || WSAGetLastError() != WSAEWOULDBLOCK)
            connection_data_end(c->conn);
        break;
    }
    settle(s, c);
}

LRESULT CALLBACK net_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    auto it = servers().find(hwnd);
    if (it != servers().end()) {
        NetServer *s = it->second;
        unsigned event = WSAGETSELECTEVENT(lp);
        switch (msg) {
        case kMsgAccept:
            on_accept(s);
            return 0;
        case kMsgControl:
            on_control(s, static_cast<SOCKET>(wp), event);
            return 0;
        case kMsgData:
            on_data(s, static_cast<SOCKET>(wp), event, WSAGETSELECTERROR(lp));
            return 0;
        default:
            break;
        }
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

bool fail(int *error, SOCKET s)
{
    if (error)
        *error = WSAGetLastError();
    if (s != INVALID_SOCKET)
        closesocket(s);
    return false;
}

NetServer *failed(int *error, int *step, int which, SOCKET s)
{
    fail(error, s);
    if (step)
        *step = which;
    WSACleanup();
    return nullptr;
}

} // namespace

NetServer *net_start(const Settings &settings, uint16_t port, HINSTANCE strings, NetLog log, void *logCtx,
                     int *error, int *step)
{
    WSADATA wsa;
    if (int rc = WSAStartup(MAKEWORD(1, 1), &wsa)) {
        if (error)
            *error = rc;
        if (step)
            *step = kStepStartup;
        return nullptr;
    }
    WNDCLASS wc = {};
    wc.lpfnWndProc = net_proc;
    wc.lpszClassName = kClass;
    RegisterClass(&wc); // a second server finds it registered
    SOCKET l = socket(AF_INET, SOCK_STREAM, 0);
    if (l == INVALID_SOCKET)
        return failed(error, step, kStepSocket, l);
    BOOL on = TRUE;
    if (setsockopt(l, SOL_SOCKET, SO_REUSEADDR, (const char *)&on, sizeof on) == SOCKET_ERROR)
        return failed(error, step, kStepOption, l);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    if (bind(l, (sockaddr *)&a, sizeof a) == SOCKET_ERROR)
        return failed(error, step, kStepBind, l);
    if (listen(l, kBacklog) == SOCKET_ERROR)
        return failed(error, step, kStepListen, l);
    int len = sizeof a;
    getsockname(l, (sockaddr *)&a, &len);
    auto *s = new NetServer;
    s->hwnd = CreateWindow(kClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    s->listener = l;
    s->port = ntohs(a.sin_port);
    s->settings = settings;
    s->strings = strings;
    s->log = log;
    s->logCtx = logCtx;
    servers()[s->hwnd] = s;
    WSAAsyncSelect(l, s->hwnd, kMsgAccept, FD_ACCEPT);
    return s;
}

uint16_t net_port(const NetServer *server) { return server ? server->port : 0; }
int net_connection_count(const NetServer *server) { return server ? static_cast<int>(server->clients.size()) : 0; }

void net_stop(NetServer *server)
{
    if (!server)
        return;
    while (!server->clients.empty())
        drop_client(server, server->clients.begin()->first);
    closesocket(server->listener);
    servers().erase(server->hwnd);
    DestroyWindow(server->hwnd);
    delete server;
    WSACleanup();
}

void net_set_hooks(NetServer *server, const NetHooks &hooks)
{
    if (server)
        server->hooks = hooks;
}

void net_set_settings(NetServer *server, const Settings &settings)
{
    // Connections keep a pointer to the server's record: change it in place.
    if (server)
        server->settings = settings;
}

std::vector<NetClientInfo> net_clients(const NetServer *server)
{
    std::vector<NetClientInfo> out;
    if (!server)
        return out;
    for (const auto &[sock, c] : server->clients)
        out.push_back({static_cast<uintptr_t>(sock), c->conn.controlAddress, c->conn.peerPort});
    return out;
}

bool net_busy(const NetServer *server)
{
    if (!server)
        return false;
    for (const auto &[sock, c] : server->clients)
        if (c->busy > 0)
            return true;
    return false;
}

void net_cancel_transfers(NetServer *server)
{
    if (!server)
        return;
    for (auto &[sock, c] : server->clients) {
        if (c->busy > 0) {
            c->closing = true;
            c_close_data(c.get());
        }
    }
}

bool net_disconnect(NetServer *server, uintptr_t socket)
{
    if (!server)
        return false;
    auto it = server->clients.find(static_cast<SOCKET>(socket));
    if (it == server->clients.end())
        return false;
    Client *c = it->second.get();
    c->closing = true;
    // A client whose send waits is dropped when that send returns.
    if (c->busy == 0)
        drop_client(server, c->control);
    else
        c_close_data(c);
    return true;
}

} // namespace ferrix
