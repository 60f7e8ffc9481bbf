// Each peer answers plain sockets as the end-to-end tests expect, and
// leaves no process behind once its record is gone.
#include "peers.h"
#include "peers_internal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace std::chrono_literals;

namespace {

constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t OPT_TTYPE = 24;
constexpr int kFirstReservedPort = 512, kLastReservedPort = 1023;
constexpr auto kReadTimeout = 3s;

struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Connects to 127.0.0.1:port; with reserved, from a free source port 512-1023.
int connect_to(int port, bool reserved = false) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (reserved) {
        bool bound = false;
        for (int p = kLastReservedPort; p >= kFirstReservedPort && !bound; --p) {
            sockaddr_in local = loopback(p);
            bound = bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0;
        }
        if (!bound) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in a = loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void send_all(int fd, const std::string &bytes) {
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
}

// Reads until needle shows in the data or the peer is silent too long. For
// telnet, refuses every option the server offers or asks for, and keeps the
// commands apart from the data. Returns all data read.
struct Reader {
    int fd;
    bool telnet = false;
    std::string data;        // without telnet commands
    std::string commands;    // the telnet commands as received
    std::string urgent;      // bytes received out of band
    bool eof = false;

    bool until(const std::string &needle, std::chrono::milliseconds timeout = kReadTimeout, size_t from = 0) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (data.find(needle, from) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= 0ms || eof) return false;
            pollfd p{fd, POLLIN | POLLPRI, 0};
            if (poll(&p, 1, int(left.count())) <= 0) continue;
            char mark;
            if ((p.revents & POLLPRI) && recv(fd, &mark, 1, MSG_OOB) == 1) urgent += mark;
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                eof = true;
                continue;
            }
            take(std::string(buf, size_t(n)));
        }
        return true;
    }

    void take(const std::string &bytes) {
        if (!telnet) {
            data += bytes;
            return;
        }
        pending += bytes;
        std::string reply;
        size_t i = 0;
        while (i < pending.size()) {
            uint8_t c = uint8_t(pending[i]);
            if (c != IAC) { data += pending[i++]; continue; }
            if (i + 1 >= pending.size()) break;
            uint8_t verb = uint8_t(pending[i + 1]);
            if (verb == IAC) { data += char(IAC); i += 2; continue; }
            if (verb >= WILL && verb <= DONT) {
                if (i + 2 >= pending.size()) break;
                uint8_t opt = uint8_t(pending[i + 2]);
                commands += pending.substr(i, 3);
                if (verb == WILL) reply += std::string{char(IAC), char(DONT), char(opt)};
                if (verb == DO) reply += std::string{char(IAC), char(WONT), char(opt)};
                i += 3;
                continue;
            }
            if (verb == SB) {
                size_t end = pending.find(std::string{char(IAC), char(SE)}, i);
                if (end == std::string::npos) break;
                commands += pending.substr(i, end + 2 - i);
                i = end + 2;
                continue;
            }
            commands += pending.substr(i, 2);
            i += 2;
        }
        pending.erase(0, i);
        if (!reply.empty()) send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    std::string pending = {};   // an incomplete telnet command
};

// Stops the server and checks that it, its group and the listed extra
// processes (started by it, maybe in sessions of their own) are all gone.
void expect_stopped_cleanly(peers::Server &server, std::vector<pid_t> extra = {}) {
    pid_t pid = server.pid();
    ASSERT_GT(pid, 0);
    server.stop();
    EXPECT_FALSE(peers::process_running(pid));
    EXPECT_TRUE(peers::group_members(pid).empty());
    for (pid_t p : extra) EXPECT_FALSE(peers::process_running(p)) << "left behind: " << p;
}

std::string telnet_line(const std::string &text) { return text + "\r\n"; }

}  // namespace

TEST(Telnetd, NegotiatesThenPromptsForLogin) {
    peers::Server server = peers::start_telnetd();
    ASSERT_TRUE(server.ok()) << server.error();
    EXPECT_EQ(server.host(), "127.0.0.1");
    Socket s{connect_to(server.port())};
    ASSERT_GE(s.fd, 0);
    Reader r{s.fd, true};
    EXPECT_TRUE(r.until("login: ")) << "data: " << r.data;
    EXPECT_NE(r.commands.find(std::string{char(IAC), char(DO), char(OPT_TTYPE)}), std::string::npos);
    close(s.fd);
    s.fd = -1;
    expect_stopped_cleanly(server);
}

TEST(Telnetd, TestUserLogsInAndRunsACommand) {
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    ASSERT_FALSE(user.password.empty());
    peers::Server server = peers::start_telnetd();
    ASSERT_TRUE(server.ok()) << server.error();
    Socket s{connect_to(server.port())};
    ASSERT_GE(s.fd, 0);
    Reader r{s.fd, true};
    ASSERT_TRUE(r.until("login: ")) << r.data;
    send_all(s.fd, telnet_line(user.name));
    ASSERT_TRUE(r.until("Password: ")) << r.data;
    send_all(s.fd, telnet_line(user.password));
    // login flushes what was typed ahead before the shell starts: wait for
    // the prompt.
    ASSERT_TRUE(r.until("$ ")) << r.data;
    // The shell's PID shows the session's processes are stopped with the server.
    send_all(s.fd, telnet_line("echo RESULT-$((6*7))-$$-END"));
    // The terminal echoes the command line; only the output has 42 in it.
    ASSERT_TRUE(r.until("RESULT-42-", 5s)) << r.data;
    size_t at = r.data.find("RESULT-42-");
    ASSERT_TRUE(r.until("-END", kReadTimeout, at)) << r.data;
    pid_t shell = pid_t(std::stol(r.data.substr(at + 10)));
    EXPECT_TRUE(peers::process_running(shell));
    expect_stopped_cleanly(server, {shell});
}

TEST(Socks4, GrantsAllowedPortAndRefusesBlockedOne) {
    peers::Server allowed = peers::start_closing_server();
    peers::Server blocked = peers::start_closing_server();
    ASSERT_TRUE(allowed.ok()) << allowed.error();
    ASSERT_TRUE(blocked.ok()) << blocked.error();
    peers::Server socks = peers::start_socks4(blocked.port());
    ASSERT_TRUE(socks.ok()) << socks.error();

    struct Case { int port; uint8_t status; } cases[] = {{allowed.port(), 0x5a}, {blocked.port(), 0x5b}};
    for (const Case &c : cases) {
        SCOPED_TRACE("target port " + std::to_string(c.port));
        Socket s{connect_to(socks.port())};
        ASSERT_GE(s.fd, 0);
        std::string request{4, 1, char(c.port >> 8), char(c.port & 0xff), 127, 0, 0, 1};
        request += "tester";
        request += '\0';
        send_all(s.fd, request);
        Reader r{s.fd};
        r.until(std::string(8, '\xff'));   // reads until the reply is whole or the peer closes
        ASSERT_GE(r.data.size(), 8u) << socks.log();
        EXPECT_EQ(uint8_t(r.data[0]), 0);
        EXPECT_EQ(uint8_t(r.data[1]), c.status);
    }
    expect_stopped_cleanly(socks);
}

TEST(Rlogind, AnswersPrivilegedHandshakeAndLogsInByPassword) {
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    peers::Server server = peers::start_rlogind();
    ASSERT_TRUE(server.ok()) << server.error();
    Socket s{connect_to(server.port(), true)};
    ASSERT_GE(s.fd, 0) << "no source port 512-1023 (needs root)";
    std::string hello{'\0'};
    for (const std::string &field : {user.name, user.name, std::string("vt100/38400")}) {
        hello += field;
        hello += '\0';
    }
    send_all(s.fd, hello);
    Reader r{s.fd};
    ASSERT_TRUE(r.until(std::string(1, '\0'))) << server.log();
    EXPECT_EQ(r.data[0], '\0');
    ASSERT_TRUE(r.until("Password: ")) << r.data;
    send_all(s.fd, user.password + "\r");
    send_all(s.fd, "echo RESULT-$((6*7))-END\r");
    EXPECT_TRUE(r.until("RESULT-42-END", 5s)) << r.data;
    // Once logged in, the server asks for the window size by urgent byte 0x80.
    EXPECT_EQ(r.urgent.substr(0, 1), "\x80");
    close(s.fd);
    s.fd = -1;
    expect_stopped_cleanly(server);
}

TEST(Fingerd, AnswersForTheTestUser) {
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    peers::Server server = peers::start_fingerd();
    ASSERT_TRUE(server.ok()) << server.error();
    Socket s{connect_to(server.port())};
    ASSERT_GE(s.fd, 0);
    send_all(s.fd, user.name + "\r\n");
    Reader r{s.fd};
    r.until("\x01never");   // everything up to the server's close
    EXPECT_TRUE(r.eof);
    EXPECT_NE(r.data.find("Login: " + user.name), std::string::npos) << r.data << server.log();
    expect_stopped_cleanly(server);
}

TEST(ClosingServer, ConnectionEndsAtOnce) {
    peers::Server server = peers::start_closing_server();
    ASSERT_TRUE(server.ok()) << server.error();
    Socket s{connect_to(server.port())};
    ASSERT_GE(s.fd, 0);
    Reader r{s.fd};
    r.until("\x01never");
    EXPECT_TRUE(r.eof);
    EXPECT_TRUE(r.data.empty());
    expect_stopped_cleanly(server);
}

TEST(Server, DestructorEndsTheServerAlsoAfterAMove) {
    pid_t pid = -1;
    {
        peers::Server first = peers::start_closing_server();
        ASSERT_TRUE(first.ok()) << first.error();
        pid = first.pid();
        peers::Server second = std::move(first);
        EXPECT_FALSE(first.ok());
        EXPECT_EQ(second.pid(), pid);
        EXPECT_TRUE(peers::process_running(pid));
    }
    EXPECT_FALSE(peers::process_running(pid));
    EXPECT_TRUE(peers::group_members(pid).empty());
}

TEST(Server, EndsWhenTheTestProcessIsKilled) {
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        peers::Server server = peers::start_socks4(9);   // dante: the one that changes its user
        struct { pid_t pid; char dir[256]; } report{server.ok() ? server.pid() : -1, {}};
        std::snprintf(report.dir, sizeof report.dir, "%s", server.workdir().c_str());
        (void)!write(pipeFd[1], &report, sizeof report);
        pause();
        _exit(0);
    }
    close(pipeFd[1]);
    struct { pid_t pid; char dir[256]; } report{};
    ASSERT_EQ(read(pipeFd[0], &report, sizeof report), ssize_t(sizeof report));
    close(pipeFd[0]);
    const pid_t server = report.pid;
    const std::string workdir = report.dir;
    ASSERT_TRUE(std::filesystem::exists(workdir)) << workdir;
    ASSERT_GT(server, 0) << "dante did not start";
    ASSERT_FALSE(peers::group_members(server).empty());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    auto deadline = std::chrono::steady_clock::now() + 3s;
    while (!peers::group_members(server).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(peers::group_members(server).empty());
    EXPECT_FALSE(std::filesystem::exists(workdir)) << workdir;
}

TEST(UdpListener, RecordsEachDatagramExactly) {
    peers::UdpListener udp;
    ASSERT_TRUE(udp.ok());
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += char(b);
    const std::string sent[] = {everyByte, "", "second"};   // an empty datagram is a datagram too
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to = loopback(udp.port());
    for (const std::string &d : sent)
        ASSERT_EQ(sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to), ssize_t(d.size()));
    close(fd);
    ASSERT_TRUE(udp.wait_for(3, 2s));
    auto got = udp.datagrams();
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(std::string(got[i].begin(), got[i].end()), sent[i]) << i;
}

TEST(SilentListener, ConnectNeitherSucceedsNorIsRefused) {
    peers::SilentListener silent;
    ASSERT_TRUE(silent.ok());
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a = loopback(silent.port());
    int rc = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ASSERT_TRUE(rc != 0 && errno == EINPROGRESS) << "connected at once";
    pollfd p{fd, POLLOUT, 0};
    EXPECT_EQ(poll(&p, 1, 500), 0) << "the connect finished";
    close(fd);
}

TEST(Launch, MissingProgramIsAFailureNamingIt) {
    peers::Server s = peers::ServerAccess::launch(
        [](int, const std::string &) { return std::vector<std::string>{"/nonexistent/peerd"}; }, "peerd");
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.error().find("/nonexistent/peerd is not installed"), std::string::npos) << s.error();
}

TEST(Launch, ServerThatExitsAtOnceIsReportedWithItsOutput) {
    peers::Server s = peers::ServerAccess::launch(
        [](int, const std::string &) { return std::vector<std::string>{"/bin/sh", "-c", "echo cannot bind; exit 1"}; },
        "failing");
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.error().find("cannot bind"), std::string::npos) << s.error();
}
