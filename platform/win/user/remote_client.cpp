// Asking other processes: one connection per peer process, kept open so that
// posted messages arrive in the order they were posted. While an answer is
// awaited, requests that reach this process are answered (as Windows handles
// sent messages while a SendMessage waits), and answers to other pending
// requests are kept for their callers.
#include "remote.h"
#include "remote_endpoint.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace remote {

namespace {

struct Link {
    uint64_t number = 0; // tells a reopened link from the one a request went out on
    int fd = -1;
    std::string in;
    std::set<uint32_t> pending;
    std::map<uint32_t, Reply> arrived;
};

// The client side's state: one record for the process.
struct Client {
    std::map<pid_t, Link> links;
    uint64_t next_link = 1;
    uint32_t next_seq = 1;
};

Client &client()
{
    static Client c;
    return c;
}

void drop_link(pid_t pid)
{
    Client &c = client();
    auto it = c.links.find(pid);
    if (it == c.links.end())
        return;
    close(it->second.fd);
    c.links.erase(it);
}

Link *open_link(pid_t pid)
{
    Client &c = client();
    auto it = c.links.find(pid);
    if (it != c.links.end())
        return &it->second;
    int fd = connect_socket(pid);
    if (fd < 0)
        return nullptr;
    Link &l = c.links[pid];
    l.number = c.next_link++;
    l.fd = fd;
    return &l;
}

// Reads what a link has; answers for pending requests are kept.
void read_link(pid_t pid)
{
    Client &c = client();
    auto it = c.links.find(pid);
    if (it == c.links.end())
        return;
    Link &l = it->second;
    bool open = read_some(l.fd, &l.in);
    for (;;) {
        std::string body;
        Take t = take_frame(&l.in, &body);
        if (t == TAKE_MORE)
            break;
        Reply p;
        if (t == TAKE_BAD || !decode_reply(body, &p)) {
            drop_link(pid);
            return;
        }
        if (l.pending.count(p.seq))
            l.arrived[p.seq] = std::move(p);
        // else: the answer to a request that timed out; nobody waits for it.
    }
    if (!open)
        drop_link(pid);
}

// One round of waiting: links with pending requests, and this process's
// endpoint.
void wait_once(Clock::time_point deadline)
{
    Client &c = client();
    Endpoint &e = endpoint();
    std::vector<pollfd> fds;
    std::vector<pid_t> link_of;
    std::vector<uint64_t> served_of;
    for (auto &[pid, l] : c.links) {
        if (!l.pending.empty()) {
            fds.push_back({l.fd, POLLIN, 0});
            link_of.push_back(pid);
        }
    }
    size_t first_served = fds.size();
    for (auto &[id, s] : e.served) {
        fds.push_back({s.fd, POLLIN, 0});
        served_of.push_back(id);
    }
    size_t listen_at = fds.size();
    if (e.listen_fd >= 0)
        fds.push_back({e.listen_fd, POLLIN, 0});

    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return;
    int n = poll(fds.data(), fds.size(), int(std::min<long long>(left, INT_MAX)));
    if (n <= 0)
        return;
    for (size_t i = 0; i < first_served; i++)
        if (fds[i].revents)
            read_link(link_of[i]);
    for (size_t i = first_served; i < listen_at; i++)
        if (fds[i].revents)
            serve_connection(served_of[i - first_served]);
    if (listen_at < fds.size() && fds[listen_at].revents)
        accept_waiting();
}

struct Sent {
    pid_t pid = 0;
    uint64_t link = 0;
    uint32_t seq = 0;
    bool ok = false;
};

// Sends on the peer's link; a link that the peer closed meanwhile is opened
// again once (a failed write delivered nothing).
Sent send_request(pid_t pid, Request request, Clock::time_point deadline)
{
    Sent s;
    s.pid = pid;
    for (int attempt = 0; attempt < 2; attempt++) {
        Link *l = open_link(pid);
        if (!l)
            return s;
        request.seq = client().next_seq++;
        if (write_all(l->fd, encode(request), deadline)) {
            l->pending.insert(request.seq);
            s.link = l->number;
            s.seq = request.seq;
            s.ok = true;
            return s;
        }
        drop_link(pid);
    }
    return s;
}

bool await_reply(const Sent &s, Reply *reply, Clock::time_point deadline)
{
    if (!s.ok)
        return false;
    Client &c = client();
    for (;;) {
        auto it = c.links.find(s.pid);
        if (it == c.links.end() || it->second.number != s.link)
            return false; // the peer went away
        Link &l = it->second;
        auto got = l.arrived.find(s.seq);
        if (got != l.arrived.end()) {
            *reply = std::move(got->second);
            l.arrived.erase(got);
            l.pending.erase(s.seq);
            return true;
        }
        if (Clock::now() >= deadline) {
            l.pending.erase(s.seq);
            return false;
        }
        wait_once(deadline);
    }
}

pid_t owner_of(HWND hwnd)
{
    int pid = LayerWindowProcess(hwnd);
    return pid > 0 && pid != getpid() ? pid_t(pid) : 0;
}

RemoteWindow window_of(const WindowEntry &e, pid_t pid)
{
    RemoteWindow w;
    memset(&w, 0, sizeof w);
    w.hwnd = (HWND)(uintptr_t)e.hwnd;
    w.owner = (HWND)(uintptr_t)e.owner;
    w.instance = LayerTaskInstance((HTASK)(uintptr_t)pid);
    w.task = (HTASK)(uintptr_t)pid;
    strncpy(w.class_name, e.class_name.c_str(), sizeof w.class_name - 1);
    strncpy(w.title, e.title.c_str(), sizeof w.title - 1);
    return w;
}

// An answer may only speak of the answering process's own windows.
bool belongs_to(const WindowEntry &e, pid_t pid)
{
    return LayerWindowProcess((HWND)(uintptr_t)e.hwnd) == pid &&
           (e.owner == 0 || LayerWindowProcess((HWND)(uintptr_t)e.owner) == pid);
}

} // namespace

bool call(pid_t pid, Request request, Reply *reply, int timeout_ms)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    Sent s = send_request(pid, std::move(request), deadline);
    return await_reply(s, reply, deadline);
}

void call_all(const std::vector<pid_t> &pids, const Request &request, std::vector<Reply> *replies,
              std::vector<bool> *ok, int timeout_ms)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<Sent> sent;
    for (pid_t pid : pids)
        sent.push_back(send_request(pid, request, deadline));
    replies->assign(pids.size(), Reply());
    ok->assign(pids.size(), false);
    for (size_t i = 0; i < sent.size(); i++)
        (*ok)[i] = await_reply(sent[i], &(*replies)[i], deadline);
}

} // namespace remote

using namespace remote;

LRESULT remote_send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, BOOL post, BOOL *delivered)
{
    BOOL dummy;
    if (!delivered)
        delivered = &dummy;
    *delivered = FALSE;
    pid_t pid = owner_of(hwnd);
    if (!pid)
        return 0;
    Request q;
    q.hwnd = (uintptr_t)hwnd;
    Reply p;
    if (msg == WM_SETTEXT && !post) {
        const char *text = (const char *)lParam;
        q.kind = KIND_SETTEXT;
        q.text = text ? text : "";
        if (q.text.size() > MAX_TEXT)
            return 0; // too long to carry: refused rather than cut short
        if (!call(pid, q, &p) || p.status != STATUS_OK)
            return 0;
        *delivered = TRUE;
        return TRUE;
    }
    if (msg == WM_GETTEXT && !post) {
        q.kind = KIND_GETTEXT;
        char *buf = (char *)lParam;
        if (!call(pid, q, &p) || p.status != STATUS_OK)
            return 0;
        *delivered = TRUE;
        if (!buf || wParam == 0)
            return 0;
        size_t n = std::min(p.text.size(), size_t(wParam) - 1);
        memcpy(buf, p.text.data(), n);
        buf[n] = 0;
        return LRESULT(n);
    }
    if (!message_may_cross(nullptr, msg))
        return 0;
    q.kind = post ? KIND_POST : KIND_SEND;
    q.msg = msg;
    q.wparam = wParam;
    q.lparam = (uint64_t)lParam;
    if (!call(pid, q, &p) || p.status != STATUS_OK)
        return 0;
    *delivered = TRUE;
    return post ? TRUE : LRESULT(p.result);
}

std::vector<RemoteWindow> remote_windows()
{
    std::vector<pid_t> pids = endpoint_processes();
    Request q;
    q.kind = KIND_LIST;
    std::vector<Reply> replies;
    std::vector<bool> ok;
    call_all(pids, q, &replies, &ok);
    std::vector<RemoteWindow> out;
    for (size_t i = 0; i < pids.size(); i++) {
        if (!ok[i])
            continue;
        for (const WindowEntry &e : replies[i].windows)
            if (belongs_to(e, pids[i]))
                out.push_back(window_of(e, pids[i]));
    }
    return out;
}

BOOL remote_window_info(HWND hwnd, RemoteWindow *out)
{
    pid_t pid = owner_of(hwnd);
    if (!pid)
        return FALSE;
    Request q;
    q.kind = KIND_INFO;
    q.hwnd = (uintptr_t)hwnd;
    Reply p;
    if (!call(pid, q, &p) || p.status != STATUS_OK || p.windows.size() != 1 || p.windows[0].hwnd != q.hwnd ||
        !belongs_to(p.windows[0], pid))
        return FALSE;
    if (out)
        *out = window_of(p.windows[0], pid);
    return TRUE;
}

BOOL remote_is_window(HWND hwnd) { return remote_window_info(hwnd, nullptr); }

BOOL remote_save_png(HWND hwnd, LPCSTR path)
{
    pid_t pid = owner_of(hwnd);
    if (!pid || !path || !*path)
        return FALSE;
    Request q;
    q.kind = KIND_SHOT;
    q.hwnd = (uintptr_t)hwnd;
    q.text = path;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return FALSE;
        q.text = std::string(cwd) + "/" + path;
    }
    Reply p;
    return call(pid, q, &p) && p.status == STATUS_OK;
}
