// Files of a transfer: the send list with its wild cards, the default
// file-open function, received files opened and closed.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "comm.h"

namespace {

constexpr int kMaxDepth = 9;            // subdirectory search of XFER_OPT_RECURSE
constexpr int kMaxNumberedNames = 999;  // "name.1" .. before giving up
constexpr mode_t kFileMode = 0666;      // the umask decides

bool has_wildcard(const std::string &s)
{
    return s.find_first_of("*?[") != std::string::npos;
}

std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

void add_file(XferFileList *list, const std::string &path, const std::string &name)
{
    list->paths.push_back(path);
    list->names.push_back(name);
}

// Adds the regular files of `dir` matching `pattern`, and with `depth` left
// those of its subdirectories. `rel` is the announced prefix.
void search(XferFileList *list, const std::string &dir, const std::string &rel,
            const std::string &pattern, int depth, bool keep_paths)
{
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return;
    std::vector<std::string> files, subdirs;
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..")
            continue;
        std::string full = dir.empty() ? n : dir + "/" + n;
        struct stat st;
        if (stat(full.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth > 0)
                subdirs.push_back(n);
        } else if (S_ISREG(st.st_mode) && fnmatch(pattern.c_str(), n.c_str(), 0) == 0) {
            files.push_back(n);
        }
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    std::sort(subdirs.begin(), subdirs.end());
    for (const std::string &n : files)
        add_file(list, dir.empty() ? n : dir + "/" + n, keep_paths ? rel + n : n);
    for (const std::string &n : subdirs)
        search(list, dir.empty() ? n : dir + "/" + n, rel + n + "/", pattern, depth - 1,
               keep_paths);
}

void build_list(XferSession *s, XferFileList *list)
{
    list->built = true;
    std::string text = s->files ? s->files : "";
    size_t start = 0;
    while (start <= text.size()) {
        size_t sep = text.find_first_of(",;", start);
        if (sep == std::string::npos)
            sep = text.size();
        std::string spec = trim(text.substr(start, sep - start));
        start = sep + 1;
        if (spec.empty())
            continue;
        size_t slash = spec.rfind('/');
        std::string dir = slash == std::string::npos ? "" : spec.substr(0, slash);
        std::string base = slash == std::string::npos ? spec : spec.substr(slash + 1);
        if (slash == 0)
            dir = "/";
        if (has_wildcard(base) || s->options.recurse) {
            std::string rel = s->options.keep_paths && !dir.empty() && dir[0] != '/' ? dir + "/" : "";
            search(list, dir, rel, base, s->options.recurse ? kMaxDepth : 0, s->options.keep_paths);
        } else {
            bool relative = spec[0] != '/';
            add_file(list, spec, s->options.keep_paths && relative ? spec : base);
        }
    }
}

void copy_name(XFER *x, const std::string &name)
{
    snprintf(x->file_name, sizeof x->file_name, "%s", name.c_str());
}

// Creates the directories of a relative path below the current directory.
bool make_parents(const std::string &path)
{
    for (size_t i = path.find('/'); i != std::string::npos; i = path.find('/', i + 1)) {
        std::string dir = path.substr(0, i);
        if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        struct stat st;
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;  // a symbolic link or a file where a directory belongs
    }
    return true;
}

int open_new(XFER *x, const std::string &path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd >= 0)
        copy_name(x, path);
    return fd;
}

int open_create(XFER *x, const std::string &path)
{
    int fd = open_new(x, path);
    for (int n = 1; fd < 0 && errno == EEXIST && n <= kMaxNumberedNames; ++n)
        fd = open_new(x, path + "." + std::to_string(n));
    return fd;
}

// Replace mode: the new file grows beside the old one and takes its name
// when it is whole (xfer_close_receive), so a failed transfer loses nothing.
int open_replace(XFER *x, const std::string &path)
{
    XferSession *s = static_cast<XferSession *>(x->session);
    if (!s || !s->list)
        return QRX_XFER_FILE_OPEN;
    std::string temp = path + ".part";
    int fd = -1;
    for (int n = 0; n < kMaxNumberedNames; ++n) {
        std::string t = n ? temp + std::to_string(n) : temp;
        fd = open(t.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
        if (fd >= 0) {
            temp = t;
            break;
        }
        if (errno != EEXIST)
            break;
    }
    if (fd < 0)
        return QRX_XFER_FILE_OPEN;
    s->list->pending_fd = fd;
    s->list->pending_temp = temp;
    s->list->pending_final = path;
    copy_name(x, path);
    return fd;
}

} // namespace

int _DEFAULTXFERFILEOPENFUNCTION(XFER *xfer, LPCSTR name, int mode)
{
    if (!xfer || !name || !*name)
        return QRX_ERR_INVALID_PARAMETER;
    if (mode == XFER_FILE_READ) {
        int fd = open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return QRX_XFER_FILE_OPEN;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return QRX_XFER_FILE_OPEN;
        }
        return fd;
    }
    std::string path;
    if (name[0] == '/') {
        path = name;  // the program's own full path
    } else {
        XferSession *s = static_cast<XferSession *>(xfer->session);
        char safe[XFER_NAME_SIZE];
        if (!xfer_safe_name(name, s && s->options.keep_paths, safe, sizeof safe))
            return QRX_XFER_BAD_NAME;
        path = safe;
        if (!make_parents(path))
            return QRX_XFER_FILE_OPEN;
    }
    int fd;
    switch (mode) {
    case XFER_FILE_CREATE:
        fd = open_create(xfer, path);
        break;
    case XFER_FILE_APPEND:
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, kFileMode);
        if (fd >= 0)
            copy_name(xfer, path);
        break;
    case XFER_FILE_REPLACE:
        return open_replace(xfer, path);
    default:
        return QRX_ERR_INVALID_PARAMETER;
    }
    return fd < 0 ? QRX_XFER_FILE_OPEN : fd;
}

void SETXFERFILEOPENFUNCTIONPTR(XFER_FILE_OPEN_FUNCTION function)
{
    comm_settings().file_open = function;
}

int xfer_next_send_file(XferSession *s, XferSendFile *out)
{
    if (!s || !s->list || !out)
        return QRX_ERR_INVALID_PARAMETER;
    XferFileList *list = s->list;
    bool first = !list->built;
    if (first)
        build_list(s, list);
    if (list->next >= list->paths.size())
        return first ? QRX_XFER_NO_FILES : 0;
    size_t i = list->next++;
    XFER *x = s->xfer;
    XFER_FILE_OPEN_FUNCTION open_fn = s->file_open ? s->file_open : _DEFAULTXFERFILEOPENFUNCTION;
    copy_name(x, list->paths[i]);
    int fd = open_fn(x, list->paths[i].c_str(), XFER_FILE_READ);
    if (fd < 0) {
        xfer_message(s, "Cannot open %s", list->paths[i].c_str());
        return QRX_XFER_FILE_OPEN;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return QRX_XFER_FILE_OPEN;
    }
    *out = XferSendFile{};
    out->fd = fd;
    snprintf(out->name, sizeof out->name, "%s", list->names[i].c_str());
    out->size = (long)st.st_size;
    out->mtime = st.st_mtime;
    out->mode = st.st_mode & 07777;
    copy_name(x, list->paths[i]);
    x->file_size = out->size;
    x->file_time = (long)out->mtime;
    x->byte_count = 0;
    x->block_count = 0;
    x->resume = 0;
    xfer_message(s, "Opening file %s", x->file_name);
    return 1;
}

void xfer_close_send_file(XferSession *s, XferSendFile *file)
{
    if (file && file->fd >= 0) {
        close(file->fd);
        file->fd = -1;
    }
}

int xfer_open_receive(XferSession *s, const char *sender_name, long size, time_t mtime, int mode)
{
    if (!s || !s->xfer || !sender_name)
        return QRX_ERR_INVALID_PARAMETER;
    if (mode == XFER_FILE_CREATE && s->options.replace)
        mode = XFER_FILE_REPLACE;
    XFER *x = s->xfer;
    x->file_size = size > 0 ? size : 0;
    x->file_time = (long)mtime;
    x->byte_count = 0;
    x->block_count = 0;
    x->resume = mode == XFER_FILE_APPEND;
    copy_name(x, sender_name);
    int fd;
    if (s->file_open) {
        fd = s->file_open(x, sender_name, mode);
    } else {
        // Without the program's function the default sees only relative,
        // safe names: an absolute name from the sender is not taken as given.
        char safe[XFER_NAME_SIZE];
        if (!xfer_safe_name(sender_name, s->options.keep_paths, safe, sizeof safe)) {
            xfer_message(s, "Refused file name %s", sender_name);
            return QRX_XFER_BAD_NAME;
        }
        fd = _DEFAULTXFERFILEOPENFUNCTION(x, safe, mode);
    }
    if (fd < 0) {
        xfer_message(s, "Cannot open %s", x->file_name);
        return fd == QRX_XFER_BAD_NAME ? fd : QRX_XFER_FILE_OPEN;
    }
    if (mode == XFER_FILE_APPEND) {
        struct stat st;
        if (fstat(fd, &st) == 0)
            x->byte_count = (long)st.st_size;
    }
    xfer_message(s, "Opening file %s", x->file_name);
    return fd;
}

int xfer_close_receive(XferSession *s, int fd, BOOL complete)
{
    if (fd < 0)
        return QRX_ERR_INVALID_PARAMETER;
    int rc = QRX_SUCCESS;
    XFER *x = s ? s->xfer : nullptr;
    if (complete && x && x->file_time > 0) {
        struct timespec times[2];
        times[0].tv_sec = x->file_time;
        times[0].tv_nsec = 0;
        times[1] = times[0];
        futimens(fd, times);
    }
    if (close(fd) != 0)
        rc = QRX_XFER_FILE_IO;
    XferFileList *list = s ? s->list : nullptr;
    if (list && list->pending_fd == fd) {
        if (complete && rc == QRX_SUCCESS) {
            if (rename(list->pending_temp.c_str(), list->pending_final.c_str()) != 0)
                rc = QRX_XFER_FILE_IO;
        } else {
            unlink(list->pending_temp.c_str());
        }
        list->pending_fd = -1;
        list->pending_temp.clear();
        list->pending_final.clear();
    }
    if (complete && rc == QRX_SUCCESS && x)
        x->files_done++;
    return rc;
}
