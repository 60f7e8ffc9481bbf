// Path rules: what a client names, made a plain absolute path and checked
// against the user's roots after symbolic links are resolved.
#pragma once

#include <string>

namespace ferrix {

struct Connection;

// Trailing characters other than letters, digits and . * / \ : _ removed.
std::string trim_argument(const std::string &arg);
// The argument joined to `cwd` with "." and ".." removed lexically; "\" is a
// separator like "/", a drive "x:" is the root. Empty when the result would
// be too long or holds a control character.
std::string resolve_lexical(const std::string &cwd, const std::string &arg);
// The real location of `path`: realpath of its longest existing part plus
// the components that do not exist yet. Empty when it cannot be formed.
std::string real_location(const std::string &path);
// True when `path` (already real) lies at or below `root`.
bool under_root(const std::string &path, const std::string &root);

bool can_read(const Connection &c, const std::string &path);
bool can_write(const Connection &c, const std::string &path);

} // namespace ferrix
