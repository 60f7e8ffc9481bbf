// The socket driver with a real client: python3 ftplib in active mode.
#include "fixture.h"
#include "net_server.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

using namespace ferrix_test;

extern char **environ;

namespace {

constexpr int kClientSeconds = 30;

const char kScript[] = R"PY(
import ftplib, io, sys
port, root = int(sys.argv[1]), sys.argv[2]
f = ftplib.FTP()
f.connect('127.0.0.1', port, timeout=20)
f.set_pasv(False)
try:
    f.login('bob', 'wrong')
    print('wrong password accepted')
except ftplib.error_perm as e:
    print('refused', str(e)[:3])
f.login('star', 'st4r')
names = f.nlst(root + '/pub/')
print('nlst', ' '.join(n.rsplit('/', 1)[-1] for n in names))
lines = []
f.retrlines('LIST ' + root + '/pub/', lines.append)
print('list', len(lines), lines[-1][46:] if lines else '')
blob = bytes(range(256)) * 300
f.storbinary('STOR ' + root + '/incoming/blob.bin', io.BytesIO(blob))
got = io.BytesIO()
f.retrbinary('RETR ' + root + '/incoming/blob.bin', got.write)
print('binary', got.getvalue() == blob)
text = []
f.retrlines('RETR ' + root + '/pub/readme.txt', text.append)
print('text', text)
try:
    f.sendcmd('PORT 10,1,2,3,4,5')
except ftplib.error_perm as e:
    print('port', str(e)[:3])
print('quit', f.quit()[:3])
)PY";

void record_log(void *ctx, const char *line) { static_cast<std::vector<std::string> *>(ctx)->push_back(line); }

void pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

// Runs a client with its output in `out`, serving messages until it ends.
void run_client(std::vector<const char *> argv, const std::string &out)
{
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, argv[0], &fa, nullptr, const_cast<char **>(argv.data()), environ), 0) << argv[0];
    posix_spawn_file_actions_destroy(&fa);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kClientSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << argv[0] << " took too long";
            break;
        }
        pump();
        usleep(2000);
    }
}

struct Running {
    Tree tree;
    std::vector<std::string> logs;
    ferrix::NetServer *server = nullptr;
    std::string port;
    Running()
    {
        HINSTANCE strings = LoadLibrary("english.dll");
        int error = 0;
        server = ferrix::net_start(tree.settings, 0, strings, record_log, &logs, &error);
        port = std::to_string(ferrix::net_port(server));
    }
    ~Running() { ferrix::net_stop(server); }
};

TEST(NetServer, CurlInActiveMode)
{
    Running run;
    ASSERT_NE(run.server, nullptr);
    std::string out = run.tree.root + "/curl.out";
    std::string url = "ftp://127.0.0.1:" + run.port + "/%2F" + run.tree.root.substr(1) + "/pub/readme.txt";
    run_client({"curl", "-sS", "-P", "127.0.0.1", "--disable-eprt", "--ignore-content-length", "-u", "star:st4r",
                "-B", url.c_str()},
               out);
    EXPECT_EQ(read_file(out), "hello\nworld\n"); // ASCII type: no CR
    url = "ftp://127.0.0.1:" + run.port + "/%2F" + run.tree.root.substr(1) + "/incoming/up.txt";
    std::string src = run.tree.root + "/src.txt";
    write_file(src, "a\nb\n");
    run_client({"curl", "-sS", "-P", "127.0.0.1", "--disable-eprt", "-u", "star:st4r", "-B", "-T", src.c_str(),
                url.c_str()},
               out);
    EXPECT_EQ(read_file(out), "");
    EXPECT_EQ(read_file(run.tree.root + "/incoming/up.txt"), "a\r\nb\r\n");
    // A refused login fails the client and leaves the server serving.
    run_client({"curl", "-sS", "-P", "127.0.0.1", "--disable-eprt", "-u", "star:bad", url.c_str()}, out);
    EXPECT_NE(read_file(out).find("530"), std::string::npos) << read_file(out);
    for (int i = 0; i < 200 && ferrix::net_connection_count(run.server) > 0; ++i) {
        pump();
        usleep(2000);
    }
    EXPECT_EQ(ferrix::net_connection_count(run.server), 0);
}

TEST(NetServer, PythonClientInActiveMode)
{
    Tree tree;
    std::vector<std::string> logs;
    HINSTANCE strings = LoadLibrary("english.dll");
    ASSERT_GE(uintptr_t(strings), 32u);
    int error = 0;
    ferrix::NetServer *server = ferrix::net_start(tree.settings, 0, strings, record_log, &logs, &error);
    ASSERT_NE(server, nullptr) << error;
    std::string script = tree.root + "/client.py", out = tree.root + "/client.out";
    write_file(script, kScript);
    std::string port = std::to_string(ferrix::net_port(server));

    run_client({"python3", script.c_str(), port.c_str(), tree.root.c_str()}, out);
    // The client's QUIT may still be on its way out.
    for (int i = 0; i < 200 && ferrix::net_connection_count(server) > 0; ++i) {
        pump();
        usleep(2000);
    }
    EXPECT_EQ(ferrix::net_connection_count(server), 0);
    ferrix::net_stop(server);
    std::string got = read_file(out);
    EXPECT_EQ(got, "refused 530\n"
                   // star reads anywhere: the links show
                   "nlst leak.txt readme.txt\n"
                   "list 6 sub\n"
                   "binary True\n"
                   "text ['hello', 'world']\n"
                   "port 504\n"
                   "quit 221\n");
    EXPECT_EQ(read_file(tree.root + "/incoming/blob.bin").size(), 256u * 300u);
}

} // namespace

namespace {

const char kAttackScript[] = R"PY(
import ftplib, socket, sys
port, root = int(sys.argv[1]), sys.argv[2]
f = ftplib.FTP()
f.connect('127.0.0.1', port, timeout=20)
f.set_pasv(False)
f.login('star', 'st4r')
f.sock.sendall(b'A' * 100000 + b'\r\n')
print('long', f.getline()[:3])
print('noop', f.sendcmd('NOOP')[:3])
f.voidcmd('TYPE I')
conn = f.transfercmd('STOR ' + root + '/incoming/cut.bin')
conn.sendall(b'x' * 5000)
conn.close()
f.sock.close()
g = ftplib.FTP()
g.connect('127.0.0.1', port, timeout=20)
g.set_pasv(False)
g.login('star', 'st4r')
print('after', g.sendcmd('NOOP')[:3])
g.quit()
)PY";

TEST(NetServer, LongLineAndClientGoneMidStore)
{
    Running run;
    ASSERT_NE(run.server, nullptr);
    std::string script = run.tree.root + "/attack.py", out = run.tree.root + "/attack.out";
    write_file(script, kAttackScript);
    run_client({"python3", script.c_str(), run.port.c_str(), run.tree.root.c_str()}, out);
    for (int i = 0; i < 200 && ferrix::net_connection_count(run.server) > 0; ++i) {
        pump();
        usleep(2000);
    }
    EXPECT_EQ(read_file(out), "long 500\nnoop 250\nafter 250\n");
    EXPECT_EQ(ferrix::net_connection_count(run.server), 0);
    EXPECT_EQ(read_file(run.tree.root + "/incoming/cut.bin"), std::string(5000, 'x'));
    bool logged = false;
    for (const std::string &l : run.logs)
        logged = logged || l.find("Transfer complete, bytes: 5000") != std::string::npos;
    EXPECT_TRUE(logged);
}

} // namespace

namespace {

const char kCrowdScript[] = R"PY(
import socket, sys
port = int(sys.argv[1])
socks = [socket.create_connection(('127.0.0.1', port), timeout=20) for _ in range(200)]
greeted = sum(1 for s in socks if s.makefile('rb').readline().startswith(b'220'))
for s in socks:
    s.sendall(b'QUIT\r\n')
bye = sum(1 for s in socks if s.makefile('rb').readline().startswith(b'221'))
print(greeted, bye)
)PY";

TEST(NetServer, TwoHundredClientsAtOnce)
{
    Running run;
    ASSERT_NE(run.server, nullptr);
    std::string script = run.tree.root + "/crowd.py", out = run.tree.root + "/crowd.out";
    write_file(script, kCrowdScript);
    run_client({"python3", script.c_str(), run.port.c_str()}, out);
    for (int i = 0; i < 500 && ferrix::net_connection_count(run.server) > 0; ++i) {
        pump();
        usleep(2000);
    }
    EXPECT_EQ(read_file(out), "200 200\n");
    EXPECT_EQ(ferrix::net_connection_count(run.server), 0);
}

} // namespace
