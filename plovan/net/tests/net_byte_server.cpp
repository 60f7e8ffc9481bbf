// POSIX sockets here only: the test's other files see the Windows names.
#include "net_byte_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace nettest {

struct ByteServer::State {
    int listener = -1;
    std::string answer;
    std::string request;
    std::mutex mutex;
    std::thread thread;
};

ByteServer::ByteServer(std::string answer, bool waitForRequest) : state_(new State)
{
    state_->answer = std::move(answer);
    state_->listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (bind(state_->listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(state_->listener, 1) != 0 ||
        getsockname(state_->listener, reinterpret_cast<sockaddr *>(&a), &length) != 0)
        return;
    port_ = ntohs(a.sin_port);
    State *s = state_;
    s->thread = std::thread([s, waitForRequest] {
        int c = accept(s->listener, nullptr, nullptr);
        if (c < 0)
            return;
        std::string got;
        char buffer[256];
        while (waitForRequest && got.find('\n') == std::string::npos) {
            ssize_t n = read(c, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, size_t(n));
        }
        size_t at = 0;
        while (at < s->answer.size()) {
            ssize_t n = write(c, s->answer.data() + at, s->answer.size() - at);
            if (n <= 0)
                break;
            at += size_t(n);
        }
        close(c);
        std::lock_guard<std::mutex> lock(s->mutex);
        s->request = got;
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

}  // namespace nettest
