// The endpoint: answers other processes' requests about this process's
// windows. Served from the message loop (LayerWatchFd) and from inside every
// wait for an answer, so two processes sending to each other never deadlock.
#include "remote.h"
#include "remote_endpoint.h"
#include "userstate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace remote {

namespace {

const int REPLY_TIMEOUT_MS = 5000;

void on_listen(int fd, unsigned events, void *context) { accept_waiting(); }

void on_served(int fd, unsigned events, void *context) { serve_connection((uint64_t)(uintptr_t)context); }

void remove_socket_at_exit()
{
    Endpoint &e = endpoint();
    if (e.started && e.owner == getpid())
        unlink(e.path.c_str());
}

void close_served(uint64_t id)
{
    Endpoint &e = endpoint();
    auto it = e.served.find(id);
    if (it == e.served.end())
        return;
    LayerUnwatchFd(it->second.fd);
    close(it->second.fd);
    e.served.erase(it);
}

bool is_local_window(uint64_t value)
{
    HWND hwnd = (HWND)(uintptr_t)value;
    return value != 0 && LayerWindowProcess(hwnd) == getpid() && IsWindow(hwnd);
}

std::string class_of(HWND hwnd)
{
    char buf[MAX_CLASS + 1] = {0};
    GetClassName(hwnd, buf, sizeof buf);
    return buf;
}

std::string text_of(HWND hwnd, uint32_t limit)
{
    std::string buf(size_t(limit) + 1, '\0');
    int n = GetWindowText(hwnd, buf.data(), int(buf.size()));
    buf.resize(n > 0 ? size_t(n) : 0);
    return buf;
}

WindowEntry entry_of(HWND hwnd)
{
    WindowEntry e;
    e.hwnd = (uintptr_t)hwnd;
    e.owner = (uintptr_t)GetWindow(hwnd, GW_OWNER);
    e.instance = (uintptr_t)LayerTaskInstance((HTASK)(uintptr_t)getpid());
    e.task = uint64_t(getpid());
    e.class_name = class_of(hwnd);
    e.title = text_of(hwnd, MAX_TITLE);
    return e;
}

struct ControlSearch {
    int id;
    HWND found;
};

BOOL find_descendant(HWND hwnd, LPARAM lParam)
{
    ControlSearch *s = (ControlSearch *)lParam;
    if (WORD(GetDlgCtrlID(hwnd)) == WORD(s->id)) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The window itself, or its child (any depth) with this control id.
HWND target_of(const Request &q)
{
    HWND hwnd = (HWND)(uintptr_t)q.hwnd;
    if (q.id == NO_CONTROL)
        return hwnd;
    if (HWND child = GetDlgItem(hwnd, q.id))
        return child;
    ControlSearch s = {q.id, nullptr};
    EnumChildWindows(hwnd, find_descendant, (LPARAM)&s);
    return s.found;
}

void answer_message(const Request &q, Reply *p)
{
    HWND hwnd = (HWND)(uintptr_t)q.hwnd;
    if (!message_may_cross(class_of(hwnd).c_str(), q.msg)) {
        p->status = STATUS_REFUSED;
        return;
    }
    if (q.kind == KIND_POST) {
        user().next_post_from_other_process = true;
        p->result = (uint64_t)PostMessage(hwnd, q.msg, (WPARAM)q.wparam, (LPARAM)q.lparam);
        user().next_post_from_other_process = false;
        p->status = p->result ? STATUS_OK : STATUS_FAILED;
    } else {
        user().next_send_inter_task = true;
        p->result = (uint64_t)SendMessage(hwnd, q.msg, (WPARAM)q.wparam, (LPARAM)q.lparam);
        user().next_send_inter_task = false; // not delivered: it must not mark the next one
    }
}

// As a mouse click would: down and up at the centre, posted, so the control
// runs its own logic (capture, BN_CLICKED on the way up).
void answer_click(HWND control, Reply *p)
{
    RECT rc = {0, 0, 0, 0};
    GetClientRect(control, &rc);
    LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    BOOL ok = PostMessage(control, WM_LBUTTONDOWN, MK_LBUTTON, at) && PostMessage(control, WM_LBUTTONUP, 0, at);
    p->status = ok ? STATUS_OK : STATUS_FAILED;
}

void answer(const Request &q, Reply *p)
{
    p->seq = q.seq;
    if (q.kind == KIND_LIST) {
        for (HWND hwnd : user_local_top_windows())
            if (p->windows.size() < MAX_WINDOWS)
                p->windows.push_back(entry_of(hwnd));
        return;
    }
    if (q.kind == KIND_FOCUS) {
        p->result = (uintptr_t)GetFocus();
        return;
    }
    // A window of another process is not ours to relay to.
    if (!is_local_window(q.hwnd)) {
        p->status = STATUS_NO_WINDOW;
        return;
    }
    HWND target = target_of(q);
    if (!target) {
        p->status = STATUS_NO_WINDOW;
        return;
    }
    switch (q.kind) {
    case KIND_SEND:
    case KIND_POST:
        answer_message(q, p);
        break;
    case KIND_GETTEXT:
        p->text = text_of(target, MAX_TEXT);
        p->result = p->text.size();
        break;
    case KIND_SETTEXT:
        p->result = (uint64_t)SetWindowText(target, q.text.c_str());
        p->status = p->result ? STATUS_OK : STATUS_FAILED;
        break;
    case KIND_CLICK:
        answer_click(target, p);
        break;
    case KIND_SHOT:
        p->status = LayerSaveWindowPng(target, q.text.c_str()) ? STATUS_OK : STATUS_FAILED;
        break;
    case KIND_INFO:
        p->windows.push_back(entry_of(target));
        break;
    default:
        p->status = STATUS_FAILED;
        break;
    }
}

} // namespace

Endpoint &endpoint()
{
    static Endpoint e;
    return e;
}

void accept_waiting()
{
    Endpoint &e = endpoint();
    for (;;) {
        int fd = accept4(e.listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (!peer_is_this_user(fd)) {
            close(fd);
            continue;
        }
        uint64_t id = e.next_served++;
        e.served[id].fd = fd;
        if (!LayerWatchFd(fd, LAYER_FD_READ, on_served, (void *)(uintptr_t)id)) {
            close(fd);
            e.served.erase(id);
        }
    }
}

void serve_connection(uint64_t id)
{
    Endpoint &e = endpoint();
    auto it = e.served.find(id);
    if (it == e.served.end())
        return;
    bool open = read_some(it->second.fd, &it->second.in);
    for (;;) {
        it = e.served.find(id);
        if (it == e.served.end())
            return; // closed while a request was being answered
        std::string body;
        Take t = take_frame(&it->second.in, &body);
        if (t == TAKE_MORE)
            break;
        Request q;
        if (t == TAKE_BAD || !decode_request(body, &q)) {
            close_served(id); // never trusted: the rest of the stream is dropped too
            return;
        }
        Reply p;
        answer(q, &p);
        it = e.served.find(id);
        if (it == e.served.end())
            return;
        auto deadline = Clock::now() + std::chrono::milliseconds(REPLY_TIMEOUT_MS);
        if (!write_all(it->second.fd, encode(p), deadline)) {
            close_served(id);
            return;
        }
    }
    if (!open)
        close_served(id);
}

} // namespace remote

void remote_start()
{
    remote::Endpoint &e = remote::endpoint();
    if (e.started || e.listen_fd == -2)
        return; // once, even when it failed: the reason is told once
    e.started = true;
    std::string error;
    int fd = remote::listen_socket(&e.path, &error);
    if (fd < 0) {
        fprintf(stderr, "plovan: windows of this process stay unseen by others: %s\n", error.c_str());
        e.started = false;
        e.listen_fd = -2; // do not try again
        return;
    }
    if (!LayerWatchFd(fd, LAYER_FD_READ, remote::on_listen, nullptr)) {
        unlink(e.path.c_str());
        close(fd);
        e.started = false;
        e.listen_fd = -2;
        return;
    }
    e.listen_fd = fd;
    e.owner = getpid();
    atexit(remote::remove_socket_at_exit);
}
