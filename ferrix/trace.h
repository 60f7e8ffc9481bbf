// The traffic trace: control blocks as hex dumps, with PASS arguments hidden.
#pragma once

#include <cstddef>
#include <string>

namespace ferrix {

constexpr size_t kTraceRow = 16;

// Follows a client's bytes across blocks, so that a PASS argument is hidden
// however the line is split.
struct PassMask {
    std::string head;     // the first characters of the current line
    bool masking = false; // inside a PASS argument
};

// Replaces the argument of every PASS line in bytes by asterisks.
void mask_pass(PassMask &m, char *bytes, size_t len);

// Rows of 16 bytes: direction, offset, the bytes in hexadecimal and as
// characters (a dot for what cannot be shown), each row ending in LF.
std::string hex_dump(char direction, const char *bytes, size_t len);

} // namespace ferrix
