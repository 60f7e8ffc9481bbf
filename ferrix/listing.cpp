// LIST and NLST. The long form keeps the fixed columns clients of this server
// parse: type and "rwxrwxrwx", the DOS attribute byte, size, date, time, name.
#include "commands.h"
#include "engine.h"
#include "listing.h"
#include "paths.h"
#include "transfer.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace ferrix {

namespace {

constexpr unsigned kAttrReadOnly = 0x01;
constexpr unsigned kAttrDirectory = 0x10;
constexpr unsigned kAttrArchive = 0x20;

struct Entry {
    std::string name;
    struct stat st;
};

bool has_wildcard(const std::string &s)
{
    return s.find_first_of("*?") != std::string::npos;
}

// DOS "*.*" takes names without a dot too.
bool matches(const std::string &pattern, const std::string &name)
{
    if (pattern == "*" || pattern == "*.*")
        return true;
    return fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0;
}

unsigned attributes_of(const struct stat &st)
{
    unsigned attr = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
    if (!(st.st_mode & S_IWUSR))
        attr |= kAttrReadOnly;
    return attr;
}

// Entries of `dir` matching `pattern`; links are shown only when they lead
// to a place the user may read.
std::vector<Entry> collect(Connection &c, const std::string &dir, const std::string &pattern, bool files_only)
{
    std::vector<Entry> out;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return out;
    while (struct dirent *de = readdir(d)) {
        std::string name = de->d_name;
        bool dots = name == "." || name == "..";
        if ((dots && files_only) || !matches(pattern, name))
            continue;
        std::string full = dir == "/" ? "/" + name : dir + "/" + name;
        Entry e{name, {}};
        if (lstat(full.c_str(), &e.st) != 0)
            continue;
        if (S_ISLNK(e.st.st_mode) && (!can_read(c, full) || stat(full.c_str(), &e.st) != 0))
            continue;
        if (!S_ISDIR(e.st.st_mode) && !S_ISREG(e.st.st_mode))
            continue;
        if (files_only && S_ISDIR(e.st.st_mode))
            continue;
        out.push_back(e);
    }
    closedir(d);
    std::sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return out;
}

} // namespace

std::string list_line(bool directory, unsigned attributes, long size, std::time_t mtime, const std::string &name,
                      const std::string &months)
{
    struct tm tm;
    localtime_r(&mtime, &tm);
    std::string month = months.size() >= 36 ? months.substr(static_cast<size_t>(tm.tm_mon) * 3, 3) : "???";
    char head[64];
    std::snprintf(head, sizeof head, "%crwxrwxrwx %.2x           %8ld %s %.2d %2d:%02d ", directory ? 'd' : '-',
                  attributes & 0xFF, size, month.c_str(), tm.tm_mday, tm.tm_hour, tm.tm_min);
    // Names are not cut to a DOS length: a cut name could not be fetched.
    return head + name + "\r\n";
}

void cmd_list(Connection &c, const std::string &given, bool names_only)
{
    std::string arg = given;
    if (!arg.empty() && arg[0] == '-') {
        size_t end = arg.find(' ');
        if (arg.find('l') < end)
            names_only = false;
        arg = end == std::string::npos ? std::string() : arg.substr(end + 1);
    }
    arg = trim_argument(arg);
    if (arg.empty() || arg == ".")
        arg = "*";
    bool contents = arg.back() == '/' || arg.back() == '\\';
    std::string lexical = resolve_lexical(c.currentDirectory, contents ? arg + "*" : arg);
    if (lexical.empty()) {
        reply(c, kRNoReadAccess);
        return;
    }
    size_t slash = lexical.rfind('/');
    std::string dir = slash == 0 ? "/" : lexical.substr(0, slash);
    std::string pattern = lexical.substr(slash + 1);
    std::string readable = resolve_checked(c, dir, false);
    if (readable.empty()) {
        reply(c, kRNoReadAccess);
        return;
    }
    std::vector<Entry> entries;
    if (has_wildcard(pattern)) {
        entries = collect(c, readable, pattern, names_only);
    } else {
        // A plain name shows that entry itself, a directory's own line too.
        std::string one = resolve_checked(c, lexical, false);
        Entry e{pattern, {}};
        if (!one.empty() && stat(one.c_str(), &e.st) == 0 && !(names_only && S_ISDIR(e.st.st_mode)))
            entries.push_back(e);
    }
    std::string months = load(c, kMonthNames);
    std::string text;
    for (const Entry &e : entries) {
        if (names_only)
            text += e.name + "\r\n";
        else
            text += list_line(S_ISDIR(e.st.st_mode), attributes_of(e.st), S_ISDIR(e.st.st_mode) ? 0 : e.st.st_size,
                              e.st.st_mtime, e.name, months);
    }
    if (!open_data(c)) {
        reply(c, kRNoData);
        return;
    }
    c.transferKind = kTransferList;
    reply_format(c, kRTransferStart, "ASCII", "list");
    if (send_data(c, text.data(), text.size()))
        finish_send(c);
}

} // namespace ferrix
