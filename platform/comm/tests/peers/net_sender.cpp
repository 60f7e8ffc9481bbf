// The far end of the network-port tests: sends files with ZMODEM through a
// network port on the socket it finds as standard input. A process of its
// own, started by exec, so the sender shares no threads or locks with the
// test that runs the receiver.
//   comm_net_sender telnet|raw FILE...
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <string>

#include "qrx500.h"

namespace {

int CALLBACK socket_netio(int type, UINT socket, LPSTR buffer, int count, int seconds)
{
    int fd = (int)socket;
    if (type == NETIO_RECEIVE) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, seconds * 1000) <= 0)
            return 0;
        return (int)recv(fd, buffer, count, 0);
    }
    if (type == NETIO_SEND)
        return (int)send(fd, buffer, count, MSG_NOSIGNAL);
    int n = 0;
    ioctl(fd, FIONREAD, &n);
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    int mode = strcmp(argv[1], "telnet") == 0 ? XFER_NET_TELNET : XFER_NET_RAW;
    std::string files;
    for (int i = 2; i < argc; i++)
        files += std::string(i > 2 ? " " : "") + argv[i];
    PORT *port = XFEROPEN(nullptr, 0, mode, socket_netio);
    if (!port)
        return 3;
    int rc = _ZMODEMSENDWITHOPTIONS(port, files.c_str(), nullptr, nullptr, 0);
    _XFERCLOSE(port);
    return rc >= 0 ? 0 : 1;
}
