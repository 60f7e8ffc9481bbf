// Started children are reaped by a small thread per child that waits for that
// one process id. No SIGCHLD handler is installed and no wait for "any child"
// is made, so other code's waitpid calls keep their children; a finished
// program disappears at once, so "is the task still there" (IsTask, kill 0)
// does not see a zombie.
#include "loader.h"

#include <cerrno>
#include <sys/wait.h>
#include <thread>

void loader_reap_later(pid_t pid)
{
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // No thread to be had: reap what can be reaped now; the rest stays a
        // zombie until this process ends, which is all Windows would lose.
        int status = 0;
        waitpid(pid, &status, WNOHANG);
    }
}
