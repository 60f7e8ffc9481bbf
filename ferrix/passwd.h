// The password file: "name:hash" lines with a salted crypt(3) hash; lines in
// the old scrambled form are still accepted when reading.
#pragma once

#include <string>
#include <vector>

namespace ferrix {

constexpr int kOldFieldMax = 8;

// The old form of a password (same length as the password).
std::string scramble(const std::string &password);
bool check_password(const std::string &file, const std::string &name, const std::string &password);
// Adds or replaces the line of `name` with a fresh salted hash, writing the
// file anew (temporary file, then rename). False on any failure; the old
// file is then untouched.
bool set_password(const std::string &file, const std::string &name, const std::string &password);

// One line of the file: a line without a colon is kept as it stands.
struct PasswordLine {
    std::string name, stored;
    bool hasColon;
};
// A fresh salted hash of the password; empty when it cannot be made.
std::string hash_password(const std::string &password);
// A name may not be empty nor hold a colon or a line break.
bool valid_user_name(const std::string &name);
bool read_password_file(const std::string &file, std::vector<PasswordLine> &lines);
// Writes the file anew through a temporary file (mode 0600); false on any
// failure, the old file then untouched.
bool write_password_file(const std::string &file, const std::vector<PasswordLine> &lines);

} // namespace ferrix
