// The endpoint's sockets: the per-user folder, listening, connecting, and
// reading and writing whole frames within a deadline.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace remote {

using Clock = std::chrono::steady_clock;

// $XDG_RUNTIME_DIR/plovan-win, else /tmp/plovan-win-<uid>, created 0700.
// Empty (with the reason in *error) when it is not a directory of this user
// that only this user can write to.
std::string socket_folder(std::string *error);

// Listens on <folder>/<pid>; the socket appears under its name only once it
// accepts connections. Returns the descriptor (non-blocking, close-on-exec).
int listen_socket(std::string *path, std::string *error);

// Connects to the endpoint of process pid. -1 when there is none; the socket
// of a process that no longer exists is removed.
int connect_socket(pid_t pid);

// TRUE when the other end of a connected socket runs as this user.
bool peer_is_this_user(int fd);

// Writes all of data to a non-blocking descriptor before the deadline.
bool write_all(int fd, const std::string &data, Clock::time_point deadline);

// Appends what can be read now; false at end of file or on an error.
bool read_some(int fd, std::string *in);

// Start time of a process in clock ticks after boot; 0 when unknown.
unsigned long long process_start_time(pid_t pid);

// Process ids that have an endpoint, this process left out, the most recently
// started process first.
std::vector<pid_t> endpoint_processes();

} // namespace remote
