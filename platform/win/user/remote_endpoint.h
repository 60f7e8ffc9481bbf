// State and calls shared by the endpoint's server side (answering other
// processes) and client side (asking them).
#pragma once

#include "remote_socket.h"
#include "remote_wire.h"

#include "windows.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace remote {

// How long a request may take before it counts as not delivered.
const int CALL_TIMEOUT_MS = 5000;

// A connection another process opened to this one.
struct Served {
    int fd = -1;
    std::string in;
};

// This process's endpoint: one record for the process.
struct Endpoint {
    bool started = false;
    pid_t owner = 0; // the process that made the socket (a fork must not remove it)
    int listen_fd = -1;
    std::string path;
    std::map<uint64_t, Served> served; // by connection number
    uint64_t next_served = 1;
};
Endpoint &endpoint();

// Accepts waiting connections / reads and answers one connection.
void accept_waiting();
void serve_connection(uint64_t id);

// Whether a message may cross to a window of this class as numbers.
bool message_may_cross(const char *class_name, UINT msg);

// Asks process pid and waits for its answer (while answering requests that
// reach this process meanwhile). FALSE when it could not be asked or did not
// answer in time.
bool call(pid_t pid, Request request, Reply *reply, int timeout_ms = CALL_TIMEOUT_MS);

// Asks every process in pids the same request at once; replies[i] is valid
// where ok[i].
void call_all(const std::vector<pid_t> &pids, const Request &request, std::vector<Reply> *replies,
              std::vector<bool> *ok, int timeout_ms = CALL_TIMEOUT_MS);

} // namespace remote
