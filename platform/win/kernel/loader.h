// The program loader's parts (kernel-private).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Splits a command line as the Windows C runtime does. The first word is the
// program: quotes group it, backslashes are plain. The arguments after it:
// blanks and tabs separate them outside quotes; 2n backslashes before a quote
// give n backslashes and the quote opens or closes a quoted part, 2n+1 give n
// backslashes and a literal quote; "" inside a quoted part is a literal quote;
// other backslashes are plain; an unclosed quote runs to the end.
std::string loader_split_program(const char *cmdline, const char **rest);
std::vector<std::string> loader_split_arguments(const char *args);

// Finds the file to run for a program name (see WinExec). Returns 0 and the
// path, or the LOADER_ code of the failure.
int loader_resolve(const std::string &name, std::string *path);

// Starts path with argv[0] = the name the caller gave; returns the instance
// handle value or a LOADER_ code.
uintptr_t loader_spawn(const std::string &path, const std::vector<std::string> &argv, unsigned cmdShow);

// Collects the exit status of a started child as soon as it ends, without
// SIGCHLD and without waiting for any other process.
void loader_reap_later(pid_t pid);
