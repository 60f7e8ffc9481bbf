// Listeners that live inside the test process.
#include "peers.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>


namespace peers {

namespace {

constexpr size_t kMaxDatagram = 65536;
// Linux queues backlog + 1 connections; these many fill the queue of a
// listener with backlog 0, after which further SYNs are dropped.
constexpr int kQueueFillers = 2;

int bound_socket(int type, int &port) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

UdpListener::UdpListener() {
    fd_ = bound_socket(SOCK_DGRAM, port_);
    if (fd_ < 0) return;
    if (pipe2(stopPipe_, O_CLOEXEC) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    thread_ = std::thread([this] { run(); });
}

UdpListener::~UdpListener() {
    if (thread_.joinable()) {
        char byte = 0;
        (void)!write(stopPipe_[1], &byte, 1);
        thread_.join();
    }
    for (int fd : {fd_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0) ::close(fd);
}

void UdpListener::run() {
    std::vector<uint8_t> buffer(kMaxDatagram);
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
            if (n >= 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.emplace_back(buffer.begin(), buffer.begin() + n);
            }
        }
    }
}

std::vector<std::vector<uint8_t>> UdpListener::datagrams() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

bool UdpListener::wait_for(size_t count, std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (received_.size() >= count) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

SilentListener::SilentListener() {
    fd_ = bound_socket(SOCK_STREAM, port_);
    if (fd_ < 0) return;
    if (listen(fd_, 0) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port_));
    for (int i = 0; i < kQueueFillers; ++i) {
        int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (c < 0) break;
        connect(c, reinterpret_cast<sockaddr *>(&addr), sizeof addr);   // in progress is enough
        fillers_.push_back(c);
    }
    // Let the fillers' handshakes complete so the queue is full before use.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

SilentListener::~SilentListener() {
    for (int c : fillers_) ::close(c);
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace peers
