// A server on its own well-known port of 127.0.0.1, for what the program
// reaches only there: rlogin is chosen by port 513 alone, finger asks port
// 79. socat hands each connection to the program as inetd would; the server
// is ended with its process group when the record goes away. Tests using it
// hold the CTest lock of that port.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace e2enet {

const int RLOGIN_PORT = 513;
const int FINGER_PORT = 79;

class FixedPortServer {
public:
    // program with socat's EXEC options after ",nofork" (",su=nobody").
    FixedPortServer(int port, const std::string &program, const std::string &options = "") : port_(port)
    {
        if (access(program.c_str(), X_OK) != 0 || access(SOCAT, X_OK) != 0) {
            error_ = program + " or " + SOCAT + " is missing";
            return;
        }
        char tmpl[] = "/tmp/e2enet-server-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd < 0) {
            error_ = "no log file";
            return;
        }
        log_ = tmpl;
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            std::string listen = "TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr,fork";
            std::string exec = "EXEC:" + program + ",nofork" + options;
            execl(SOCAT, SOCAT, "-d", listen.c_str(), exec.c_str(), (char *)nullptr);
            _exit(127);
        }
        close(fd);
        if (pid_ < 0) {
            error_ = "fork failed";
            return;
        }
        setpgid(pid_, pid_);
        for (int i = 0; i < 200 && !listening(); ++i) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                error_ = "socat ended: " + log();
                return;
            }
            usleep(10000);
        }
        if (!listening())
            error_ = "nothing listens on port " + std::to_string(port_) + ": " + log();
    }
    ~FixedPortServer()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            kill(-pid_, SIGKILL);
        }
        if (!log_.empty())
            unlink(log_.c_str());
    }
    FixedPortServer(const FixedPortServer &) = delete;
    FixedPortServer &operator=(const FixedPortServer &) = delete;

    bool ok() const { return error_.empty(); }
    const std::string &error() const { return error_; }
    std::string log() const
    {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    // 127.0.0.1:port (0100007F:PPPP) in the listening state (0A).
    bool listening() const
    {
        char local[32];
        snprintf(local, sizeof local, "0100007F:%04X 00000000:0000 0A", port_);
        std::ifstream in("/proc/net/tcp");
        std::string line;
        while (std::getline(in, line))
            if (line.find(local) != std::string::npos)
                return true;
        return false;
    }

    int port_;
    static constexpr const char *SOCAT = "/usr/bin/socat";
    pid_t pid_ = -1;
    std::string log_;
    std::string error_;
};

} // namespace e2enet
