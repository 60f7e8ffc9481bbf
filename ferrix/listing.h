#pragma once

#include <ctime>
#include <string>

namespace ferrix {

// One LIST line in the server's fixed columns, ending in CR LF; `months` is
// the twelve three-letter names run together.
std::string list_line(bool directory, unsigned attributes, long size, std::time_t mtime, const std::string &name,
                      const std::string &months);

} // namespace ferrix
