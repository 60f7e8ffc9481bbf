// What the receiver targets share: a hostile sender's bytes fed to one of our
// receiving engines, cut into pieces with time passing between them, in a
// private receive directory; a file stored outside it aborts the run.
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "comm.h"

namespace fuzzrx {

struct Target {
    const char *name;          // of the temporary directory
    const XferEngine *engine;  // the receiver under test
    // Options from the first input byte, set before the engine is made.
    void (*options)(XferSession &session, uint8_t flags);
    // Short waits, so that the time in the input stays meaningful.
    void (*timing)(void *state);
};

inline std::string &root() // holds only "in"; the receiver works in root/in
{
    static std::string r;
    return r;
}

inline long discard(void *, const BYTE *, size_t n) { return long(n); }

inline void remove_root()
{
    rmdir((root() + "/in").c_str());
    rmdir(root().c_str());
}

inline void setup(const char *name)
{
    std::string tmpl = std::string("/tmp/") + name + "-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        abort();
    root() = tmpl;
    std::string in = tmpl + "/in";
    if (mkdir(in.c_str(), 0700) != 0 || chdir(in.c_str()) != 0)
        abort();
    atexit(remove_root);
}

inline int remove_entry(const char *path, const struct stat *, int, struct FTW *f)
{
    if (f->level > 0)
        remove(path);
    return 0;
}

// Removes what a run stored; aborts when anything landed outside "in".
inline void check_and_clean()
{
    DIR *d = opendir(root().c_str());
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != ".." && n != "in") {
            fprintf(stderr, "file written outside the receive directory: %s\n", n.c_str());
            abort();
        }
    }
    closedir(d);
    // FTW_PHYS: a link among the received files is removed, never followed
    nftw(".", remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

inline int run(const Target &t, const uint8_t *data, size_t size)
{
    if (root().empty())
        setup(t.name);
    XFER x{};
    XferFileList list;
    XferSession s{};
    s.xfer = &x;
    s.list = &list;
    s.sink.write = discard;
    t.options(s, size > 0 ? data[0] : 0);
    x.session = &s;
    const XferEngine &e = *t.engine;
    void *st = e.create(&s);
    if (t.timing)
        t.timing(st);
    DWORD now = 0;
    int rc = e.start(st, now);
    // Pieces: a byte below 8 at a piece boundary lets 0-7 seconds pass.
    size_t at = 0;
    while ((rc == XFER_RUNNING || rc == XFER_BUSY) && at < size) {
        size_t n = std::min<size_t>(size - at, 1 + data[at] % 64 * 16);
        rc = e.feed(st, data + at, n, now);
        at += n;
        now += (at < size && data[at - 1] < 8) ? data[at - 1] * 1000u : 1u;
        if (rc == XFER_RUNNING || rc == XFER_BUSY)
            rc = e.tick(st, now);
    }
    e.destroy(st);
    if (list.pending_fd >= 0)
        xfer_close_receive(&s, list.pending_fd, FALSE);
    check_and_clean();
    return 0;
}

} // namespace fuzzrx
