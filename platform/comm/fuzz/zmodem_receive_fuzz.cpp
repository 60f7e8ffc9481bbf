// libFuzzer target: a hostile ZMODEM sender against our receiver. The input
// is what arrives on the line, cut into pieces with time passing between
// them; received files must stay inside the receive directory.
//
// Build (clang with libFuzzer, ASan and UBSan), from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined \
//     -Iplatform/comm -Iplatform/comm/include -Iplatform/win/include \
//     platform/comm/fuzz/zmodem_receive_fuzz.cpp platform/comm/zmodem_*.cpp \
//     platform/comm/xfer_*.cpp platform/comm/comm_settings.cpp \
//     -Lbuild/bin -lwinkernel -Wl,-rpath,build/bin -o zmodem_receive_fuzz
//   ./zmodem_receive_fuzz -max_total_time=60
#include <dirent.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "comm.h"
#include "zmodem_engine.h"

namespace {

std::string g_root; // holds only "in"; the receiver works in root/in

long discard(void *, const BYTE *, size_t n) { return long(n); }

void remove_root()
{
    std::string in = g_root + "/in";
    rmdir(in.c_str());
    rmdir(g_root.c_str());
}

void setup()
{
    char tmpl[] = "/tmp/zmodem-fuzz-XXXXXX";
    if (!mkdtemp(tmpl))
        abort();
    g_root = tmpl;
    std::string in = g_root + "/in";
    if (mkdir(in.c_str(), 0700) != 0 || chdir(in.c_str()) != 0)
        abort();
    atexit(remove_root);
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *f)
{
    if (f->level > 0)
        remove(path);
    return 0;
}

// Removes what a run stored; aborts when anything landed outside "in".
void check_and_clean()
{
    DIR *d = opendir(g_root.c_str());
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (g_root.empty())
        setup();
    XFER x{};
    XferFileList list;
    XferSession s{};
    s.xfer = &x;
    s.list = &list;
    s.sink.write = discard;
    s.options.keep_paths = size > 0 && (data[0] & 1); // both name rules
    x.session = &s;
    void *st = zmodem_receive_engine.create(&s);
    DWORD now = 0;
    int rc = zmodem_receive_engine.start(st, now);
    // Pieces: a byte below 8 at a piece boundary lets 0-7 seconds pass.
    size_t at = 0;
    while ((rc == XFER_RUNNING || rc == XFER_BUSY) && at < size) {
        size_t n = std::min<size_t>(size - at, 1 + data[at] % 64 * 16);
        rc = zmodem_receive_engine.feed(st, data + at, n, now);
        at += n;
        now += (at < size && data[at - 1] < 8) ? data[at - 1] * 1000u : 1u;
        if (rc == XFER_RUNNING || rc == XFER_BUSY)
            rc = zmodem_receive_engine.tick(st, now);
    }
    zmodem_receive_engine.destroy(st);
    if (list.pending_fd >= 0)
        xfer_close_receive(&s, list.pending_fd, FALSE);
    check_and_clean();
    return 0;
}
