// qrxfer run as a program against lrzsz over a socket pair: exit status,
// files compared byte for byte, existing files left alone, usage errors.
#include <sys/stat.h>
#include <unistd.h>

#include "commtest.h"

namespace {

int run_tool(const std::vector<std::string> &args, int fd, const std::string &cwd,
             const std::string &log)
{
    std::vector<std::string> argv = {QRXFER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    Peer tool;
    if (!tool.start(argv, fd, cwd, log))
        return -2;
    return tool.wait(60000);
}

TEST(Qrxfer, UsageErrors)
{
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 2},
        {{"fetch", "--protocol", "zmodem"}, 2},
        {{"send", "--protocol", "zmodem"}, 2},            // nothing to send
        {{"send", "--protocol", "telepathy", "x"}, 2},
        {{"receive", "--protocol", "xmodem"}, 2},         // XMODEM needs the name
        {{"send", "--protocol", "zmodem", "a,b"}, 2},     // a name the list cannot carry
        {{"receive", "--protocol", "zmodem", "--baud"}, 2},
        {{"receive", "--protocol", "zmodem", "--tcp", "127.0.0.1:1"}, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.status, run_tool(c.args, -1, dir.path(), dir.file("log"))) << c.args.size();
}

TEST(Qrxfer, ZmodemFromSzNeverOverwritesAndSendsToRz)
{
    TempDir dir;
    ASSERT_EQ(0, mkdir(dir.file("in").c_str(), 0700));
    ASSERT_EQ(0, mkdir(dir.file("back").c_str(), 0700));
    std::string a = make_file(dir.path(), "every byte.bin", Fill::AllBytes, 70000);
    std::string b = make_file(dir.path(), "runs.bin", Fill::SpecialRuns, 50000);
    std::string empty = make_file(dir.path(), "empty.bin", Fill::Random, 0);
    write_file(dir.file("in/runs.bin"), "keep me");

    int fds[2];
    ASSERT_TRUE(socket_pair(fds));
    Peer sz;
    ASSERT_TRUE(sz.start({peer_path("sz"), "-b", a, b, empty}, fds[1], dir.path(), dir.file("sz.log")));
    close(fds[1]);
    EXPECT_EQ(0, run_tool({"receive", "--protocol", "zmodem", "--stdio", "--dir", dir.file("in")},
                          fds[0], dir.path(), dir.file("rx.log")))
        << read_file(dir.file("rx.log"));
    close(fds[0]);
    EXPECT_EQ(0, sz.wait());
    std::string why;
    EXPECT_TRUE(same_file(a, dir.file("in/every byte.bin"), &why)) << why;
    EXPECT_EQ("keep me", read_file(dir.file("in/runs.bin")));
    EXPECT_TRUE(same_file(b, dir.file("in/runs.bin.1"), &why)) << why;
    EXPECT_TRUE(same_file(empty, dir.file("in/empty.bin"), &why)) << why;

    ASSERT_TRUE(socket_pair(fds));
    Peer rz;
    ASSERT_TRUE(rz.start({peer_path("rz"), "-b", "-y"}, fds[1], dir.file("back"), dir.file("rz.log")));
    close(fds[1]);
    EXPECT_EQ(0, run_tool({"send", "--protocol", "zmodem", "--stdio", a, b}, fds[0], dir.path(),
                          dir.file("tx.log")))
        << read_file(dir.file("tx.log"));
    close(fds[0]);
    EXPECT_EQ(0, rz.wait());
    EXPECT_TRUE(same_file(a, dir.file("back/every byte.bin"), &why)) << why;
    EXPECT_TRUE(same_file(b, dir.file("back/runs.bin"), &why)) << why;

}

// The same through a serial device: our end of a pty pair, sz on the other.
TEST(Qrxfer, ZmodemFromSzOnADevice)
{
    TempDir dir;
    ASSERT_EQ(0, mkdir(dir.file("in").c_str(), 0700));
    std::string a = make_file(dir.path(), "all.bin", Fill::AllBytes, 100000);
    PtyPair pair;
    ASSERT_TRUE(pair.start(dir.path()));
    int peer_fd = open_raw_tty(pair.b);
    ASSERT_GE(peer_fd, 0);
    Peer sz;
    ASSERT_TRUE(sz.start({peer_path("sz"), "-b", a}, peer_fd, dir.path(), dir.file("sz.log")));
    close(peer_fd);
    EXPECT_EQ(0, run_tool({"receive", "--protocol", "zmodem", "--device", pair.a, "--baud", "115200",
                           "--dir", dir.file("in")},
                          -1, dir.path(), dir.file("rx.log")))
        << read_file(dir.file("rx.log"));
    sz.wait(10000);
    std::string why;
    EXPECT_TRUE(same_file(a, dir.file("in/all.bin"), &why)) << why;
}

} // namespace
