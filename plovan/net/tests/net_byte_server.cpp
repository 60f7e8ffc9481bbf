// POSIX sockets here only: the test's other files see the Windows names.
#include "net_byte_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include <poll.h>

namespace nettest {

namespace {
enum { kNothing, kLine, kAnything };

// A socket listening on a free port of 127.0.0.1, or -1.
int listenOnLoopback(int backlog, int *port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}
}  // namespace

struct ByteServer::State {
    int listener = -1;
    std::vector<std::string> pieces;
    std::string request;
    std::mutex mutex;
    std::thread thread;
};

ByteServer::ByteServer(std::string answer, bool waitForRequest) : state_(new State)
{
    state_->pieces.push_back(std::move(answer));
    serve(waitForRequest ? kLine : kNothing);
}

ByteServer::ByteServer(std::vector<std::string> pieces) : state_(new State)
{
    state_->pieces = std::move(pieces);
    serve(kAnything);
}

void ByteServer::serve(int wait)
{
    state_->listener = listenOnLoopback(1, &port_);
    if (state_->listener < 0)
        return;
    State *s = state_;
    s->thread = std::thread([s, wait] {
        int c = accept(s->listener, nullptr, nullptr);
        if (c < 0)
            return;
        std::string got;
        char buffer[256];
        while ((wait == kLine && got.find('\n') == std::string::npos) || (wait == kAnything && got.empty())) {
            ssize_t n = read(c, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, size_t(n));
        }
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            s->request = got;
        }
        for (size_t i = 0; i < s->pieces.size(); i++) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::string &piece = s->pieces[i];
            size_t at = 0;
            while (at < piece.size()) {
                ssize_t n = write(c, piece.data() + at, piece.size() - at);
                if (n <= 0)
                    break;
                at += size_t(n);
            }
        }
        // A close with the client's bytes unread would reset the line and
        // throw away what the client has not read yet: the server ends its
        // side, takes what still comes for a while, then closes.
        shutdown(c, SHUT_WR);
        for (int waited = 0; waited < 2000; waited += 10) {
            pollfd p = {c, POLLIN, 0};
            if (poll(&p, 1, 10) > 0 && read(c, buffer, sizeof buffer) <= 0)
                break;
        }
        close(c);
    });
}

ByteServer::~ByteServer()
{
    shutdown(state_->listener, SHUT_RDWR);
    close(state_->listener);
    if (state_->thread.joinable())
        state_->thread.join();
    delete state_;
}

std::string ByteServer::request()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->request;
}

QuietServer::QuietServer() { listener_ = listenOnLoopback(4, &port_); }

QuietServer::~QuietServer()
{
    if (listener_ >= 0)
        close(listener_);
}

}  // namespace nettest
