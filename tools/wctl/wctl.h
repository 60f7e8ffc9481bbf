// wctl's parts: the parsing of its arguments and the commands.
#pragma once

#include "windows.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace wctl {

// Exit statuses.
const int EXIT_OK = 0;
const int EXIT_FAILURE_OTHER = 1; // usage or any other error
const int EXIT_NO_WINDOW = 2;

// Decimal (optionally negative) or 0x hexadecimal, the whole text.
bool parse_number(const std::string &text, uint64_t *out);
// A number, or a message name (WM_CLOSE, WM_USER+5), case-insensitive.
bool parse_message(const std::string &text, UINT *out);
// A number, or a key name with or without "VK_" (VK_F1, F1, RETURN, A, 7).
bool parse_vk(const std::string &text, UINT *out);
// Caret notation to bytes: ^A..^Z and ^@ ^[ ^\ ^] ^_ ^? are control
// characters, ^^ is a caret. FALSE (with the reason) for a caret that ends the
// text or stands before anything else.
bool parse_caret(const std::string &text, std::string *out, std::string *error);

struct Target {
    enum Kind { CLASS, TITLE, HANDLE } kind = CLASS;
    std::string text;
    uint64_t handle = 0;
};
// "CLASS", "\"TITLE\"" (the quotes inside the argument), "title=TITLE",
// "class=CLASS", a handle (0x... or decimal).
Target parse_target(const std::string &arg);

// The key-down lParam of a key (repeat 1, scan code, extended bit) and of
// its release (previous state and transition bits as well).
LPARAM key_down_lparam(UINT vk);
LPARAM key_up_lparam(UINT vk);

// Runs one command line; messages go to out and err.
int run(int argc, char **argv, FILE *out, FILE *err);

} // namespace wctl
