// The transfer framework: options, names, the default file-open function,
// the send list and the driver's cancel paths, with a toy engine.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commtest.h"

namespace {

int call_options(const int *allowed, XferOptions *out, ...)
{
    va_list ap;
    va_start(ap, out);
    int rc = xfer_options(ap, allowed, out);
    va_end(ap);
    return rc;
}

TEST(XferOptions, KnownAllowedUnknownAndManagementOrder)
{
    static const int zsend[] = {XFER_OPT_NO_STREAMING, XFER_OPT_RECURSE, XFER_OPT_ZMNEW,
                                XFER_OPT_ZMNEWL, XFER_OPT_ZMCLOB, 0};
    XferOptions o{};
    EXPECT_EQ(QRX_SUCCESS, call_options(zsend, &o, XFER_OPT_EMPTY, XFER_OPT_NO_STREAMING,
                                        XFER_OPT_ZMNEW, XFER_OPT_EMPTY, XFER_OPT_ZMCLOB, 0));
    EXPECT_TRUE(o.no_streaming);
    EXPECT_FALSE(o.recurse);
    EXPECT_EQ(XFER_ZM_CLOB, o.management);  // the last management option wins
    // A code the protocol does not take, and one nobody knows: -7.
    EXPECT_EQ(QRX_ERR_INVALID_PARAMETER, call_options(zsend, &o, XFER_OPT_HOLD_PORT, 0));
    EXPECT_EQ(QRX_ERR_INVALID_PARAMETER, call_options(zsend, &o, 4711, 0));
    EXPECT_EQ(QRX_SUCCESS, call_options(zsend, &o, 0));
}

TEST(XferSafeName, SenderNamesStayInTheDirectory)
{
    struct Case {
        const char *in;
        BOOL keep;
        const char *out;  // nullptr: refused
    } cases[] = {
        {"report.txt", FALSE, "report.txt"},
        {"../../etc/passwd", FALSE, "passwd"},
        {"/etc/passwd", FALSE, "passwd"},
        {"C:\\DOS\\CONFIG.SYS", FALSE, "CONFIG.SYS"},
        {".profile", FALSE, "profile"},
        {"dir/.hidden", TRUE, "dir/hidden"},
        {"a/b/c.txt", TRUE, "a/b/c.txt"},
        {"/abs/x", TRUE, "abs/x"},
        {"a/../../x", TRUE, nullptr},
        {"..", FALSE, nullptr},
        {"", FALSE, nullptr},
        {"///", FALSE, nullptr},
        {"bad\x1b[2Jname", FALSE, nullptr},
        {"name with spaces.txt", FALSE, "name with spaces.txt"},
    };
    for (const Case &c : cases) {
        char out[XFER_NAME_SIZE];
        BOOL ok = xfer_safe_name(c.in, c.keep, out, sizeof out);
        if (!c.out) {
            EXPECT_FALSE(ok) << c.in;
        } else {
            ASSERT_TRUE(ok) << c.in;
            EXPECT_STREQ(c.out, out) << c.in;
        }
    }
}

// Runs code in `dir` as the current directory.
struct InDir {
    char old[4096];
    explicit InDir(const std::string &dir)
    {
        if (!getcwd(old, sizeof old) || chdir(dir.c_str()) != 0)
            ADD_FAILURE() << dir;
    }
    ~InDir()
    {
        if (chdir(old) != 0)
            ADD_FAILURE();
    }
};

TEST(XferDefaultOpen, NeverOverwritesAndNumbersNames)
{
    TempDir dir;
    InDir in(dir.path());
    write_file("report.txt", "old");
    XFER x{};
    int fd = _DEFAULTXFERFILEOPENFUNCTION(&x, "report.txt", XFER_FILE_CREATE);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_STREQ("report.txt.1", x.file_name);
    fd = _DEFAULTXFERFILEOPENFUNCTION(&x, "../report.txt", XFER_FILE_CREATE);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_STREQ("report.txt.2", x.file_name);
    EXPECT_EQ("old", read_file(dir.file("report.txt")));
    // Append keeps what is there; a symbolic link is not followed.
    fd = _DEFAULTXFERFILEOPENFUNCTION(&x, "report.txt", XFER_FILE_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(3, write(fd, "new", 3));
    close(fd);
    EXPECT_EQ("oldnew", read_file(dir.file("report.txt")));
    ASSERT_EQ(0, symlink("/etc/passwd", "link"));
    EXPECT_LT(_DEFAULTXFERFILEOPENFUNCTION(&x, "link", XFER_FILE_APPEND), 0);
    EXPECT_EQ(QRX_XFER_BAD_NAME, _DEFAULTXFERFILEOPENFUNCTION(&x, "..", XFER_FILE_CREATE));
    EXPECT_EQ(QRX_ERR_INVALID_PARAMETER, _DEFAULTXFERFILEOPENFUNCTION(&x, "a", 99));
    EXPECT_EQ(QRX_XFER_FILE_OPEN, _DEFAULTXFERFILEOPENFUNCTION(&x, dir.path().c_str(), XFER_FILE_READ));
}

TEST(XferReceive, ReplaceKeepsTheOldFileUntilTheNewOneIsWhole)
{
    TempDir dir;
    InDir in(dir.path());
    write_file("data.bin", "precious");
    XFER x{};
    XferFileList list;
    XferSession s{};
    s.xfer = &x;
    s.list = &list;
    s.options.replace = TRUE;
    x.session = &s;
    int fd = xfer_open_receive(&s, "data.bin", 5, 0, XFER_FILE_CREATE);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(3, write(fd, "par", 3));
    EXPECT_EQ(QRX_SUCCESS, xfer_close_receive(&s, fd, FALSE));
    EXPECT_EQ("precious", read_file("data.bin"));
    EXPECT_NE(0, access("data.bin.part", F_OK));

    fd = xfer_open_receive(&s, "data.bin", 5, 1000000000, XFER_FILE_CREATE);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(5, write(fd, "whole", 5));
    EXPECT_EQ(QRX_SUCCESS, xfer_close_receive(&s, fd, TRUE));
    EXPECT_EQ("whole", read_file("data.bin"));
    struct stat st;
    ASSERT_EQ(0, stat("data.bin", &st));
    EXPECT_EQ(1000000000, st.st_mtime);  // the sender's time
    EXPECT_EQ(1, x.files_done);
}

TEST(XferSendList, SeparatorsWildcardsSpacesAndMissingFiles)
{
    TempDir dir;
    make_file(dir.path(), "a.txt", Fill::Text, 10);
    make_file(dir.path(), "b c.txt", Fill::Text, 20);
    make_file(dir.path(), "d.bin", Fill::Random, 30);
    ASSERT_EQ(0, mkdir(dir.file("sub").c_str(), 0700));
    make_file(dir.file("sub"), "e.txt", Fill::Text, 40);

    struct Case {
        std::string list;
        bool recurse, keep;
        std::vector<std::string> names;
        int end;  // what follows the last file
    } cases[] = {
        {dir.file("a.txt") + "," + dir.file("b c.txt") + " ", false, false, {"a.txt", "b c.txt"}, 0},
        {dir.file("*.txt") + ";" + dir.file("d.bin"), false, false, {"a.txt", "b c.txt", "d.bin"}, 0},
        {dir.file("*.txt"), true, false, {"a.txt", "b c.txt", "e.txt"}, 0},
        {dir.file("nothing*"), false, false, {}, QRX_XFER_NO_FILES},
        {dir.file("a.txt") + "," + dir.file("gone.txt"), false, false, {"a.txt"}, QRX_XFER_FILE_OPEN},
    };
    for (const Case &c : cases) {
        XFER x{};
        XferFileList list;
        XferSession s{};
        s.xfer = &x;
        s.list = &list;
        s.files = c.list.c_str();
        s.options.recurse = c.recurse;
        std::vector<std::string> got;
        XferSendFile f;
        int rc;
        while ((rc = xfer_next_send_file(&s, &f)) == 1) {
            got.push_back(f.name);
            EXPECT_EQ(f.size, x.file_size);
            xfer_close_send_file(&s, &f);
        }
        EXPECT_EQ(c.names, got) << c.list;
        EXPECT_EQ(c.end, rc) << c.list;
    }
}

// A toy protocol for the driver and the link simulator: the sender writes
// the file's bytes and a final 0x04 (bytes 0x04 and 0x10 sent as 0x10 x^0x40);
// the receiver stores them under the name "toy.out" and answers 'K'.
struct Toy {
    XferSession *s;
    XferSendFile file{};
    int fd = -1;
    bool escape = false;
    bool ended = false;
};

void *toy_create(XferSession *s)
{
    return new Toy{s};
}
int toy_start(void *p, DWORD)
{
    Toy *t = static_cast<Toy *>(p);
    if (t->s->xfer->sending) {
        int rc = xfer_next_send_file(t->s, &t->file);
        return rc < 0 ? rc : XFER_BUSY;
    }
    t->fd = xfer_open_receive(t->s, "toy.out", 0, 0, XFER_FILE_CREATE);
    return t->fd < 0 ? t->fd : XFER_RUNNING;
}
int toy_feed(void *p, const BYTE *d, size_t n, DWORD)
{
    Toy *t = static_cast<Toy *>(p);
    if (t->s->xfer->sending)
        return n && d[0] == 'K' ? XFER_DONE : XFER_RUNNING;
    for (size_t i = 0; i < n; ++i) {
        BYTE b = d[i];
        if (!t->escape && b == 0x10) {
            t->escape = true;
            continue;
        }
        if (!t->escape && b == 0x04) {
            int rc = xfer_close_receive(t->s, t->fd, TRUE);
            t->fd = -1;
            xfer_write(t->s, "K", 1);
            return rc < 0 ? rc : XFER_DONE;
        }
        if (t->escape)
            b ^= 0x40;
        t->escape = false;
        if (write(t->fd, &b, 1) != 1)
            return QRX_XFER_FILE_IO;
        t->s->xfer->byte_count++;
    }
    return XFER_RUNNING;
}
int toy_tick(void *p, DWORD)
{
    Toy *t = static_cast<Toy *>(p);
    if (!t->s->xfer->sending || t->ended)
        return XFER_RUNNING;
    BYTE in[512], out[1100];
    ssize_t n = read(t->file.fd, in, sizeof in);
    if (n < 0)
        return QRX_XFER_FILE_IO;
    size_t m = 0;
    for (ssize_t i = 0; i < n; ++i) {
        if (in[i] == 0x04 || in[i] == 0x10) {
            out[m++] = 0x10;
            out[m++] = in[i] ^ 0x40;
        } else {
            out[m++] = in[i];
        }
    }
    if (n == 0) {
        out[m++] = 0x04;
        t->ended = true;
    }
    long rc = xfer_write(t->s, out, m);
    t->s->xfer->byte_count += n;
    return rc < 0 ? (int)rc : (t->ended ? XFER_RUNNING : XFER_BUSY);
}
void toy_cancel(void *p)
{
    xfer_write(static_cast<Toy *>(p)->s, "\x18\x18", 2);
}
void toy_destroy(void *p)
{
    Toy *t = static_cast<Toy *>(p);
    if (t->fd >= 0)
        xfer_close_receive(t->s, t->fd, FALSE);
    if (t->file.fd >= 0 && t->s->xfer->sending)
        xfer_close_send_file(t->s, &t->file);
    delete t;
}
const XferEngine kToy = {"toy", toy_create, toy_start, toy_feed, toy_tick, toy_cancel, toy_destroy};

TEST(XferDriver, ToyEnginesOverASocketPair)
{
    TempDir dir;
    std::string src = make_file(dir.path(), "src.bin", Fill::SpecialRuns, 100000);
    ASSERT_EQ(0, mkdir(dir.file("in").c_str(), 0700));
    int fds[2];
    ASSERT_TRUE(socket_pair(fds));
    pid_t child = fork();
    if (child == 0) {
        PORT *p = QrxOpenFdPort(fds[1], fds[1], FALSE);
        XferCall call = xfer_call_init(p, &kToy, QRX_PROTO_XMODEM, TRUE, src.c_str(), nullptr, nullptr);
        _exit(xfer_call(&call) == QRX_SUCCESS ? 0 : 1);
    }
    InDir in(dir.file("in"));
    PORT *p = QrxOpenFdPort(fds[0], fds[0], FALSE);
    XferCall call = xfer_call_init(p, &kToy, QRX_PROTO_XMODEM, FALSE, nullptr, nullptr, nullptr);
    EXPECT_EQ(QRX_SUCCESS, xfer_call(&call));
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(0, status);
    std::string why;
    EXPECT_TRUE(same_file(src, dir.file("in/toy.out"), &why)) << why;
    _FREEPORT(p);
    close(fds[0]);
    close(fds[1]);
}

// FT_IDLE stopping a transfer gives -605 after the engine's cancel; the port
// idle function abandoning a wait gives -16.
int g_idle_calls;
void CALLBACK stop_idle(XFER *x)
{
    if (++g_idle_calls == 3)
        x->status = QRX_XFER_ABORTED;
}
// As the program's does for a ZMODEM send: the cancel bytes, then -16.
int CALLBACK abandon_port_idle(PORT *port)
{
    WRITESTRING(port, "\x18\x18\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b\b\b", 20);
    return QRX_ERR_USER_ABORT;
}

TEST(XferDriver, CancelFromFtIdleAndFromThePortIdleFunction)
{
    TempDir dir;
    InDir in(dir.path());
    int fds[2];
    ASSERT_TRUE(socket_pair(fds));
    PORT *p = QrxOpenFdPort(fds[0], fds[0], FALSE);
    g_idle_calls = 0;
    XferCall call = xfer_call_init(p, &kToy, QRX_PROTO_XMODEM, FALSE, nullptr, nullptr, stop_idle);
    EXPECT_EQ(QRX_XFER_ABORTED, xfer_call(&call));
    char got[4] = {};
    EXPECT_EQ(2, read(fds[1], got, sizeof got));  // the engine's cancel went out
    EXPECT_STREQ("\x18\x18", got);

    SETPORTIDLEFUNCTIONPTR(abandon_port_idle);
    call.idle = nullptr;
    EXPECT_EQ(QRX_ERR_USER_ABORT, xfer_call(&call));
    char cancel[32] = {};
    EXPECT_EQ(20, read(fds[1], cancel, sizeof cancel));
    EXPECT_EQ(std::string(10, '\x18') + std::string(10, '\b'), std::string(cancel, 20));
    EXPECT_EQ(QRX_ERR_USER_ABORT, READCHARTIMED(p, 5000));
    SETPORTIDLEFUNCTIONPTR(nullptr);
    EXPECT_EQ(QRX_ERR_TIMEOUT, READCHARTIMED(p, 50));
    EXPECT_EQ(QRX_ERR_BAD_PORT, xfer_call(&(call.port = nullptr, call)));
    _FREEPORT(p);
    close(fds[0]);
    close(fds[1]);
}

// The peer harness joins our port and a real program (head, which echoes
// what it reads) over a socket pair and over a pty pair.
TEST(PeerHarness, SocketAndPtyCarryBytesBothWays)
{
    TempDir dir;
    const std::string data("abc\xff\x11\x13\x18\x00", 8);
    for (bool pty : {false, true}) {
        int status = 0;
        std::string back;
        int rc = run_with_peer(pty, {peer_path("head"), "-c", "8"}, dir.path(), dir.path(),
                               [&](PORT *p) {
                                   if (WRITESTRING(p, data.data(), (int)data.size()) < 0)
                                       return -1;
                                   for (int c; back.size() < data.size() &&
                                               (c = READCHARTIMED(p, 3000)) >= 0;)
                                       back.push_back((char)c);
                                   return 0;
                               },
                               &status, 5000);
        EXPECT_EQ(0, rc) << pty;
        EXPECT_EQ(0, status) << pty;
        EXPECT_EQ(data, back) << pty;
    }
}

// Over a pty the peer gets it as its controlling terminal: C-Kermit, which
// refuses to run without one, starts sending (a Send-Init packet, SOH first).
TEST(PeerHarness, CKermitRunsOnThePty)
{
    TempDir dir;
    std::string file = make_file(dir.path(), "k.txt", Fill::Text, 100);
    int status = 0;
    int first = -1;
    run_with_peer(true, {peer_path("kermit"), "-i", "-s", file}, dir.path(), dir.path(),
                  [&](PORT *p) {
                      for (int c; (c = READCHARTIMED(p, 10000)) >= 0;)
                          if (c == 0x01) {
                              first = c;
                              break;
                          }
                      return 0;
                  },
                  &status, 100);
    EXPECT_EQ(0x01, first) << read_file(dir.file("peer.log"));
}

TEST(LinkSimulator, DelaysAndDropsReachTheEngines)
{
    TempDir dir;
    std::string src = make_file(dir.path(), "src.bin", Fill::AllBytes, 5000);
    ASSERT_EQ(0, mkdir(dir.file("in").c_str(), 0700));
    LinkSide tx, rx;
    tx.engine = rx.engine = &kToy;
    tx.sending = true;
    tx.files = src;
    rx.dir = dir.file("in");
    LinkFaults clean;
    clean.delay_ms = 200;
    ASSERT_TRUE(link_run(tx, rx, clean, 60000));
    EXPECT_EQ(QRX_SUCCESS, tx.result);
    EXPECT_EQ(QRX_SUCCESS, rx.result);
    std::string why;
    EXPECT_TRUE(same_file(src, dir.file("in/toy.out"), &why)) << why;

    // The toy has no error recovery, so what the faults do shows in its file;
    // a line that drops everything after the start leaves the receiver waiting.
    struct Case {
        double drop, corrupt;
        size_t clean_prefix;
        bool ends;
    } cases[] = {{0.05, 0, 0, true}, {0, 0.05, 0, true}, {1.0, 0, 100, false}};
    for (const Case &c : cases) {
        unlink(dir.file("in/toy.out").c_str());
        LinkFaults f;
        f.drop = c.drop;
        f.corrupt = c.corrupt;
        f.clean_prefix = c.clean_prefix;
        LinkSide t = tx, r = rx;
        EXPECT_EQ(c.ends, link_run(t, r, f, 5000)) << c.drop << " " << c.corrupt;
        if (c.ends)
            EXPECT_FALSE(same_file(src, dir.file("in/toy.out")));
        else
            EXPECT_EQ(1, r.result);
    }
}

} // namespace
