// What the communications tests share: pseudo-terminal pairs, real peers
// (lrzsz, gkermit, ckermit) started on a socket or a pty, a link simulator
// between two of our engines, and test files.
#ifndef COMMTEST_H
#define COMMTEST_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "comm.h"
#include "qrxengine.h"
#include "testsupport.h"

// A null-modem pair of pseudo-terminals made by socat; `a` and `b` are the
// links to the two ends. A fresh pair per test: bytes written while nobody
// has an end open are kept.
struct PtyPair {
    std::string a, b;
    pid_t socat = -1;
    bool start(const std::string &dir);  // false when socat did not come up
    void stop();
    ~PtyPair() { stop(); }
};

// A connected pair of stream sockets (AF_UNIX), close-on-exec.
bool socket_pair(int fds[2]);

// Full path of a peer program, or "" (tests then fail: the peers are part of
// the test environment, see scripts/setup-deps).
std::string peer_path(const std::string &name);

// A peer program running with its standard input and output on `fd` (one end
// of a socket pair, or a pty opened by the caller) and standard error in
// `log_path` (may be empty: /dev/null), in directory `cwd`. With
// `controlling_tty` and a pty, the pty becomes its controlling terminal
// (C-Kermit needs one); run_with_peer does that over a pty.
struct Peer {
    pid_t pid = -1;
    bool start(const std::vector<std::string> &argv, int fd, const std::string &cwd,
               const std::string &log_path = "", bool controlling_tty = false);
    // Exit status, or -1 when it had to be killed after `ms`.
    int wait(int ms = 30000);
    ~Peer();
};

// Opens a pty end as a raw descriptor for a peer's stdin/stdout.
int open_raw_tty(const std::string &path);

// Runs one of our calls against a real peer joined by a socket pair
// (`over_pty` false) or by a socat pty pair (true): the peer gets its end as
// standard input and output, `ours` gets a port on the other end. Returns
// what `ours` returned; *peer_status is the peer's exit status (-1 killed
// after `peer_ms`). Peer output goes to dir/peer.log.
int run_with_peer(bool over_pty, const std::vector<std::string> &peer_argv, const std::string &dir,
                  const std::string &peer_cwd, const std::function<int(PORT *)> &ours,
                  int *peer_status, int peer_ms = 60000);

// Test file contents. Kinds: every byte value in turn; runs of the bytes
// protocols treat specially (CAN, XON, XOFF, their 8-bit forms, DLE, CR,
// 0xFF, ZDLE sequences); pseudo-random; text lines.
enum class Fill { AllBytes, SpecialRuns, Random, Text };
std::string make_data(Fill fill, size_t size, unsigned seed = 1);
// Writes a file of that content and returns its path.
std::string make_file(const std::string &dir, const std::string &name, Fill fill, size_t size,
                      unsigned seed = 1);
// Byte-exact comparison; an explanation in *why when they differ.
bool same_file(const std::string &a, const std::string &b, std::string *why = nullptr);

// The link simulator: two engines joined by a simulated line with a
// virtual clock. Bytes can be dropped, corrupted or delayed; each side's
// session is an ordinary XferSession, so engines cannot tell it from a port.
struct LinkFaults {
    double drop = 0;       // probability per byte
    double corrupt = 0;    // probability per byte (one bit flipped)
    unsigned delay_ms = 0; // one-way delay
    unsigned bytes_per_ms = 1000; // line speed (about 10 Mbit/s by default)
    unsigned seed = 1;
    // Faults start after this many bytes in each direction (let a start succeed).
    size_t clean_prefix = 0;
};

struct LinkSide {
    const XferEngine *engine = nullptr;
    int protocol = 0;
    bool sending = false;
    std::string files;          // sender: the file list
    XferOptions options{};
    std::string dir;            // receiver: where received files land (the current directory during the run)
    // Filled by link_run:
    int result = 1;             // 1 = still running when the run ended
    std::vector<std::string> messages;
    XFER xfer{};
    size_t bytes_sent = 0;
};

// Runs both until both end or `max_ms` of virtual time passed. Returns true
// when both ended. `cancel_at_ms`: the FT_IDLE of side `cancel_side` (0 or
// 1) stops its transfer at that virtual time (0 = never).
bool link_run(LinkSide &a, LinkSide &b, const LinkFaults &faults, unsigned max_ms = 600000,
              unsigned cancel_at_ms = 0, int cancel_side = 0);

#endif
