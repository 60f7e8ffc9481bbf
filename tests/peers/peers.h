// Real network peers for end-to-end tests: servers started on a free
// 127.0.0.1 port, waited for until they listen, and stopped by PID (the
// whole process group and every descendant) when their record goes away,
// also when a test fails half-way.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

inline constexpr const char *kLoopback = "127.0.0.1";

// A server process of our own. Empty (pid() < 0) when starting failed;
// error() then says why, with what the server printed.
class Server {
public:
    Server() = default;
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;
    Server(Server &&other) noexcept;
    Server &operator=(Server &&other) noexcept;
    ~Server();

    bool ok() const { return pid_ > 0; }
    const std::string &host() const { return host_; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::string &error() const { return error_; }
    // A directory of the server's own (its config and log), removed with it.
    const std::string &workdir() const { return workdir_; }
    // What the server wrote to its stdout and stderr so far.
    std::string log() const;
    // Ends the process group and every descendant; waits until all are gone.
    void stop();

private:
    friend struct ServerAccess;
    std::string host_ = kLoopback;
    int port_ = 0;
    pid_t pid_ = -1;
    pid_t guardian_ = -1;   // ends the server should this process die first
    int guardFd_ = -1;
    std::string logPath_;
    std::string workdir_;   // removed on stop when set
    std::string error_;
};

// The local user the login servers accept. Created on demand (reused when
// it exists); its password is fresh for each test process and lives only in
// this record. Holding it takes a lock that other test processes wait for,
// because each of them sets a password of its own.
struct TestUser {
    std::string name;
    std::string password;
    std::string home;
    std::string error;   // non-empty when the user could not be made ready
    bool ok() const { return error.empty(); }
};
const TestUser &test_user();

// telnet with a real login: socat hands each connection to telnetd as its
// standard input and output, as inetd would.
Server start_telnetd();
// SOCKS 4 (dante): passes 127.0.0.0/8 except connections to blockedPort.
Server start_socks4(int blockedPort);
// rlogin: clients must connect from a source port 512-1023.
Server start_rlogind();
// finger: each connection runs in.fingerd.
Server start_fingerd();
// Accepts each connection and closes it at once.
Server start_closing_server();

// A port nothing listens on right now, outside the range the kernel gives
// outgoing connections.
int free_port();
// True while the process exists and is not a zombie.
bool process_running(pid_t pid);
// Processes (not zombies) whose process group is pgid.
std::vector<pid_t> group_members(pid_t pgid);

// Records every datagram sent to its port, on a thread of this process.
class UdpListener {
public:
    UdpListener();
    UdpListener(const UdpListener &) = delete;
    UdpListener &operator=(const UdpListener &) = delete;
    ~UdpListener();

    bool ok() const { return fd_ >= 0; }
    const std::string &host() const { return host_; }
    int port() const { return port_; }
    // The datagrams received so far, in order of arrival.
    std::vector<std::vector<uint8_t>> datagrams() const;
    // Waits until at least count datagrams arrived or the timeout passed.
    bool wait_for(size_t count, std::chrono::milliseconds timeout) const;

private:
    void run();
    std::string host_ = kLoopback;
    int port_ = 0;
    int fd_ = -1;
    int stopPipe_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::vector<std::vector<uint8_t>> received_;
    std::thread thread_;
};

// A listening port whose accept queue is kept full and never served: a
// connect to it neither succeeds nor is refused, it hangs until its timeout.
class SilentListener {
public:
    SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;
    ~SilentListener();

    bool ok() const { return fd_ >= 0; }
    const std::string &host() const { return host_; }
    int port() const { return port_; }

private:
    std::string host_ = kLoopback;
    int port_ = 0;
    int fd_ = -1;
    std::vector<int> fillers_;
};

}  // namespace peers
