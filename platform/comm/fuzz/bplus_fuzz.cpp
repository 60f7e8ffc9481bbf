// libFuzzer target: a hostile CompuServe host against our B+ terminal side.
// The input is what arrives on the line, cut into pieces with time passing
// between them; downloaded files must stay inside the receive directory.
//
// Build: as the other targets of this folder (-DPLOVAN_FUZZ=ON with clang).
//   ./bplus_fuzz -max_total_time=60
#include <dirent.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "bplus_engine.h"
#include "comm.h"

namespace {

std::string g_root;  // holds only "in"; the terminal works in root/in

long discard(void *, const BYTE *, size_t n) { return long(n); }

void setup() {
    char tmpl[] = "/tmp/bplus-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    g_root = tmpl;
    std::string in = g_root + "/in";
    if (mkdir(in.c_str(), 0700) != 0 || chdir(in.c_str()) != 0) abort();
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *f) {
    if (f->level > 0) remove(path);
    return 0;
}

// Removes what a run stored; aborts when anything landed outside "in".
void check_and_clean() {
    DIR *d = opendir(g_root.c_str());
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != ".." && n != "in") {
            fprintf(stderr, "file written outside the receive directory: %s\n", n.c_str());
            abort();
        }
    }
    closedir(d);
    nftw(".", remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (g_root.empty()) setup();
    // A file the host may ask for.
    FILE *f = fopen("UP.BIN", "w");
    if (f) {
        fputs("upload me", f);
        fclose(f);
    }
    XFER x{};
    XferFileList list;
    XferSession s{};
    s.xfer = &x;
    s.list = &list;
    s.sink.write = discard;
    s.options.keep_paths = size > 0 && (data[0] & 1);
    x.session = &s;
    void *st = bplus_engine.create(&s);
    DWORD now = 0;
    int rc = bplus_engine.start(st, now);
    // Pieces: a byte below 8 at a piece boundary lets that many timeouts pass.
    size_t at = 0;
    while ((rc == XFER_RUNNING || rc == XFER_BUSY) && at < size) {
        size_t n = std::min<size_t>(size - at, 1 + data[at] % 64 * 16);
        rc = bplus_engine.feed(st, data + at, n, now);
        at += n;
        now += (at < size && data[at - 1] < 8) ? data[at - 1] * BP_TIMEOUT_MS : 1u;
        if (rc == XFER_RUNNING || rc == XFER_BUSY) rc = bplus_engine.tick(st, now);
    }
    bplus_engine.destroy(st);
    if (list.pending_fd >= 0) xfer_close_receive(&s, list.pending_fd, FALSE);
    check_and_clean();
    return 0;
}
