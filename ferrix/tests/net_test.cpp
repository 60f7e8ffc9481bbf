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

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    const char *argv[] = {"python3", script.c_str(), port.c_str(), tree.root.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "python3", &fa, nullptr, const_cast<char **>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&fa);

    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kClientSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "client took too long";
            break;
        }
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        usleep(2000);
    }
    // The client's QUIT may still be on its way out.
    for (int i = 0; i < 100 && ferrix::net_connection_count(server) > 0; ++i) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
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
