#include "paths.h"

#include "engine.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

namespace ferrix {

namespace {

bool kept_trailing(unsigned char ch)
{
    return std::isalnum(ch) || ch == '.' || ch == '*' || ch == '/' || ch == '\\' || ch == ':' || ch == '_';
}

std::vector<std::string> split(const std::string &path)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char ch : path) {
        if (ch == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

std::string join(const std::vector<std::string> &parts, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += "/" + parts[i];
    return out.empty() ? "/" : out;
}

} // namespace

std::string trim_argument(const std::string &arg)
{
    size_t end = arg.size();
    while (end > 0 && !kept_trailing(static_cast<unsigned char>(arg[end - 1])))
        --end;
    return arg.substr(0, end);
}

std::string resolve_lexical(const std::string &cwd, const std::string &arg)
{
    std::string name = arg;
    for (char &ch : name) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return {};
        if (ch == '\\')
            ch = '/';
    }
    // A drive letter names this system's one root.
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        name = "/" + name.substr(2);
    std::string full = (!name.empty() && name[0] == '/') ? name : cwd + "/" + name;
    std::vector<std::string> out;
    for (const std::string &part : split(full)) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    std::string result = join(out, out.size());
    if (result.size() > static_cast<size_t>(kMaxPathLength))
        return {};
    return result;
}

std::string real_location(const std::string &path)
{
    if (path.empty() || path[0] != '/')
        return {};
    std::vector<std::string> parts = split(path);
    // Longest existing prefix first; the rest does not exist (yet), so no
    // link in it can lead anywhere.
    for (size_t keep = parts.size() + 1; keep-- > 0;) {
        char buf[PATH_MAX];
        std::string prefix = join(parts, keep);
        if (!realpath(prefix.c_str(), buf))
            continue;
        std::string out = buf;
        for (size_t i = keep; i < parts.size(); ++i)
            out += (out == "/" ? "" : "/") + parts[i];
        return out;
    }
    return {};
}

bool under_root(const std::string &path, const std::string &root)
{
    if (root.empty() || path.empty())
        return false;
    if (root == "/")
        return true;
    if (path.compare(0, root.size(), root) != 0)
        return false;
    return path.size() == root.size() || path[root.size()] == '/';
}

bool can_read(const Connection &c, const std::string &path)
{
    std::string real = real_location(path);
    return !real.empty() && (c.readAnywhere || under_root(real, real_location(c.readRoot)));
}

bool can_write(const Connection &c, const std::string &path)
{
    std::string real = real_location(path);
    return !real.empty() && (c.writeAnywhere || under_root(real, real_location(c.writeRoot)));
}

} // namespace ferrix
