// Received names made safe: nothing a sender writes may leave the receive
// directory or reach a file it does not name.
#include <string.h>

#include <string>
#include <vector>

#include "comm.h"

namespace {

// One path component is storable: not empty, not "." or "..", no control
// characters (they would hide the name in listings and terminals).
bool good_component(const std::string &c)
{
    if (c.empty() || c == "." || c == "..")
        return false;
    for (unsigned char ch : c)
        if (ch < 0x20 || ch == 0x7F)
            return false;
    return true;
}

} // namespace

BOOL xfer_safe_name(const char *sender_name, BOOL keep_paths, char *out, size_t size)
{
    if (!sender_name || !out || size == 0)
        return FALSE;
    std::string name(sender_name);
    for (char &ch : name)
        if (ch == '\\')
            ch = '/';
    // "C:..." names a drive: the drive goes, the rest is relative.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        name.erase(0, 2);

    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos)
            slash = name.size();
        std::string part = name.substr(start, slash - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = slash + 1;
    }
    if (parts.empty())
        return FALSE;
    if (!keep_paths)
        parts.erase(parts.begin(), parts.end() - 1);

    std::string result;
    for (std::string &part : parts) {
        if (part == "..")
            return FALSE;
        // A leading dot would make a hidden file (or ".profile").
        size_t dots = part.find_first_not_of('.');
        part.erase(0, dots == std::string::npos ? part.size() : dots);
        if (!good_component(part))
            return FALSE;
        if (!result.empty())
            result += '/';
        result += part;
    }
    if (result.size() + 1 > size)
        return FALSE;
    memcpy(out, result.c_str(), result.size() + 1);
    return TRUE;
}
