#include "users.h"

#include "engine.h"
#include "paths.h"

#include <windows.h>

#include <strings.h>

namespace ferrix {

namespace {

const char kUsers[] = "FTP Users";
const char kNotFound[] = "not found";
constexpr int kValueSize = 1040;

std::string profile_value(const Settings &s, const char *section, const char *key, const char *dflt)
{
    char buf[kValueSize];
    GetPrivateProfileString(section, key, dflt, buf, sizeof buf, s.profile.c_str());
    return buf;
}

// One root: "*" is anywhere, empty the download directory.
void set_root(const Settings &s, std::string part, std::string &root, bool &anywhere)
{
    while (!part.empty() && part.front() == ' ')
        part.erase(0, 1);
    while (!part.empty() && part.back() == ' ')
        part.pop_back();
    anywhere = part == "*";
    if (anywhere)
        root = "/";
    else if (part.empty())
        root = download_directory(s);
    else
        root = resolve_lexical("/", part);
}

} // namespace

std::string download_directory(const Settings &s)
{
    std::string dir = profile_value(s, "TERM", "download", "");
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir.empty() ? s.startDirectory : dir;
}

int classify_user(const Settings &s, const std::string &name)
{
    if (strcasecmp(name.c_str(), "anonymous") == 0)
        return (s.accessMode & kRefuseAnonymous) ? kUserRefused : kUserAnonymous;
    return (s.accessMode & kModeMask) == kModeOpen ? kUserOpen : kUserNeedsPassword;
}

void load_user_access(Connection &c)
{
    const Settings &s = *c.settings;
    std::string key = c.userGiven ? c.userName.substr(0, c.userName.find(':')) : "default";
    std::string value = key.empty() ? kNotFound : profile_value(s, kUsers, key.c_str(), kNotFound);
    if (value == kNotFound)
        value = profile_value(s, kUsers, "default", ",");
    size_t comma = value.find(',');
    std::string readPart = comma == std::string::npos ? value : value.substr(0, comma);
    std::string writePart = comma == std::string::npos ? "" : value.substr(comma + 1);
    set_root(s, readPart, c.readRoot, c.readAnywhere);
    set_root(s, writePart, c.writeRoot, c.writeAnywhere);
    c.currentDirectory = c.readRoot.empty() ? "/" : c.readRoot;
}

} // namespace ferrix
