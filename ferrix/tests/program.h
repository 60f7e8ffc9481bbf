// The real ferrix program, started offscreen on a free loopback port with a
// settings file of its own (the fixture tree's), and stopped by WM_CLOSE.
#pragma once

#include "fixture.h"
#include "peers.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace ferrix_test {

using peers::free_port;

struct Program {
    Tree tree;
    int port = 0;
    pid_t pid = -1;
    std::string ini, logFile;
    explicit Program(int access = 4, const std::vector<std::pair<std::string, std::string>> &ftpKeys = {});
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    // Starts the program and waits until it listens; false when it does not.
    bool start();
    // Closes the window and waits for the program to end; its exit status.
    int stop();
    std::string log() const;
};

// Runs a program (no shell) up to `seconds`, its output and errors into
// *out; the exit status, or -1 when it had to be killed.
int run_tool(const std::vector<std::string> &argv, std::string *out, int seconds = 60);
// wctl with these arguments; its output (without the last line break) in *out.
int wctl(const std::vector<std::string> &args, std::string *out = nullptr);
// Waits until wctl finds the window (a wctl target such as "title=Users").
bool wait_window(const std::string &target, int ms = 10000);

// The python3 client scenarios: the output of `scenario` against the program.
std::string python_scenario(const Program &p, const std::string &scenario, int seconds = 60);

} // namespace ferrix_test
