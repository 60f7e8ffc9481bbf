// Runs one end of a transfer on a descriptor: our engine in a thread, or a
// real peer (lrzsz) as a child process with the descriptor as stdin/stdout.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qrxengine.h"
#include "testsupport.h"

namespace xmtest {

// One end's setup and what it ended with.
struct End {
  const XferEngine* engine = nullptr;
  XferOptions options{};
  std::string files;  // send list, or the XMODEM receive file
  std::string dir;    // where received files go
  int protocol = QRX_PROTO_XMODEM;
  void (*tune)(void* state) = nullptr;  // shortens waits after create
  XFER_IDLE_FUNCTION idle = nullptr;
  int result = 1;
  XFER xfer{};
  std::vector<std::string> messages;
};

inline thread_local End* t_end = nullptr;

inline long fd_write(void* ctx, const BYTE* data, size_t n) {
  int fd = *static_cast<int*>(ctx);
  size_t off = 0;
  while (off < n) {
    ssize_t w = ::write(fd, data + off, n - off);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 1000);
      continue;
    }
    if (w < 0) return QRX_ERR_IO;
    off += static_cast<size_t>(w);
  }
  return static_cast<long>(n);
}

inline int fd_wait(void* ctx, long ms) {
  pollfd p{*static_cast<int*>(ctx), POLLIN, 0};
  int rc = ::poll(&p, 1, static_cast<int>(ms));
  return rc < 0 && errno == EINTR ? 0 : rc;
}

inline long fd_read(void* ctx, BYTE* buf, size_t n) {
  ssize_t r = ::read(*static_cast<int*>(ctx), buf, n);
  if (r == 0) return QRX_ERR_HANGUP;
  if (r < 0) return errno == EAGAIN || errno == EINTR ? 0 : QRX_ERR_IO;
  return r;
}

inline void CALLBACK on_message(LPCSTR text) {
  if (t_end) t_end->messages.push_back(text);
  if (getenv("XMODEM_TRACE")) fprintf(stderr, "%u %s\n", ELAPSEDTIME(), text);  // for a person
}

// Received files land in the end's directory under the sender's safe name.
inline int CALLBACK open_in_dir(XFER* x, LPCSTR name, int mode) {
  if (mode == XFER_FILE_READ || name[0] == '/') return _DEFAULTXFERFILEOPENFUNCTION(x, name, mode);
  char safe[XFER_NAME_SIZE];
  if (!xfer_safe_name(name, FALSE, safe, sizeof safe)) return QRX_XFER_BAD_NAME;
  std::string full = t_end->dir + "/" + safe;
  return _DEFAULTXFERFILEOPENFUNCTION(x, full.c_str(), mode);
}

inline thread_local const XferEngine* t_real = nullptr;
inline void* tuned_create(XferSession* s) {
  void* state = t_real->create(s);
  if (state && t_end->tune) t_end->tune(state);
  return state;
}

// A finished end goes on taking what the other end still sends, as a line
// carries it away: a sender blocked on a full socket would otherwise never
// get to read the cancel that waits for it.
inline void drain_until_quiet(int fd) {
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 300) <= 0) return;
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
  }
}

// drain: see drain_until_quiet; a benchmark that times the end leaves it out.
inline void run_end(End* e, int fd, bool drain = true) {
  t_end = e;
  t_real = e->engine;
  XferEngine engine = *e->engine;
  engine.create = tuned_create;
  e->xfer = XFER{};
  e->xfer.protocol = e->protocol;
  XferSession s{};
  s.xfer = &e->xfer;
  s.sink.ctx = &fd;
  s.sink.write = fd_write;
  s.options = e->options;
  s.files = e->files.empty() ? nullptr : e->files.c_str();
  s.message = on_message;
  s.file_open = open_in_dir;
  XferSource src{&fd, fd_wait, fd_read};
  e->result = xfer_run(&s, &engine, &src, e->idle);
  t_end = nullptr;
  if (drain) drain_until_quiet(fd);
}

// A child process on `fd` in directory `dir`; its stderr goes to dir/peer.log.
struct Peer {
  pid_t pid = -1;
  int status = -1;
  bool start(const std::vector<std::string>& argv, int fd, const std::string& dir) {
    pid = ::fork();
    if (pid != 0) return pid > 0;
    if (::chdir(dir.c_str()) != 0) _exit(126);
    int log = ::open("peer.log", O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(fd, 0);
    ::dup2(fd, 1);
    if (log >= 0) ::dup2(log, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    _exit(127);
  }
  // The exit code, or -1 when it had to be killed after ms.
  int wait(int ms = 60000) {
    for (int waited = 0; waited < ms; waited += 10) {
      if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
};

// Test contents that trouble a byte-oriented link.
inline std::string every_byte(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i & 0xFF);
  return s;
}
inline std::string control_runs() {
  std::string s;
  for (char c : {'\x18', '\x11', '\x13', '\xFF', '\x1A', '\x04', '\x01', '\x02'}) s += std::string(300, c);
  return s;
}
inline std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

inline bool socket_pair(int fds[2]) { return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0; }

}  // namespace xmtest

#include <termios.h>

#include <atomic>
#include <thread>

namespace xmtest {

// The two ends of a line: a socket pair, or a pseudo-terminal pair made by
// socat (a null-modem cable); both descriptors are ours to hand out.
struct Line {
  int a = -1, b = -1;
  pid_t socat = -1;
  ~Line() {
    if (a >= 0) ::close(a);
    if (b >= 0) ::close(b);
    if (socat > 0) {
      ::kill(socat, SIGTERM);
      ::waitpid(socat, nullptr, 0);
    }
  }
  bool sockets() {
    int fds[2];
    if (!socket_pair(fds)) return false;
    a = fds[0];
    b = fds[1];
    return true;
  }
  static int open_raw(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
  }
  bool ptys(const std::string& dir) {
    socat = ::fork();
    if (socat == 0) {
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 2);
      std::string A = "pty,raw,echo=0,link=" + dir + "/ttyA", B = "pty,raw,echo=0,link=" + dir + "/ttyB";
      ::execlp("socat", "socat", A.c_str(), B.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (socat < 0) return false;
    struct stat st;
    if (!eventually([&] { return ::stat((dir + "/ttyA").c_str(), &st) == 0 && ::stat((dir + "/ttyB").c_str(), &st) == 0; }, 5000))
      return false;
    a = open_raw(dir + "/ttyA");
    b = open_raw(dir + "/ttyB");
    return a >= 0 && b >= 0;
  }
};

// Copies bytes between two descriptors, dropping or flipping one now and then.
struct FaultyLine {
  int our_a, our_b;      // what the two ends use
  int relay_a, relay_b;  // the relay's sides
  std::atomic<bool> stop{false};
  std::thread thread;
  unsigned seed;
  int one_in;  // a fault every `one_in` bytes on average

  FaultyLine(unsigned s, int rate) : seed(s), one_in(rate) {
    int p[2], q[2];
    socket_pair(p);
    socket_pair(q);
    our_a = p[0];
    relay_a = p[1];
    our_b = q[0];
    relay_b = q[1];
    thread = std::thread([this] { run(); });
  }
  ~FaultyLine() {
    stop = true;
    thread.join();
    for (int fd : {our_a, our_b, relay_a, relay_b}) ::close(fd);
  }
  void run() {
    std::mt19937 gen(seed);
    pollfd p[2] = {{relay_a, POLLIN, 0}, {relay_b, POLLIN, 0}};
    uint8_t buf[4096];
    while (!stop) {
      if (::poll(p, 2, 20) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(p[i].revents & POLLIN)) continue;
        ssize_t n = ::read(p[i].fd, buf, sizeof buf);
        if (n <= 0) return;
        std::string out;
        for (ssize_t k = 0; k < n; ++k) {
          unsigned r = gen() % static_cast<unsigned>(one_in);
          if (r == 0) continue;                                        // dropped
          out += static_cast<char>(r == 1 ? buf[k] ^ (1u << (gen() % 8)) : buf[k]);  // damaged
        }
        fd_write(&p[1 - i].fd, reinterpret_cast<const BYTE*>(out.data()), out.size());
      }
    }
  }
};

}  // namespace xmtest
