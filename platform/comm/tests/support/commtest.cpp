#include "commtest.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>

namespace {

pid_t spawn(const std::vector<std::string> &argv, int in_fd, int out_fd, const std::string &cwd,
            const std::string &log_path, bool controlling_tty = false)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // Child: only async-signal-safe calls from here on.
    if (controlling_tty) {
        // A session of its own with the pty as its terminal (C-Kermit wants one).
        setsid();
        if (in_fd >= 0)
            ioctl(in_fd, TIOCSCTTY, 0);
    } else {
        setpgid(0, 0);
    }
    if (in_fd >= 0)
        dup2(in_fd, 0);
    if (out_fd >= 0)
        dup2(out_fd, 1);
    int err = open(log_path.empty() ? "/dev/null" : log_path.c_str(),
                   O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (err >= 0)
        dup2(err, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
        _exit(126);
    execv(args[0], args.data());
    _exit(127);
}

int wait_pid(pid_t &pid, int ms)
{
    if (pid <= 0)
        return -1;
    int status = 0;
    for (int waited = 0;; waited += 10) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (waited >= ms)
            break;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
    return -1;
}

} // namespace

bool PtyPair::start(const std::string &dir)
{
    a = dir + "/ttyA";
    b = dir + "/ttyB";
    std::string socat = peer_path("socat");
    if (socat.empty())
        return false;
    this->socat = spawn({socat, "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b}, -1, -1,
                        "", "");
    return eventually([&] { return access(a.c_str(), F_OK) == 0 && access(b.c_str(), F_OK) == 0; },
                      5000);
}

void PtyPair::stop()
{
    if (socat > 0) {
        kill(socat, SIGTERM);
        wait_pid(socat, 2000);
    }
}

bool socket_pair(int fds[2])
{
    return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0;
}

std::string peer_path(const std::string &name)
{
    for (const char *dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        std::string p = std::string(dir) + name;
        if (access(p.c_str(), X_OK) == 0)
            return p;
    }
    return "";
}

bool Peer::start(const std::vector<std::string> &argv, int fd, const std::string &cwd,
                 const std::string &log_path, bool controlling_tty)
{
    if (argv.empty() || access(argv[0].c_str(), X_OK) != 0)
        return false;
    pid = spawn(argv, fd, fd, cwd, log_path, controlling_tty && isatty(fd));
    return pid > 0;
}

int Peer::wait(int ms)
{
    return wait_pid(pid, ms);
}

Peer::~Peer()
{
    if (pid > 0) {
        kill(pid, SIGKILL);
        wait_pid(pid, 1000);
    }
}

int open_raw_tty(const std::string &path)
{
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct termios t;
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

int run_with_peer(bool over_pty, const std::vector<std::string> &peer_argv, const std::string &dir,
                  const std::string &peer_cwd, const std::function<int(PORT *)> &ours,
                  int *peer_status, int peer_ms)
{
    *peer_status = -1;
    PtyPair pair;
    int peer_fd = -1;
    PORT *port = nullptr;
    int fds[2] = {-1, -1};
    if (over_pty) {
        if (!pair.start(dir))
            return QRX_ERR_OPEN;
        peer_fd = open_raw_tty(pair.b);
        port = QrxOpenDevicePort(pair.a.c_str(), 115200, 'N', 8, 1);
    } else {
        if (!socket_pair(fds))
            return QRX_ERR_OPEN;
        peer_fd = fds[1];
        port = QrxOpenFdPort(fds[0], fds[0], TRUE);
    }
    Peer peer;
    int rc = QRX_ERR_OPEN;
    if (peer_fd >= 0 && port && port->status == QRX_SUCCESS &&
        peer.start(peer_argv, peer_fd, peer_cwd, dir + "/peer.log", over_pty)) {
        close(peer_fd);  // the peer has its copy: its exit is seen as a hang-up
        peer_fd = -1;
        rc = ours(port);
        *peer_status = peer.wait(peer_ms);
    }
    if (peer_fd >= 0)
        close(peer_fd);
    _FREEPORT(port);
    return rc;
}

std::string make_data(Fill fill, size_t size, unsigned seed)
{
    std::string out;
    out.reserve(size);
    std::mt19937 rng(seed);
    static const unsigned char special[] = {0x18, 0x11, 0x13, 0x91, 0x93, 0x10, 0x0D, 0x8D,
                                            0xFF, 0x7F, 0x00, 0x01, 0x1A, 0x2A};
    size_t i = 0;
    while (out.size() < size) {
        switch (fill) {
        case Fill::AllBytes:
            out.push_back((char)(i++ & 0xFF));
            break;
        case Fill::SpecialRuns: {
            unsigned char b = special[(i++) % sizeof special];
            size_t run = 1 + rng() % 40;
            for (size_t k = 0; k < run && out.size() < size; ++k)
                out.push_back((char)b);
            // ZDLE followed by what would look like a frame end, and "**" headers.
            const char seq[] = "\x18h\x18i\x18j\x18k**\x18" "B00";
            for (size_t k = 0; k < sizeof seq - 1 && out.size() < size; ++k)
                out.push_back(seq[k]);
            break;
        }
        case Fill::Random:
            out.push_back((char)(rng() & 0xFF));
            break;
        case Fill::Text: {
            std::string line = "line " + std::to_string(i++) + " of the test text\r\n";
            for (char c : line)
                if (out.size() < size)
                    out.push_back(c);
            break;
        }
        }
    }
    return out;
}

std::string make_file(const std::string &dir, const std::string &name, Fill fill, size_t size,
                      unsigned seed)
{
    std::string path = dir + "/" + name;
    write_file(path, make_data(fill, size, seed));
    return path;
}

bool same_file(const std::string &a, const std::string &b, std::string *why)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) {
        if (why)
            *why = std::string("missing: ") + (!fa ? a : b);
        return false;
    }
    std::stringstream sa, sb;
    sa << fa.rdbuf();
    sb << fb.rdbuf();
    std::string x = sa.str(), y = sb.str();
    if (x == y)
        return true;
    if (why) {
        size_t i = 0;
        while (i < x.size() && i < y.size() && x[i] == y[i])
            ++i;
        *why = "sizes " + std::to_string(x.size()) + " and " + std::to_string(y.size()) +
               ", first difference at " + std::to_string(i);
    }
    return false;
}

// ---- The link simulator ---------------------------------------------------

namespace {

struct Chunk {
    DWORD at;
    std::string bytes;
};

// One simulated run (the clock and message routing need a process-wide
// place because the callbacks carry no context).
struct LinkRun {
    DWORD now = 0;
    LinkSide *speaking = nullptr;
};
LinkRun g_link;

DWORD link_clock()
{
    return g_link.now;
}

void link_message(LPCSTR text)
{
    if (g_link.speaking)
        g_link.speaking->messages.push_back(text);
}

struct Direction {
    std::deque<Chunk> queue;  // towards the other side
    DWORD line_free = 0;
    size_t written = 0;
    size_t backlog = 0;
    std::mt19937 rng;
    const LinkFaults *faults = nullptr;
};

long link_write(void *ctx, const BYTE *data, size_t n)
{
    Direction *d = static_cast<Direction *>(ctx);
    const LinkFaults &f = *d->faults;
    std::string out;
    out.reserve(n);
    std::uniform_real_distribution<double> u(0, 1);
    for (size_t i = 0; i < n; ++i) {
        BYTE b = data[i];
        bool faulty = d->written + i >= f.clean_prefix;
        if (faulty && f.drop > 0 && u(d->rng) < f.drop)
            continue;
        if (faulty && f.corrupt > 0 && u(d->rng) < f.corrupt)
            b ^= (BYTE)(1u << (d->rng() % 8));
        out.push_back((char)b);
    }
    d->written += n;
    DWORD start = std::max(g_link.now, d->line_free);
    DWORD duration = (DWORD)(n / std::max(1u, f.bytes_per_ms));
    d->line_free = start + duration;
    if (!out.empty()) {
        d->backlog += out.size();
        d->queue.push_back({d->line_free + f.delay_ms, std::move(out)});
    }
    return (long)n;
}

void link_purge(void *ctx)
{
    // Bytes already on the line cannot be called back.
}

struct SideRun {
    LinkSide *side;
    XferSession session{};
    XferFileList *list = nullptr;
    void *state = nullptr;
    int rc = XFER_RUNNING;
    bool running() const { return rc == XFER_RUNNING || rc == XFER_BUSY; }
};

void settle(SideRun &r, int rc)
{
    r.rc = rc;
    if (!r.running()) {
        r.side->result = rc == XFER_DONE ? QRX_SUCCESS : rc;
        r.side->xfer = *r.session.xfer;
        r.side->engine->destroy(r.state);
        r.state = nullptr;
    }
}

} // namespace

bool link_run(LinkSide &a, LinkSide &b, const LinkFaults &faults, unsigned max_ms,
              unsigned cancel_at_ms, int cancel_side)
{
    constexpr size_t kMaxBacklog = 65536;
    constexpr DWORD kTickMs = 10;
    g_link = LinkRun{};
    Direction dirs[2];
    for (int i = 0; i < 2; ++i) {
        dirs[i].faults = &faults;
        dirs[i].rng.seed(faults.seed * 2 + i);
    }
    LinkSide *sides[2] = {&a, &b};
    XFER xfers[2] = {};
    SideRun runs[2];
    char old_cwd[4096];
    if (!getcwd(old_cwd, sizeof old_cwd))
        old_cwd[0] = 0;
    for (LinkSide *s : sides)
        if (!s->sending && !s->dir.empty() && chdir(s->dir.c_str()) != 0)
            return false;
    for (int i = 0; i < 2; ++i) {
        SideRun &r = runs[i];
        r.side = sides[i];
        r.side->messages.clear();
        xfers[i].protocol = r.side->protocol;
        xfers[i].sending = r.side->sending;
        xfers[i].file_management = r.side->options.management;
        r.session.xfer = &xfers[i];
        r.session.sink = XferSink{&dirs[i], link_write, link_purge};
        r.session.options = r.side->options;
        r.session.files = r.side->files.c_str();
        r.session.message = link_message;
        r.session.clock = link_clock;
        r.session.list = new XferFileList;
        xfers[i].session = &r.session;
        g_link.speaking = r.side;
        r.state = r.side->engine->create(&r.session);
        if (!r.state) {
            r.rc = QRX_ERR_MEMORY;
            r.side->result = r.rc;
        } else {
            settle(r, r.side->engine->start(r.state, 0));
        }
    }
    DWORD last_tick = 0;
    while (g_link.now < max_ms && (runs[0].running() || runs[1].running())) {
        bool moved = false;
        // Deliver what has arrived.
        for (int i = 0; i < 2; ++i) {
            Direction &in = dirs[1 - i];
            while (!in.queue.empty() && in.queue.front().at <= g_link.now) {
                Chunk c = std::move(in.queue.front());
                in.queue.pop_front();
                in.backlog -= c.bytes.size();
                if (runs[i].running()) {
                    g_link.speaking = runs[i].side;
                    settle(runs[i], runs[i].side->engine->feed(
                                        runs[i].state, (const BYTE *)c.bytes.data(), c.bytes.size(),
                                        g_link.now));
                }
                moved = true;
            }
        }
        if (cancel_at_ms && g_link.now >= cancel_at_ms && runs[cancel_side].running()) {
            SideRun &r = runs[cancel_side];
            if (r.side->engine->cancel)
                r.side->engine->cancel(r.state);
            settle(r, QRX_XFER_ABORTED);
            moved = true;
        }
        bool tick_all = g_link.now - last_tick >= kTickMs;
        if (tick_all)
            last_tick = g_link.now;
        for (int i = 0; i < 2; ++i) {
            SideRun &r = runs[i];
            if (!r.running())
                continue;
            bool busy = r.rc == XFER_BUSY && dirs[i].backlog < kMaxBacklog;
            if (busy || tick_all) {
                g_link.speaking = r.side;
                settle(r, r.side->engine->tick(r.state, g_link.now));
                moved = moved || busy;
            }
        }
        if (!moved) {
            DWORD next = g_link.now + kTickMs;
            for (Direction &d : dirs)
                if (!d.queue.empty())
                    next = std::min(next, std::max(d.queue.front().at, g_link.now + 1));
            g_link.now = next;
        }
    }
    for (int i = 0; i < 2; ++i) {
        SideRun &r = runs[i];
        if (r.state) {
            r.side->result = 1;
            r.side->xfer = *r.session.xfer;
            r.side->engine->destroy(r.state);
        }
        r.side->bytes_sent = dirs[i].written;
        if (r.session.list->pending_fd >= 0)
            xfer_close_receive(&r.session, r.session.list->pending_fd, FALSE);
        delete r.session.list;
    }
    if (old_cwd[0] && chdir(old_cwd) != 0) {
    }
    g_link.speaking = nullptr;
    return !runs[0].running() && !runs[1].running();
}
