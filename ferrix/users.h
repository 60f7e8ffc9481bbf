// Who may log in, and the roots of each user ([FTP Users] of the settings).
#pragma once

#include <string>

namespace ferrix {

struct Connection;
struct Settings;

enum UserClass { kUserNeedsPassword = 0, kUserOpen = 1, kUserAnonymous = 2, kUserRefused = 3 };

int classify_user(const Settings &s, const std::string &name);
// Roots and current directory from the entry of the name before the first
// ":" of userName, or `default` (or the download directory).
void load_user_access(Connection &c);
std::string download_directory(const Settings &s);

} // namespace ferrix
