// ZMODEM against lrzsz in both directions, through the exported calls on a
// port over a socket pair and over a pseudo-terminal pair (socat): batches
// with every byte value, runs of ZDLE/XON/XOFF/0xFF, an empty file and names
// with spaces; lrzsz's options (escape all, CRC-16, 8K blocks); resume.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "commtest.h"

namespace {

enum class Line { Sockets, Ptys };

const char *line_name(Line l) { return l == Line::Sockets ? "sockets" : "ptys"; }

// One end for lrzsz, one for our port.
struct Link {
    int fds[2] = {-1, -1};
    PtyPair pty;
    int peer_fd = -1;
    PORT *port = nullptr;

    bool open(Line kind, const std::string &dir)
    {
        if (kind == Line::Sockets) {
            if (!socket_pair(fds))
                return false;
            port = QrxOpenFdPort(fds[0], fds[0], FALSE);
            peer_fd = fds[1];
        } else {
            if (!pty.start(dir))
                return false;
            port = QrxOpenDevicePort(pty.a.c_str(), 115200, 'N', 8, 1);
            peer_fd = open_raw_tty(pty.b);
        }
        return port && port->status >= 0 && peer_fd >= 0;
    }
    ~Link()
    {
        _FREEPORT(port);
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
        if (fds[1] != peer_fd && peer_fd >= 0)
            close(peer_fd);
    }
};

struct Batch {
    std::vector<std::string> names, paths;
    std::string list; // for our sender
};

Batch make_batch(const std::string &dir, size_t scale = 1)
{
    Batch b;
    struct F {
        const char *name;
        Fill fill;
        size_t size;
    } files[] = {
        {"every byte.bin", Fill::AllBytes, 70000 * scale},
        {"special runs", Fill::SpecialRuns, 60000 * scale},
        {"empty", Fill::Random, 0},
        {"random.dat", Fill::Random, 250000 * scale},
    };
    for (auto &f : files) {
        b.names.push_back(f.name);
        b.paths.push_back(make_file(dir, f.name, f.fill, f.size, 3));
        b.list += (b.list.empty() ? "" : ",") + b.paths.back();
    }
    return b;
}

void expect_same(const Batch &b, const std::string &dir)
{
    for (size_t i = 0; i < b.names.size(); ++i) {
        std::string why;
        EXPECT_TRUE(same_file(b.paths[i], dir + "/" + b.names[i], &why)) << b.names[i] << ": " << why;
    }
}

// Our receiver stores relative names in the current directory.
struct InDir {
    char old[4096];
    explicit InDir(const std::string &dir)
    {
        if (!getcwd(old, sizeof old))
            old[0] = 0;
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InDir()
    {
        if (old[0] && chdir(old) != 0)
            ADD_FAILURE() << "cannot return to " << old;
    }
};

std::vector<std::string> g_messages;
void CALLBACK keep_message(LPCSTR text) { g_messages.push_back(text); }
bool said(const std::string &start)
{
    for (const std::string &m : g_messages)
        if (m.rfind(start, 0) == 0)
            return true;
    return false;
}

std::string mkdir_in(const TempDir &t, const char *name)
{
    std::string d = t.file(name);
    mkdir(d.c_str(), 0700);
    return d;
}

} // namespace

TEST(ZmodemLrzsz, OurSenderToRz)
{
    struct Case {
        const char *what;
        XferOptions o;
    };
    std::vector<Case> cases(3);
    cases[0].what = "streaming";
    cases[1].what = "window";
    cases[1].o.no_streaming = TRUE;
    cases[2].what = "escape all";
    cases[2].o.escape_all = TRUE;
    for (Line line : {Line::Sockets, Line::Ptys})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(line_name(line)) + " " + c.what);
            TempDir tmp;
            std::string in = mkdir_in(tmp, "in"), out = mkdir_in(tmp, "out");
            Batch b = make_batch(in);
            Link link;
            ASSERT_TRUE(link.open(line, tmp.path()));
            Peer rz;
            ASSERT_TRUE(rz.start({peer_path("rz"), "-b", "-y"}, link.peer_fd, out, tmp.file("rz.log")));
            int rc = c.o.no_streaming
                         ? _ZMODEMSENDWITHOPTIONS(link.port, b.list.c_str(), nullptr, nullptr,
                                                  XFER_OPT_NO_STREAMING, 0)
                     : c.o.escape_all
                         ? _ZMODEMSENDWITHOPTIONS(link.port, b.list.c_str(), nullptr, nullptr,
                                                  XFER_OPT_ESCAPE_ALL, 0)
                         : _ZMODEMSENDWITHOPTIONS(link.port, b.list.c_str(), nullptr, nullptr,
                                                  XFER_OPT_EMPTY, 0);
            EXPECT_EQ(rc, QRX_SUCCESS);
            EXPECT_EQ(rz.wait(), 0) << read_file(tmp.file("rz.log"));
            expect_same(b, out);
        }
}

TEST(ZmodemLrzsz, SzToOurReceiver)
{
    struct Case {
        const char *what;
        std::vector<std::string> flags;
        int option = XFER_OPT_EMPTY; // of our receiver
    };
    const Case cases[] = {
        {"default", {"-b"}},
        {"escape all", {"-b", "-e"}},
        {"CRC-16", {"-b", "-o"}},
        {"8K blocks", {"-b", "-8"}},
        {"window", {"-b", "-w", "8192"}},
        {"receiver holds the port", {"-b"}, XFER_OPT_HOLD_PORT},
    };
    for (Line line : {Line::Sockets, Line::Ptys})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(line_name(line)) + " " + c.what);
            TempDir tmp;
            std::string in = mkdir_in(tmp, "in"), out = mkdir_in(tmp, "out");
            Batch b = make_batch(in);
            Link link;
            ASSERT_TRUE(link.open(line, tmp.path()));
            std::vector<std::string> argv = {peer_path("sz")};
            argv.insert(argv.end(), c.flags.begin(), c.flags.end());
            argv.insert(argv.end(), b.names.begin(), b.names.end());
            Peer sz;
            ASSERT_TRUE(sz.start(argv, link.peer_fd, in, tmp.file("sz.log")));
            int rc;
            {
                InDir at(out);
                rc = _ZMODEMRECEIVEWITHOPTIONS(link.port, nullptr, nullptr, c.option, 0);
            }
            EXPECT_EQ(rc, QRX_SUCCESS);
            EXPECT_EQ(sz.wait(), 0) << read_file(tmp.file("sz.log"));
            expect_same(b, out);
        }
}

TEST(ZmodemLrzsz, ResumeBothWays)
{
    // a file cut short on the receiving side continues from where it stopped
    TempDir tmp;
    std::string in = mkdir_in(tmp, "in"), out = mkdir_in(tmp, "out");
    std::string whole = make_data(Fill::Random, 300000, 9);
    std::string path = in + "/part.bin";
    write_file(path, whole);
    {
        write_file(out + "/part.bin", whole.substr(0, 100000));
        Link link;
        ASSERT_TRUE(link.open(Line::Sockets, tmp.path()));
        Peer sz;
        ASSERT_TRUE(sz.start({peer_path("sz"), "-b", "-r", "part.bin"}, link.peer_fd, in,
                             tmp.file("sz.log")));
        int rc;
        {
            InDir at(out);
            g_messages.clear();
            rc = _ZMODEMRECEIVEWITHOPTIONS(link.port, keep_message, nullptr, XFER_OPT_EMPTY, 0);
        }
        EXPECT_EQ(rc, QRX_SUCCESS);
        EXPECT_EQ(sz.wait(), 0);
        EXPECT_TRUE(same_file(path, out + "/part.bin"));
        EXPECT_TRUE(said("Resuming part.bin at 100000"));
    }
    {
        write_file(out + "/part.bin", whole.substr(0, 200000));
        Link link;
        ASSERT_TRUE(link.open(Line::Sockets, tmp.path()));
        Peer rz;
        ASSERT_TRUE(rz.start({peer_path("rz"), "-b", "-r"}, link.peer_fd, out, tmp.file("rz.log")));
        g_messages.clear();
        EXPECT_EQ(_ZMODEMSENDWITHOPTIONS(link.port, path.c_str(), keep_message, nullptr,
                                         XFER_OPT_RESUME, 0),
                  QRX_SUCCESS);
        EXPECT_EQ(rz.wait(), 0) << read_file(tmp.file("rz.log"));
        EXPECT_TRUE(same_file(path, out + "/part.bin"));
        EXPECT_TRUE(said("Resuming at 199680")); // lrzsz rounds down to its block
    }
}

// sz's file management flags against a file of that name already here: the
// old file is never touched; a file taken is stored beside it ("name.1").
TEST(ZmodemLrzsz, FileManagementFlagsOfSz)
{
    struct Case {
        const char *what;
        const char *flag;
        long src_mtime, src_size; // ours: mtime 2000000000, 1000 bytes
        bool taken;
    };
    const Case cases[] = {
        {"no flag", nullptr, 1000000000, 500, true},
        {"protect", "-p", 2100000000, 5000, false},
        {"newer, and it is", "-n", 2100000000, 500, true},
        {"newer, and it is not", "-n", 1000000000, 5000, false},
        {"newer or longer, longer", "-N", 1000000000, 5000, true},
        {"newer or longer, neither", "-N", 1000000000, 500, false},
        {"overwrite asked, kept anyway", "-y", 1000000000, 500, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        std::string in = mkdir_in(tmp, "in"), out = mkdir_in(tmp, "out");
        std::string theirs = make_data(Fill::Random, size_t(c.src_size), 3);
        std::string ours = make_data(Fill::Text, 1000, 4);
        write_file(in + "/f.bin", theirs);
        write_file(out + "/f.bin", ours);
        struct timeval src_t[2] = {{c.src_mtime, 0}, {c.src_mtime, 0}};
        struct timeval dst_t[2] = {{2000000000, 0}, {2000000000, 0}};
        ASSERT_EQ(0, utimes((in + "/f.bin").c_str(), src_t));
        ASSERT_EQ(0, utimes((out + "/f.bin").c_str(), dst_t));
        Link link;
        ASSERT_TRUE(link.open(Line::Sockets, tmp.path()));
        std::vector<std::string> argv = {peer_path("sz"), "-b"};
        if (c.flag)
            argv.push_back(c.flag);
        argv.push_back("f.bin");
        Peer sz;
        ASSERT_TRUE(sz.start(argv, link.peer_fd, in, tmp.file("sz.log")));
        int rc;
        {
            InDir at(out);
            g_messages.clear();
            rc = _ZMODEMRECEIVEWITHOPTIONS(link.port, keep_message, nullptr, 0);
        }
        EXPECT_EQ(rc, QRX_SUCCESS);
        EXPECT_EQ(sz.wait(), 0) << read_file(tmp.file("sz.log"));
        EXPECT_EQ(read_file(out + "/f.bin"), ours);
        if (c.taken) {
            EXPECT_EQ(read_file(out + "/f.bin.1"), theirs);
        } else {
            EXPECT_NE(0, access((out + "/f.bin.1").c_str(), F_OK));
            EXPECT_TRUE(said("Skipped f.bin"));
        }
    }
}

TEST(ZmodemLrzsz, CancelStopsTheOtherEnd)
{
    // FT_IDLE stops our sender: rz hears the CAN sequence and gives up;
    // then sz is stopped the same way by our receiver
    static XFER *seen;
    auto stop_after_a_megabyte = [](XFER *x) {
        seen = x;
        if (x->byte_count > (1 << 20))
            x->status = QRX_XFER_ABORTED;
    };
    TempDir tmp;
    std::string in = mkdir_in(tmp, "in"), out = mkdir_in(tmp, "out");
    std::string path = make_file(in, "big.bin", Fill::Random, 16u << 20, 5);
    for (Line line : {Line::Sockets, Line::Ptys}) {
        SCOPED_TRACE(line_name(line));
        {
            Link link;
            ASSERT_TRUE(link.open(line, tmp.path()));
            Peer rz;
            ASSERT_TRUE(rz.start({peer_path("rz"), "-b", "-y"}, link.peer_fd, out, tmp.file("rz.log")));
            EXPECT_EQ(_ZMODEMSENDWITHOPTIONS(link.port, path.c_str(), nullptr, stop_after_a_megabyte, 0),
                      QRX_XFER_ABORTED);
            int code = rz.wait(20000);
            EXPECT_NE(code, 0);
            EXPECT_NE(code, -1) << "rz did not stop by itself";
        }
        {
            Link link;
            ASSERT_TRUE(link.open(line, tmp.path()));
            Peer sz;
            ASSERT_TRUE(sz.start({peer_path("sz"), "-b", "big.bin"}, link.peer_fd, in, tmp.file("sz.log")));
            int rc;
            {
                InDir at(out);
                rc = _ZMODEMRECEIVEWITHOPTIONS(link.port, nullptr, stop_after_a_megabyte, 0);
            }
            EXPECT_EQ(rc, QRX_XFER_ABORTED);
            // sz may be blocked writing into a full line: take what it still
            // sends, so that it reads the cancel (the program drains too)
            std::atomic<bool> done{false};
            std::thread drain([&] {
                char buf[65536];
                while (!done) {
                    pollfd p{link.port->read_fd, POLLIN, 0};
                    if (poll(&p, 1, 50) > 0 && read(link.port->read_fd, buf, sizeof buf) <= 0)
                        break;
                }
            });
            int code = sz.wait(20000);
            done = true;
            drain.join();
            EXPECT_NE(code, 0);
            EXPECT_NE(code, -1) << "sz did not stop by itself";
        }
    }
}

// 200 MB each way over the socket pair; slow, so on its own.
TEST(ZmodemLrzszSlow, TwoHundredMegabytesEachWay)
{
    TempDir tmp;
    std::string in = mkdir_in(tmp, "in"), out = mkdir_in(tmp, "out"), back = mkdir_in(tmp, "back");
    std::string path = make_file(in, "big.bin", Fill::Random, 200u << 20, 4);
    {
        Link link;
        ASSERT_TRUE(link.open(Line::Sockets, tmp.path()));
        Peer rz;
        ASSERT_TRUE(rz.start({peer_path("rz"), "-b", "-y"}, link.peer_fd, out, tmp.file("rz.log")));
        EXPECT_EQ(_ZMODEMSENDWITHOPTIONS(link.port, path.c_str(), nullptr, nullptr, 0), QRX_SUCCESS);
        EXPECT_EQ(rz.wait(300000), 0);
        EXPECT_TRUE(same_file(path, out + "/big.bin"));
    }
    unlink((out + "/big.bin").c_str());
    {
        Link link;
        ASSERT_TRUE(link.open(Line::Sockets, tmp.path()));
        Peer sz;
        ASSERT_TRUE(sz.start({peer_path("sz"), "-b", "big.bin"}, link.peer_fd, in, tmp.file("sz.log")));
        int rc;
        {
            InDir at(back);
            rc = _ZMODEMRECEIVEWITHOPTIONS(link.port, nullptr, nullptr, 0);
        }
        EXPECT_EQ(rc, QRX_SUCCESS);
        EXPECT_EQ(sz.wait(300000), 0);
        EXPECT_TRUE(same_file(path, back + "/big.bin"));
    }
}
