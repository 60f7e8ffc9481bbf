// The password file: "name:hash" lines with a salted crypt(3) hash; lines in
// the old scrambled form are still accepted when reading.
#pragma once

#include <string>

namespace ferrix {

constexpr int kOldFieldMax = 8;

// The old form of a password (same length as the password).
std::string scramble(const std::string &password);
bool check_password(const std::string &file, const std::string &name, const std::string &password);
// Adds or replaces the line of `name` with a fresh salted hash, writing the
// file anew (temporary file, then rename). False on any failure; the old
// file is then untouched.
bool set_password(const std::string &file, const std::string &name, const std::string &password);

} // namespace ferrix
