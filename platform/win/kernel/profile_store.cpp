// Profile files on disk.
//
// Durability: each write is a temporary file renamed over the old one, so a
// crash of the program, or a disk that fills up, leaves either the old or the
// new file, never a mix. The temporary file is not synced before the rename:
// the shut-down sequence writes dozens of keys in a row and a sync each would
// cost a disk flush each. What was written is synced by the flush call (all
// arguments NULL) and when the process ends; a power cut in between can lose
// the latest writes, and on filesystems that do not order a rename after the
// data it replaces (ext4 and btrfs do) could leave an empty file.
#include "profile_store.h"

#include "dirs_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace profile {

namespace {

// A file's time stamps are only as fine as the filesystem's clock, so a
// change within the same tick as the stamp we saw (another process writing
// twice quickly, same size, reused inode) keeps the stamp. Until we have
// looked at the content this long after its stamp, it is compared too.
constexpr time_t kRacySeconds = 2;
constexpr size_t kCachedFiles = 16;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as open() would give

struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};
    struct timespec ctime = {};
};

bool same_time(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool operator==(const Stamp &a, const Stamp &b)
{
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && same_time(a.mtime, b.mtime) &&
           same_time(a.ctime, b.ctime);
}

Stamp stamp_of(const struct stat &st)
{
    return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

struct CachedFile {
    std::string path;
    bool exists = false;
    bool readable = true;  // false: it exists but could not be read, so no write may replace it
    mode_t mode = 0;
    Stamp stamp;
    struct timespec verified = {};  // when the content was last read
    std::string raw;
    Doc doc;
    uint64_t last_use = 0;
};

// The process-wide state of profile files.
struct ProfileState {
    std::vector<CachedFile> files;
    uint64_t clock = 0;
    std::vector<std::string> unsynced;
    bool exit_sync_registered = false;
    void (*test_hook)(const char *stage) = nullptr;
};

ProfileState &state()
{
    static ProfileState s;
    return s;
}

struct timespec now()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

bool racy(const CachedFile &f)
{
    return f.verified.tv_sec - f.stamp.mtime.tv_sec < kRacySeconds;
}

std::string directory_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool read_all(int fd, std::string &out)
{
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buf, static_cast<size_t>(n));
    }
}

bool write_all(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void forget_content(CachedFile &f, bool readable)
{
    f.exists = !readable;
    f.readable = readable;
    f.raw.clear();
    f.doc.parse({});
    f.stamp = Stamp{};
}

// Brings the cached copy up to date with the file on disk.
void refresh(CachedFile &f)
{
    struct stat st;
    if (stat(f.path.c_str(), &st) != 0) {
        // Missing: reads give defaults and a write creates it. Anything else
        // (no permission to look) must not be taken for "missing".
        forget_content(f, errno == ENOENT || errno == ENOTDIR);
        return;
    }
    if (f.exists && f.readable && stamp_of(st) == f.stamp && !racy(f))
        return;
    int fd = open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat fst;
    std::string content;
    if (fd < 0 || fstat(fd, &fst) != 0 || !S_ISREG(fst.st_mode) || !read_all(fd, content)) {
        if (fd >= 0)
            close(fd);
        forget_content(f, false);
        return;
    }
    close(fd);
    f.verified = now();
    f.mode = fst.st_mode & 07777;
    bool same = f.exists && f.readable && content == f.raw;
    f.exists = true;
    f.readable = true;
    f.stamp = stamp_of(fst);
    if (!same) {
        f.raw = std::move(content);
        f.doc.parse(f.raw);
    }
}

CachedFile &cached(const std::string &path)
{
    ProfileState &s = state();
    ++s.clock;
    for (CachedFile &f : s.files)
        if (f.path == path) {
            f.last_use = s.clock;
            return f;
        }
    if (s.files.size() >= kCachedFiles) {
        auto oldest = std::min_element(s.files.begin(), s.files.end(),
                                       [](const CachedFile &a, const CachedFile &b) { return a.last_use < b.last_use; });
        s.files.erase(oldest);
    }
    CachedFile f;
    f.path = path;
    f.last_use = s.clock;
    s.files.push_back(std::move(f));
    return s.files.back();
}

mode_t new_file_mode()
{
    mode_t mask = umask(0);  // one thread: reading the mask means setting it
    umask(mask);
    return kNewFileMode & ~mask;
}

// Holds an exclusive lock on a directory while one process rewrites a file
// in it, so that concurrent writers each see the other's keys.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string &dir)
    {
        fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~DirectoryLock()
    {
        if (fd_ >= 0)
            close(fd_);  // releases the lock
    }
    DirectoryLock(const DirectoryLock &) = delete;
    DirectoryLock &operator=(const DirectoryLock &) = delete;

private:
    int fd_ = -1;
};

bool replace_file(const std::string &path, const std::string &content, mode_t mode)
{
    std::string dir = directory_of(path);
    std::string base = path.substr(path.rfind('/') + 1);
    std::string tmp = dir + "/." + base + ".XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, mode) == 0 && write_all(fd, content);
    ok = (close(fd) == 0) && ok;
    if (ok && state().test_hook)
        state().test_hook("temp-written");
    if (ok)
        ok = rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}

bool sync_path(const std::string &path, int flags)
{
    int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;  // deleted since: nothing left to sync
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

bool sync_unsynced()
{
    ProfileState &s = state();
    bool ok = true;
    std::vector<std::string> dirs;
    for (const std::string &p : s.unsynced) {
        ok = sync_path(p, O_RDONLY) && ok;
        std::string d = directory_of(p);
        if (std::find(dirs.begin(), dirs.end(), d) == dirs.end())
            dirs.push_back(d);
    }
    for (const std::string &d : dirs)
        ok = sync_path(d, O_RDONLY | O_DIRECTORY) && ok;
    s.unsynced.clear();
    return ok;
}

void sync_at_exit() { sync_unsynced(); }

void note_unsynced(const std::string &path)
{
    ProfileState &s = state();
    if (std::find(s.unsynced.begin(), s.unsynced.end(), path) == s.unsynced.end())
        s.unsynced.push_back(path);
    if (!s.exit_sync_registered) {
        s.exit_sync_registered = true;
        atexit(sync_at_exit);
    }
}

}  // namespace

bool resolve_path(const char *name, bool for_write, std::string &path)
{
    if (!name || !*name)
        return false;
    std::string n(name);
    if (n.find('/') == std::string::npos) {
        std::string windir;
        if (!dirs::windows_directory(windir, for_write))
            return false;
        path = windir + "/" + n;
    } else if (n[0] == '/') {
        path = n;
    } else {
        std::string cwd = dirs::current_directory();
        if (cwd.empty())
            return false;
        path = cwd + "/" + n;
    }
    // Rewrite the file a symbolic link points to, not the link.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = realpath(path.c_str(), nullptr)) {
            path = real;
            free(real);
        }
    }
    return true;
}

const Doc &read_doc(const std::string &path)
{
    CachedFile &f = cached(path);
    refresh(f);
    return f.doc;
}

bool write_doc_with(const std::string &path, EditFn edit, const void *context)
{
    DirectoryLock lock(directory_of(path));
    CachedFile &f = cached(path);
    refresh(f);
    if (!f.readable)
        return false;
    Doc changed = f.doc;
    if (!edit(changed, context))
        return true;  // nothing to do: the file stays as it is
    std::string content = changed.serialize();
    if (!replace_file(path, content, f.exists ? f.mode : new_file_mode()))
        return false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        f.stamp = stamp_of(st);
        f.mode = st.st_mode & 07777;
        f.exists = true;
        f.verified = now();
        f.raw = std::move(content);
        f.doc = std::move(changed);
    } else {
        forget_content(f, true);  // someone removed it at once; read it afresh next time
    }
    note_unsynced(path);
    return true;
}

bool flush_all()
{
    bool ok = sync_unsynced();
    state().files.clear();
    return ok;
}

}  // namespace profile

extern "C" void LayerProfileTestHook(void (*hook)(const char *stage)) { profile::state().test_hook = hook; }
