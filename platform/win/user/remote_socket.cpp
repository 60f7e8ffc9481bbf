#include "remote_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace remote {

namespace {

const char FOLDER_NAME[] = "plovan-win";
const int BACKLOG = 64;
const size_t READ_CHUNK = 65536;

bool all_digits(const char *s)
{
    if (!*s)
        return false;
    for (; *s; s++)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

bool fill_address(const std::string &path, sockaddr_un *addr)
{
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.size() >= sizeof addr->sun_path)
        return false;
    memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool process_exists(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// Start time in clock ticks after boot (/proc/<pid>/stat field 22); 0 when
// it cannot be read.
} // namespace

unsigned long long process_start_time(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE *f = fopen(path, "re");
    if (!f)
        return 0;
    char buf[1024];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    // The command name may hold blanks and parentheses: count after the last ')'.
    char *p = strrchr(buf, ')');
    if (!p)
        return 0;
    p++;
    for (int field = 3; field < 22 && p; field++) {
        p = strchr(p + 1, ' ');
    }
    return p ? strtoull(p + 1, nullptr, 10) : 0;
}

std::string socket_folder(std::string *error)
{
    std::string folder;
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        folder = std::string(runtime) + "/" + FOLDER_NAME;
    else
        folder = std::string("/tmp/") + FOLDER_NAME + "-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = folder + ": " + strerror(errno);
        return std::string();
    }
    // lstat: a symbolic link planted in /tmp by someone else is not followed.
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) {
        *error = folder + ": " + strerror(errno);
        return std::string();
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        *error = folder + ": not a folder of this user";
        return std::string();
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        *error = folder + ": others may write to it";
        return std::string();
    }
    return folder;
}

int listen_socket(std::string *path, std::string *error)
{
    std::string folder = socket_folder(error);
    if (folder.empty())
        return -1;
    std::string final_path = folder + "/" + std::to_string(getpid());
    std::string temp_path = folder + "/." + std::to_string(getpid()) + ".new";
    sockaddr_un addr, final_addr;
    if (!fill_address(final_path, &final_addr) || !fill_address(temp_path, &addr)) {
        *error = folder + ": path too long for a socket";
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("socket: ") + strerror(errno);
        return -1;
    }
    unlink(temp_path.c_str());
    if (bind(fd, (sockaddr *)&addr, sizeof addr) != 0 || listen(fd, BACKLOG) != 0 ||
        rename(temp_path.c_str(), final_path.c_str()) != 0) {
        *error = temp_path + ": " + strerror(errno);
        unlink(temp_path.c_str());
        close(fd);
        return -1;
    }
    *path = final_path;
    return fd;
}

int connect_socket(pid_t pid)
{
    std::string error;
    std::string folder = socket_folder(&error);
    if (folder.empty())
        return -1;
    std::string path = folder + "/" + std::to_string(pid);
    sockaddr_un addr;
    if (!fill_address(path, &addr))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, (sockaddr *)&addr, sizeof addr) != 0) {
        int err = errno;
        close(fd);
        // Only a dead process's socket is removed: a live one may be about to
        // put a fresh socket under the same name.
        if ((err == ECONNREFUSED || err == ENOENT) && !process_exists(pid))
            unlink(path.c_str());
        return -1;
    }
    if (!peer_is_this_user(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool peer_is_this_user(int fd)
{
    ucred cred;
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == geteuid();
}

bool write_all(int fd, const std::string &data, Clock::time_point deadline)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p = {fd, POLLOUT, 0};
        if (poll(&p, 1, int(left)) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

bool read_some(int fd, std::string *in)
{
    char buf[READ_CHUNK];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            in->append(buf, size_t(n));
            if (size_t(n) < sizeof buf)
                return true;
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

std::vector<pid_t> endpoint_processes()
{
    std::string error;
    std::string folder = socket_folder(&error);
    std::vector<std::pair<unsigned long long, pid_t>> found;
    if (folder.empty())
        return {};
    DIR *d = opendir(folder.c_str());
    if (!d)
        return {};
    pid_t self = getpid();
    while (dirent *e = readdir(d)) {
        const char *name = e->d_name;
        if (name[0] == '.' && all_digits(std::string(name + 1, strcspn(name + 1, ".")).c_str())) {
            // A socket being set up; left behind only by a process that died then.
            pid_t pid = pid_t(atol(name + 1));
            if (!process_exists(pid))
                unlinkat(dirfd(d), name, 0);
            continue;
        }
        if (!all_digits(name))
            continue;
        pid_t pid = pid_t(atol(name));
        if (pid == self)
            continue;
        if (!process_exists(pid)) {
            unlinkat(dirfd(d), name, 0);
            continue;
        }
        found.push_back({process_start_time(pid), pid});
    }
    closedir(d);
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    std::vector<pid_t> pids;
    for (const auto &f : found)
        pids.push_back(f.second);
    return pids;
}

} // namespace remote
