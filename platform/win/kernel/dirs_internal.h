// The layer's directories, for the kernel's own use.
#pragma once

#include <sys/types.h>

#include <string>

#include "win/types.h"

namespace dirs {

// The Windows directory (see GetWindowsDirectory); made when create is set.
bool windows_directory(std::string &out, bool create);
bool system_directory(std::string &out, bool create);
bool program_directory(std::string &out);
// mkdir -p; true when the path is a directory afterwards.
bool make_directories(const std::string &path, mode_t mode);
// The Windows rule for directory results: the length, or the size needed
// (with the zero) when the buffer is too small.
UINT copy_result(const std::string &s, LPSTR buf, UINT size);
std::string current_directory();

}  // namespace dirs
