#pragma once

#include <string>

namespace ferrix {

struct Connection;

// Resolves a client's path for reading or writing: the real location when it
// lies inside the matching root, else empty.
std::string resolve_for(Connection &c, const std::string &arg, bool write);
// The same for a path already made absolute.
std::string resolve_checked(Connection &c, const std::string &lexical, bool write);

void cmd_list(Connection &c, const std::string &arg, bool names_only);
void cmd_retr(Connection &c, const std::string &arg);
void cmd_stor(Connection &c, const std::string &arg, bool unique);
void cmd_abor(Connection &c);

} // namespace ferrix
