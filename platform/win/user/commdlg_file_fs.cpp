// The file dialogs' view of the file system: patterns, listings, paths.
#include "commdlg_file_internal.h"

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace {

bool case_blind_less(const std::string &a, const std::string &b)
{
    int c = strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
}

std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(sep, start);
        if (end == std::string::npos)
            end = s.size();
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace

std::string fd_trimmed(const std::string &s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

std::vector<FileFilter> fd_parse_filters(LPCSTR filter)
{
    std::vector<FileFilter> out;
    if (!filter)
        return out;
    // Pairs of strings, ended by an empty one; a description without its
    // pattern ends the list too.
    while (*filter) {
        FileFilter f;
        f.description = filter;
        filter += f.description.size() + 1;
        if (!*filter)
            break;
        f.patterns = filter;
        filter += f.patterns.size() + 1;
        out.push_back(f);
    }
    return out;
}

bool fd_matches(const std::string &name, const std::string &patterns)
{
    for (const std::string &raw : split(patterns, ';')) {
        std::string p = fd_trimmed(raw);
        if (p.empty())
            continue;
        if (p == "*.*" || p == "*")
            return true;
        // "*." is Windows' "names without an extension".
        if (p.size() >= 2 && p.compare(p.size() - 2, 2, "*.") == 0 && p.find_first_of("*?", 0) == p.size() - 2) {
            if (name.find('.') == std::string::npos)
                return true;
            continue;
        }
        if (fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0)
            return true;
    }
    return false;
}

bool fd_has_wildcard(const std::string &s) { return s.find_first_of("*?") != std::string::npos; }

bool fd_is_directory(const std::string &path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fd_exists(const std::string &path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool fd_write_protected(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    // Bits first: for root access() says yes to every file.
    return !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || access(path.c_str(), W_OK) != 0;
}

bool fd_list(const std::string &dir, const std::string &patterns, std::vector<std::string> *files,
             std::vector<std::string> *subdirs)
{
    files->clear();
    subdirs->clear();
    DIR *d = opendir(dir.c_str());
    if (!d)
        return false;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.') // the system's hidden names, "." and ".."
            continue;
        // The entry's own type where the file system gives it: a stat per
        // name is what makes large directories slow.
        bool is_dir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
            is_dir = fd_is_directory(fd_join(dir, name));
        if (is_dir)
            subdirs->push_back(name);
        else if (fd_matches(name, patterns))
            files->push_back(name);
    }
    closedir(d);
    std::sort(files->begin(), files->end(), case_blind_less);
    std::sort(subdirs->begin(), subdirs->end(), case_blind_less);
    return true;
}

std::string fd_join(const std::string &dir, const std::string &name)
{
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

std::vector<std::string> fd_components(const std::string &path)
{
    std::vector<std::string> out{"/"};
    for (const std::string &part : split(path, '/'))
        if (!part.empty())
            out.push_back(part);
    return out;
}

std::string fd_resolve(const std::string &dir, const std::string &typed)
{
    std::string start = !typed.empty() && typed[0] == '/' ? typed : fd_join(dir, typed);
    std::vector<std::string> kept;
    for (const std::string &part : split(start, '/')) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::string out;
    for (const std::string &part : kept)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

std::string fd_dir_part(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fd_name_part(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string fd_current_directory()
{
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf))
        return "/";
    return buf;
}
