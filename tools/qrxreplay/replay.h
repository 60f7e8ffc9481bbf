// qrxreplay: runs the emulator and display libraries headless on a byte
// stream and prints what the emulator did. Also used in-process by the
// emulator's data-driven tests.
#pragma once

#include <string>
#include <vector>

struct ReplayOptions {
    int emulation = 11;
    int rows = 24;
    int cols = 80;
    int scrollback = 1000;
    int chunk = 0; // 0: each input in one call
    bool attrs = false;
    bool hex = false;
    bool history = false;
    bool bench = false;
};

// Parses the command line (without the program name). Returns false with a
// message in *error for an unknown option or a bad number.
bool replay_parse_args(const std::vector<std::string> &args, ReplayOptions *options, std::vector<std::string> *files,
                       std::string *error);

// Feeds each input in order (each in its own calls: whole, or in chunks of
// options.chunk bytes) into a fresh terminal and returns the report.
// Returns false with *error when the terminal cannot be set up.
bool replay_run(const ReplayOptions &options, const std::vector<std::string> &inputs, std::string *report,
                std::string *error);

// As replay_run, then saves the terminal window as a PNG file (with the
// display library; false without it).
bool replay_png(const ReplayOptions &options, const std::vector<std::string> &inputs, const std::string &path,
                std::string *error);

// Feeds the input repeatedly for about the given seconds; megabytes per second.
double replay_bench(const ReplayOptions &options, const std::string &input, double seconds);

// C-style escapes: "\x1b" for ESC, \n \r \t \\ \" and \xNN for other bytes.
std::string replay_escape(const std::string &bytes);
