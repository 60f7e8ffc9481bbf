// Starting a server in a process group of its own and ending all of it.
#include "peers_internal.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace peers {

namespace {

constexpr int kStartAttempts = 3;                        // a port can be taken between choice and bind
constexpr auto kListenWait = std::chrono::seconds(5);
constexpr auto kTermGrace = std::chrono::milliseconds(1500);
constexpr auto kKillWait = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(10);
constexpr const char *kTcpListenState = "0A";           // TCP_LISTEN in /proc/net/tcp

struct ProcInfo {
    pid_t pid;
    pid_t ppid;
    pid_t pgrp;
    char state;
};

bool read_proc(pid_t pid, ProcInfo &info) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) return false;
    // The command name is in parentheses and may hold spaces: read after the last ')'.
    size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(text.substr(close + 1));
    info.pid = pid;
    rest >> info.state >> info.ppid >> info.pgrp;
    return bool(rest);
}

std::vector<ProcInfo> all_processes() {
    std::vector<ProcInfo> list;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        ProcInfo info;
        if (read_proc(std::atoi(name.c_str()), info)) list.push_back(info);
    }
    return list;
}

// The group's members and every descendant of the root, which may have left
// the group (login starts a session of its own).
std::set<pid_t> process_tree(pid_t root) {
    std::vector<ProcInfo> procs = all_processes();
    std::set<pid_t> tree{root};
    for (const ProcInfo &p : procs)
        if (p.pgrp == root) tree.insert(p.pid);
    bool grew = true;
    while (grew) {
        grew = false;
        for (const ProcInfo &p : procs)
            if (tree.count(p.ppid) && tree.insert(p.pid).second) grew = true;
    }
    return tree;
}

bool listening(int port) {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);   // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, addr, remote, state;
        fields >> slot >> addr >> remote >> state;
        if (addr == local && state == kTcpListenState) return true;
    }
    return false;
}

bool reap_if_exited(pid_t pid) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

pid_t spawn(const std::vector<std::string> &argv, const std::string &logPath) {
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (logFd < 0) return -1;
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on: the parent may have threads.
        setpgid(0, 0);
        // Should the test process be killed outright, the server goes with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        int devnull = ::open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(logFd, 1);
        dup2(logFd, 2);
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        execv(args[0], args.data());
        _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);   // either side may win the race; both set the same
    ::close(logFd);
    return pid;
}

// A small process that outlives the test process by a moment: when the test
// process dies without stopping the server (a crash, a kill on timeout), the
// pipe ends and the guardian ends the server's group and removes its files. The server itself
// cannot be told to die with its parent: dante changes its user, which
// clears that request.
pid_t start_guardian(pid_t group, const std::string &workdir, int &writeEnd) {
    int pipeFd[2];
    if (pipe2(pipeFd, O_CLOEXEC) != 0) return -1;
    const char *removeArgs[] = {"/bin/rm", "-rf", workdir.c_str(), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != pipeFd[0]) ::close(fd);
        char byte;
        while (read(pipeFd[0], &byte, 1) < 0 && errno == EINTR) {}
        kill(-group, SIGKILL);
        execv(removeArgs[0], const_cast<char **>(removeArgs));
        _exit(0);
    }
    ::close(pipeFd[0]);
    if (pid < 0) {
        ::close(pipeFd[1]);
        return -1;
    }
    writeEnd = pipeFd[1];
    return pid;
}

void end_guardian(pid_t &pid, int &writeEnd) {
    if (pid > 0) {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    if (writeEnd >= 0) ::close(writeEnd);
    pid = -1;
    writeEnd = -1;
}

}  // namespace

Server ServerAccess::failed(std::string why) {
    Server s;
    s.error_ = std::move(why);
    return s;
}

Server ServerAccess::launch(const std::function<std::vector<std::string>(int, const std::string &)> &command,
                            const std::string &what) {
    std::string lastError = what + ": did not start";
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        char dirTemplate[] = "/tmp/plovan-peer-XXXXXX";
        if (!mkdtemp(dirTemplate)) return failed(what + ": no temporary directory");
        // Servers that drop privileges still have to read their config here.
        chmod(dirTemplate, 0755);
        Server s;
        s.workdir_ = dirTemplate;
        s.logPath_ = s.workdir_ + "/log";
        s.port_ = free_port();
        std::vector<std::string> argv = command(s.port_, s.workdir_);
        if (argv.empty() || access(argv[0].c_str(), X_OK) != 0) {
            std::string missing = argv.empty() ? what : argv[0];
            std::filesystem::remove_all(s.workdir_);
            return failed(what + ": " + missing + " is not installed");
        }
        s.pid_ = spawn(argv, s.logPath_);
        if (s.pid_ > 0) s.guardian_ = start_guardian(s.pid_, s.workdir_, s.guardFd_);
        if (s.pid_ <= 0) {
            std::filesystem::remove_all(s.workdir_);
            return failed(what + ": cannot start " + argv[0]);
        }
        auto deadline = std::chrono::steady_clock::now() + kListenWait;
        bool exited = false;
        while (std::chrono::steady_clock::now() < deadline) {
            if (listening(s.port_)) return s;
            if (reap_if_exited(s.pid_)) { exited = true; break; }
            std::this_thread::sleep_for(kPoll);
        }
        lastError = what + (exited ? ": exited before listening: " : ": not listening in time: ") + s.log();
        s.stop();
    }
    return failed(lastError);
}

Server::Server(Server &&other) noexcept { *this = std::move(other); }

Server &Server::operator=(Server &&other) noexcept {
    if (this != &other) {
        stop();
        host_ = std::move(other.host_);
        port_ = other.port_;
        pid_ = other.pid_;
        guardian_ = other.guardian_;
        guardFd_ = other.guardFd_;
        other.guardian_ = -1;
        other.guardFd_ = -1;
        logPath_ = std::move(other.logPath_);
        workdir_ = std::move(other.workdir_);
        error_ = std::move(other.error_);
        other.pid_ = -1;
        other.workdir_.clear();
    }
    return *this;
}

Server::~Server() { stop(); }

std::string Server::log() const { return logPath_.empty() ? std::string() : read_file(logPath_); }

void Server::stop() {
    if (pid_ > 0) {
        std::set<pid_t> tree = process_tree(pid_);
        kill(-pid_, SIGTERM);
        for (pid_t p : tree) kill(p, SIGTERM);
        auto deadline = std::chrono::steady_clock::now() + kTermGrace;
        auto anyRunning = [&] {
            reap_if_exited(pid_);
            return std::any_of(tree.begin(), tree.end(), process_running) || !group_members(pid_).empty();
        };
        while (anyRunning() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kPoll);
        if (anyRunning()) {
            kill(-pid_, SIGKILL);
            for (pid_t p : tree) kill(p, SIGKILL);
            // A process stuck in the kernel cannot be waited for forever.
            auto killDeadline = std::chrono::steady_clock::now() + kKillWait;
            while (anyRunning() && std::chrono::steady_clock::now() < killDeadline)
                std::this_thread::sleep_for(kPoll);
        }
        pid_ = -1;
    }
    end_guardian(guardian_, guardFd_);
    if (!workdir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(workdir_, ec);
        workdir_.clear();
        logPath_.clear();
    }
}

bool process_running(pid_t pid) {
    ProcInfo info;
    return pid > 0 && read_proc(pid, info) && info.state != 'Z' && info.state != 'X';
}

std::vector<pid_t> group_members(pid_t pgid) {
    std::vector<pid_t> members;
    for (const ProcInfo &p : all_processes())
        if (p.pgrp == pgid && p.state != 'Z' && p.state != 'X') members.push_back(p.pid);
    return members;
}

namespace {

// The lowest port the kernel hands out for outgoing connections.
int ephemeral_low() {
    std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    return in >> low ? low : 0;
}

bool port_bindable(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

int kernel_chosen_port() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

}  // namespace

// A port the kernel picks is one of its ephemeral ones, which any test's
// outgoing connection may take before the server binds it: under a loaded
// parallel run that happened. A random port below that range is taken only
// by another test choosing the same one.
int free_port() {
    constexpr int kLowest = 10000, kTries = 200;
    const int high = ephemeral_low();
    if (high - kLowest < 1000) return kernel_chosen_port();
    std::random_device rd;
    std::uniform_int_distribution<int> pick(kLowest, high - 1);
    for (int i = 0; i < kTries; ++i) {
        int port = pick(rd);
        if (port_bindable(port)) return port;
    }
    return kernel_chosen_port();
}

}  // namespace peers
