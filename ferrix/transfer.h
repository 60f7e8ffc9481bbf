// Data connections and the TYPE A stream filters.
#pragma once

#include <cstddef>
#include <string>

namespace ferrix {

struct Connection;

// TYPE A out: every CR removed. TYPE A in: a CR before every LF that does not
// follow one; `lastWasCr` carries the state from block to block.
std::string ascii_out(const char *bytes, size_t len);
std::string ascii_in(const char *bytes, size_t len, bool &lastWasCr);
// The file name a STOR/STOU of `name` creates (DOS rules, lower case).
std::string dos_name(const std::string &name);
// STOU: the first name from `name` with a counter that does not exist in `dir`.
std::string unique_name(const std::string &dir, const std::string &name);

bool open_data(Connection &c);
// Sends in pieces of SendPacket; false (logged, data closed) on an error.
bool send_data(Connection &c, const char *bytes, size_t len);
void finish_send(Connection &c);

} // namespace ferrix
