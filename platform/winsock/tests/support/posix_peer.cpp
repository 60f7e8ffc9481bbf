#include "posix_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

int posix_listener(uint16_t *port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, (sockaddr *)&a, sizeof a) < 0 || listen(fd, 4) < 0 ||
        getsockname(fd, (sockaddr *)&a, &len) < 0)
        return -1;
    *port = ntohs(a.sin_port);
    return fd;
}

void posix_write_bytes(int listener, size_t total)
{
    int c = accept(listener, nullptr, nullptr);
    std::vector<char> block(64 * 1024, 'x');
    while (c >= 0 && total > 0) {
        ssize_t n = send(c, block.data(), total < block.size() ? total : block.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        total -= size_t(n);
    }
    if (c >= 0)
        close(c);
}

size_t posix_read_all(int listener)
{
    int c = accept(listener, nullptr, nullptr);
    std::vector<char> block(64 * 1024);
    size_t got = 0;
    for (ssize_t n; c >= 0 && (n = recv(c, block.data(), block.size(), 0)) > 0;)
        got += size_t(n);
    if (c >= 0)
        close(c);
    return got;
}

size_t posix_connect_and_read(uint16_t port, size_t buffer)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, (sockaddr *)&a, sizeof a) < 0)
        return 0;
    std::vector<char> block(buffer);
    size_t got = 0;
    for (ssize_t n; (n = recv(fd, block.data(), block.size(), 0)) > 0;)
        got += size_t(n);
    close(fd);
    return got;
}

void posix_connect_and_send(uint16_t port, size_t total, size_t buffer)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, (sockaddr *)&a, sizeof a) < 0)
        return;
    std::vector<char> block(buffer, 'y');
    for (size_t sent = 0; sent < total;) {
        ssize_t n = send(fd, block.data(), block.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    close(fd);
}

void posix_close(int fd) { close(fd); }
