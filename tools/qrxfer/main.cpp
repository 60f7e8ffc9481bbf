// qrxfer: send or receive files with the communications library's
// protocols, over standard input and output, a serial device or TCP.
//
//   qrxfer send|receive --protocol NAME [--stdio | --device PATH [--baud N] |
//          --tcp HOST:PORT [--telnet]] [--dir DIR] [FILE...]
//
// Progress goes to standard error. The exit status is 0 only when the
// protocol call succeeded (every file arrived whole), 1 on a transfer
// failure, 2 on a usage error. Received files are stored under DIR (default:
// the current directory) under their last name component; an existing file
// is never overwritten (a numbered name is chosen).
#include <errno.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qrx500.h"

// The protocol calls are bound weakly: a protocol whose engine is not in
// this build of the library is reported instead of failing to load.
extern "C" {
int _XMODEMSENDWITHOPTIONS(PORT *, LPCSTR, XFER_MESSAGE_FUNCTION, XFER_IDLE_FUNCTION, ...)
    __attribute__((weak));
int _XMODEMRECEIVEWITHOPTIONS(PORT *, LPCSTR, XFER_MESSAGE_FUNCTION, XFER_IDLE_FUNCTION, ...)
    __attribute__((weak));
int _KERMITSENDWITHOPTIONS(PORT *, LPCSTR, XFER_MESSAGE_FUNCTION, XFER_IDLE_FUNCTION, ...)
    __attribute__((weak));
int _KERMITRECEIVEWITHOPTIONS(PORT *, XFER_MESSAGE_FUNCTION, XFER_IDLE_FUNCTION, ...)
    __attribute__((weak));
int _ZMODEMSENDWITHOPTIONS(PORT *, LPCSTR, XFER_MESSAGE_FUNCTION, XFER_IDLE_FUNCTION, ...)
    __attribute__((weak));
int _ZMODEMRECEIVEWITHOPTIONS(PORT *, XFER_MESSAGE_FUNCTION, XFER_IDLE_FUNCTION, ...)
    __attribute__((weak));
int _COMPUSERVEBPLUSWITHOPTIONS(PORT *, XFER_MESSAGE_FUNCTION, XFER_IDLE_FUNCTION, ...)
    __attribute__((weak));
}

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Args {
    bool send = false;
    std::string protocol;
    enum { Stdio, Device, Tcp } link = Stdio;
    std::string device;
    long baud = 115200;
    std::string tcp;
    bool telnet = false;
    std::string dir;
    std::vector<std::string> files;
};

// What the callbacks share with main (they carry no context of their own).
struct Progress {
    volatile sig_atomic_t cancel = 0;
    DWORD last_report = 0;
    int socket = -1;
};
Progress g_progress;

void usage()
{
    fprintf(stderr,
            "usage: qrxfer send|receive --protocol xmodem|xmodem-crc|xmodem-1k|xmodem-g|ymodem|"
            "ymodem-g|zmodem|kermit|bplus\n"
            "              [--stdio | --device PATH [--baud N] | --tcp HOST:PORT [--telnet]]\n"
            "              [--dir DIR] [FILE...]\n");
}

bool parse(int argc, char **argv, Args *a)
{
    if (argc < 2)
        return false;
    std::string verb = argv[1];
    if (verb != "send" && verb != "receive")
        return false;
    a->send = verb == "send";
    for (int i = 2; i < argc; ++i) {
        std::string s = argv[i];
        auto value = [&](std::string *out) {
            if (i + 1 >= argc)
                return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (s == "--protocol") {
            if (!value(&a->protocol))
                return false;
        } else if (s == "--stdio") {
            a->link = Args::Stdio;
        } else if (s == "--device") {
            if (!value(&a->device))
                return false;
            a->link = Args::Device;
        } else if (s == "--baud") {
            if (!value(&v))
                return false;
            char *end;
            a->baud = strtol(v.c_str(), &end, 10);
            if (*end || a->baud <= 0)
                return false;
        } else if (s == "--tcp") {
            if (!value(&a->tcp))
                return false;
            a->link = Args::Tcp;
        } else if (s == "--telnet") {
            a->telnet = true;
        } else if (s == "--dir") {
            if (!value(&a->dir))
                return false;
        } else if (s.rfind("--", 0) == 0) {
            return false;
        } else {
            a->files.push_back(s);
        }
    }
    return !a->protocol.empty();
}

void CALLBACK on_message(LPCSTR text)
{
    fprintf(stderr, "qrxfer: %s\n", text);
}

void CALLBACK on_idle(XFER *x)
{
    if (g_progress.cancel) {
        x->status = QRX_XFER_ABORTED;
        return;
    }
    DWORD now = ELAPSEDTIME();
    if (now - g_progress.last_report < 1000)
        return;
    g_progress.last_report = now;
    if (x->file_size > 0)
        fprintf(stderr, "qrxfer: %s %ld of %ld bytes\n", x->file_name, x->byte_count, x->file_size);
    else if (x->file_name[0])
        fprintf(stderr, "qrxfer: %s %ld bytes\n", x->file_name, x->byte_count);
}

void on_signal(int)
{
    g_progress.cancel = 1;
}

int CALLBACK tcp_netio(int type, UINT socket, LPSTR buffer, int count, int seconds)
{
    int fd = (int)socket;
    if (type == NETIO_RECEIVE) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, seconds * 1000) <= 0)
            return 0;
        ssize_t n = recv(fd, buffer, count, 0);
        return n < 0 ? -1 : (int)n;
    }
    if (type == NETIO_SEND) {
        int done = 0;
        while (done < count) {
            ssize_t n = send(fd, buffer + done, count - done, MSG_NOSIGNAL);
            if (n <= 0)
                return done;
            done += (int)n;
        }
        return done;
    }
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

int connect_tcp(const std::string &spec)
{
    size_t colon = spec.rfind(':');
    if (colon == std::string::npos)
        return -1;
    std::string host = spec.substr(0, colon), port = spec.substr(colon + 1);
    struct addrinfo hints{}, *res = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0)
        return -1;
    int fd = -1;
    for (struct addrinfo *ai = res; ai && fd < 0; ai = ai->ai_next) {
        fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd >= 0 && connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(res);
    return fd;
}

std::string join(const std::vector<std::string> &files)
{
    std::string list;
    for (const std::string &f : files) {
        if (f.find_first_of(",;") != std::string::npos)
            return std::string();  // a name the list cannot carry
        if (!list.empty())
            list += ",";
        list += f;
    }
    return list;
}

// Runs the protocol: the call's result; *missing when this build lacks it.
int run(const Args &a, PORT *port, bool *missing)
{
    *missing = true;
    const char *list_c = nullptr;
    std::string list = join(a.files);
    list_c = list.c_str();
    const std::string &p = a.protocol;
    const int E = XFER_OPT_END;
    if (p.rfind("xmodem", 0) == 0 || p.rfind("ymodem", 0) == 0) {
        int opt = XFER_OPT_EMPTY;
        if (p == "xmodem")
            opt = a.send ? XFER_OPT_EMPTY : XFER_OPT_CHECKSUM;
        else if (p == "xmodem-crc")
            opt = XFER_OPT_EMPTY;
        else if (p == "xmodem-1k")
            opt = XFER_OPT_XMODEM_1K;
        else if (p == "xmodem-g")
            opt = XFER_OPT_XMODEM_G;
        else if (p == "ymodem")
            opt = XFER_OPT_YMODEM;
        else if (p == "ymodem-g")
            opt = XFER_OPT_YMODEM_G;
        else
            return kExitUsage;
        if (!_XMODEMSENDWITHOPTIONS || !_XMODEMRECEIVEWITHOPTIONS)
            return 1;
        *missing = false;
        if (a.send)
            return _XMODEMSENDWITHOPTIONS(port, list_c, on_message, on_idle, opt, E);
        if (opt == XFER_OPT_XMODEM_1K)
            opt = XFER_OPT_EMPTY;  // the receiver follows the sender's block size
        return _XMODEMRECEIVEWITHOPTIONS(port, a.files.empty() ? "" : a.files[0].c_str(), on_message,
                                         on_idle, opt, E);
    }
    if (p == "zmodem") {
        if (!_ZMODEMSENDWITHOPTIONS || !_ZMODEMRECEIVEWITHOPTIONS)
            return 1;
        *missing = false;
        return a.send ? _ZMODEMSENDWITHOPTIONS(port, list_c, on_message, on_idle, E)
                      : _ZMODEMRECEIVEWITHOPTIONS(port, on_message, on_idle, E);
    }
    if (p == "kermit") {
        if (!_KERMITSENDWITHOPTIONS || !_KERMITRECEIVEWITHOPTIONS)
            return 1;
        *missing = false;
        return a.send ? _KERMITSENDWITHOPTIONS(port, list_c, on_message, on_idle, E)
                      : _KERMITRECEIVEWITHOPTIONS(port, on_message, on_idle, E);
    }
    if (p == "bplus") {
        if (!_COMPUSERVEBPLUSWITHOPTIONS)
            return 1;
        *missing = false;
        return _COMPUSERVEBPLUSWITHOPTIONS(port, on_message, on_idle, XFER_OPT_BPLUS_1025,
                                           XFER_OPT_BPLUS_1026, E);
    }
    return kExitUsage;
}

bool known_protocol(const std::string &p)
{
    for (const char *n : {"xmodem", "xmodem-crc", "xmodem-1k", "xmodem-g", "ymodem", "ymodem-g",
                          "zmodem", "kermit", "bplus"})
        if (p == n)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    Args a;
    if (!parse(argc, argv, &a) || !known_protocol(a.protocol)) {
        usage();
        return kExitUsage;
    }
    bool xmodem_receive = !a.send && (a.protocol.rfind("xmodem", 0) == 0);
    if ((a.send && a.files.empty()) || (xmodem_receive && a.files.size() != 1)) {
        fprintf(stderr, "qrxfer: %s\n", a.send ? "no files to send"
                                               : "XMODEM receives one file: name it");
        return kExitUsage;
    }
    if (a.send && join(a.files).empty()) {
        fprintf(stderr, "qrxfer: file names with ',' or ';' cannot be sent\n");
        return kExitUsage;
    }
    PORT *port = nullptr;
    struct termios saved;
    bool restore_tty = false;
    switch (a.link) {
    case Args::Stdio:
        if (isatty(0) && tcgetattr(0, &saved) == 0) {
            struct termios raw = saved;
            cfmakeraw(&raw);
            restore_tty = tcsetattr(0, TCSANOW, &raw) == 0;
        }
        port = QrxOpenFdPort(0, 1, FALSE);
        break;
    case Args::Device:
        port = QrxOpenDevicePort(a.device.c_str(), a.baud, 'N', 8, 1);
        if (port && port->status == QRX_SUCCESS)
            port->use_rts_cts(port, 1);
        break;
    case Args::Tcp: {
        int fd = connect_tcp(a.tcp);
        if (fd < 0) {
            fprintf(stderr, "qrxfer: cannot connect to %s\n", a.tcp.c_str());
            return kExitFailed;
        }
        port = a.telnet ? XFEROPEN(nullptr, (UINT)fd, XFER_NET_TELNET, tcp_netio)
                        : QrxOpenFdPort(fd, fd, TRUE);
        g_progress.socket = fd;
        break;
    }
    }
    if (!port || port->status < 0) {
        fprintf(stderr, "qrxfer: cannot open the line (%d)\n", port ? port->status : QRX_ERR_MEMORY);
        _FREEPORT(port);
        return kExitFailed;
    }
    if (!a.send && !a.dir.empty() && chdir(a.dir.c_str()) != 0) {
        fprintf(stderr, "qrxfer: cannot use %s: %s\n", a.dir.c_str(), strerror(errno));
        _FREEPORT(port);
        return kExitFailed;
    }
    signal(SIGINT, on_signal);
    signal(SIGTERM, on_signal);
    signal(SIGPIPE, SIG_IGN);
    bool missing = false;
    int rc = run(a, port, &missing);
    if (restore_tty)
        tcsetattr(0, TCSADRAIN, &saved);
    if (port->kind == QRX_PORT_NETWORK) {
        _XFERCLOSE(port);
        close(g_progress.socket);
    } else {
        _FREEPORT(port);
    }
    if (missing) {
        fprintf(stderr, "qrxfer: protocol %s is not in this build\n", a.protocol.c_str());
        return kExitFailed;
    }
    if (rc < 0) {
        fprintf(stderr, "qrxfer: transfer failed (%d)\n", rc);
        return kExitFailed;
    }
    fprintf(stderr, "qrxfer: done\n");
    return kExitOk;
}
