#include "net_telnet_client.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace nettest {

double run_telnet_client(int port)
{
    int input[2];
    if (pipe(input) != 0)
        return -1;
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(input[0], 0);
        dup2(null, 1);
        dup2(null, 2);
        close(input[1]);
        std::string p = std::to_string(port);
        execl("/usr/bin/telnet", "telnet", "127.0.0.1", p.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(input[0]);
    int status = 0;
    waitpid(child, &status, 0);
    close(input[1]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace nettest
