// The local test user: made on demand, password fresh for each process.
#include "peers.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace peers {

namespace {

constexpr const char *kUserName = "plovantest";
constexpr const char *kUserComment = "Plovan test user";
constexpr const char *kShell = "/bin/bash";
constexpr const char *kUseradd = "/usr/sbin/useradd";
constexpr const char *kChpasswd = "/usr/sbin/chpasswd";
constexpr const char *kLockPath = "/run/lock/plovan-test-user.lock";
constexpr const char *kLockFallback = "/tmp/plovan-test-user.lock";
constexpr size_t kPasswordLength = 20;
constexpr char kPasswordAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Runs argv with input on its stdin; true when it exits with status 0.
bool run(const std::vector<const char *> &argv, const std::string &input) {
    int pipeFd[2];
    if (pipe2(pipeFd, O_CLOEXEC) != 0) return false;
    std::vector<char *> args;
    for (const char *a : argv) args.push_back(const_cast<char *>(a));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFd[0], 0);
        int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        execv(args[0], args.data());
        _exit(127);
    }
    ::close(pipeFd[0]);
    bool written = true;
    for (size_t done = 0; pid > 0 && done < input.size();) {
        ssize_t n = write(pipeFd[1], input.data() + done, input.size() - done);
        if (n <= 0) { written = false; break; }
        done += size_t(n);
    }
    ::close(pipeFd[1]);
    if (pid < 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string fresh_password() {
    unsigned char random[kPasswordLength];
    size_t got = 0;
    while (got < sizeof random) {
        ssize_t n = getrandom(random + got, sizeof random - got, 0);
        if (n <= 0) return {};
        got += size_t(n);
    }
    std::string password;
    for (unsigned char r : random) password += kPasswordAlphabet[r % (sizeof kPasswordAlphabet - 1)];
    return password;
}

// Held until the process ends (the kernel releases it, also after a crash).
bool lock_user() {
    int fd = ::open(kLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) fd = ::open(kLockFallback, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    while (flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    return true;
}

TestUser make_user() {
    TestUser user;
    user.name = kUserName;
    if (!lock_user()) {
        user.error = "cannot lock the test user";
        return user;
    }
    if (!getpwnam(kUserName))
        run({kUseradd, "-m", "-s", kShell, "-c", kUserComment, kUserName}, "");
    const passwd *pw = getpwnam(kUserName);
    if (!pw) {
        user.error = std::string("cannot create user ") + kUserName + " (needs root and " + kUseradd + ")";
        return user;
    }
    user.home = pw->pw_dir;
    user.password = fresh_password();
    if (user.password.empty()) {
        user.error = "no random bytes for a password";
        return user;
    }
    // Through stdin, so the password never shows in a command line.
    if (!run({kChpasswd}, user.name + ":" + user.password + "\n")) {
        user.password.clear();
        user.error = std::string("cannot set the password of ") + kUserName;
    }
    return user;
}

}  // namespace

const TestUser &test_user() {
    static const TestUser user = make_user();
    return user;
}

}  // namespace peers
