// rlogind on its own port, 513: the program takes that port (and only that
// one) for rlogin. socat hands each connection to in.rlogind as inetd would;
// the server is ended with its process group when the record goes away.
// Tests using it hold the CTest lock of port 513.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace e2enet {

const int RLOGIN_PORT = 513;

class RloginOn513 {
public:
    RloginOn513()
    {
        if (access(RLOGIND, X_OK) != 0 || access(SOCAT, X_OK) != 0) {
            error_ = std::string(RLOGIND) + " or " + SOCAT + " is missing (rsh-redone-server, socat)";
            return;
        }
        char tmpl[] = "/tmp/e2enet-rlogind-XXXXXX";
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
            std::string listen = "TCP-LISTEN:" + std::to_string(RLOGIN_PORT) + ",bind=127.0.0.1,reuseaddr,fork";
            std::string exec = std::string("EXEC:") + RLOGIND + ",nofork";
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
            error_ = "nothing listens on port 513: " + log();
    }
    ~RloginOn513()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            kill(-pid_, SIGKILL);
        }
        if (!log_.empty())
            unlink(log_.c_str());
    }
    RloginOn513(const RloginOn513 &) = delete;
    RloginOn513 &operator=(const RloginOn513 &) = delete;

    bool ok() const { return error_.empty(); }
    const std::string &error() const { return error_; }
    std::string log() const
    {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    // 127.0.0.1:513 (0100007F:0201) in the listening state (0A).
    static bool listening()
    {
        std::ifstream in("/proc/net/tcp");
        std::string line;
        while (std::getline(in, line))
            if (line.find("0100007F:0201 00000000:0000 0A") != std::string::npos)
                return true;
        return false;
    }

    static constexpr const char *RLOGIND = "/usr/sbin/in.rlogind";
    static constexpr const char *SOCAT = "/usr/bin/socat";
    pid_t pid_ = -1;
    std::string log_;
    std::string error_;
};

} // namespace e2enet
