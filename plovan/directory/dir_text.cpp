// The directory's pure text work: the dial string, the names listed from
// the settings file, phone book lines and the emulation table.
#include "directory/dir_private.h"
#include "directory/directory.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {


// Calls proc for each line of text (without its line end).
template <typename F> void each_line(const char *text, F proc)
{
    const char *p = text;
    // Nothing is reported after a final line end, so "a\n" is one line, not two. Empty lines in
    // between are still passed on, and null text gives none.
    while (p && *p) {
        const char *end = std::strchr(p, '\n');
        size_t length = end ? (size_t)(end - p) : std::strlen(p);
        std::string line(p, length);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        proc(line);
        p = end ? end + 1 : nullptr;
    }
}

// The name of a section line: after "[" up to the last "]" (the whole rest
// when there is none).
std::string section_name(const std::string &line)
{
    // The line must begin with "[", which puts any "]" at index 1 or later and keeps close - 1
    // from wrapping. "[a]b]x" has its last one at index 4 and gives "a]b".
    size_t close = line.rfind(']');
    return close == std::string::npos ? line.substr(1) : line.substr(1, close - 1);
}

} // namespace

int directory_dial_string(const char *prefix, const char *phone, const char *suffix, int pinFlag,
                          const char *pin, char *out, int size)
{
    if (!out || size <= 0)
        return -1;
    out[0] = '\0';
    if (!phone || !phone[0])
        return 0;
    std::string dial = prefix ? prefix : "";
    dial += phone;
    const char *s = suffix ? suffix : "";
    // Only the suffix is searched, and only for a capital P; one in the prefix, the phone or the
    // PIN itself stays as it is. With "ATDT", "5551", ",P#" and PIN "12" the result is
    // "ATDT5551,12#", 12 characters, which needs a size of at least 13.
    if (pinFlag && pin && pin[0]) {
        for (; *s; ++s) {
            if (*s == 'P')
                dial += pin;
            else
                dial += *s;
        }
    } else {
        dial += s;
    }
    if ((int)dial.size() >= size)
        return -1;
    std::memcpy(out, dial.c_str(), dial.size() + 1);
    return (int)dial.size();
}

int directory_list_names(const char *text, DirNameProc proc, void *context)
{
    int count = 0;
    bool listing = false;
    each_line(text, [&](const std::string &line) {
        if (!listing) {
            // The line must match exactly, including case and with no trailing blanks. It only
            // switches listing on and is not counted as a name itself.
            listing = line == "[" DIRECTORY_SECTION "]";
            return;
        }
        if (line.empty() || line[0] != '[')
            return;
        std::string name = section_name(line);
        if (proc)
            proc(context, name.c_str());
        ++count;
    });
    return count;
}

int directory_list_key_sets(const char *text, DirNameProc proc, void *context)
{
    int count = 0;
    const size_t prefix = std::strlen(DIR_KEYS_SECTION_PREFIX);
    each_line(text, [&](const std::string &line) {
        if (line.empty() || line[0] != '[')
            return;
        std::string name = section_name(line);
        // The name must be longer than the prefix, so "[KEYS-]" is passed over, while case does
        // not matter: "[keys-vt]" reaches the callback as "vt".
        if (name.size() <= prefix || strncasecmp(name.c_str(), DIR_KEYS_SECTION_PREFIX, prefix) != 0)
            return;
        if (proc)
            proc(context, name.c_str() + prefix);
        ++count;
    });
    return count;
}

char *dir_read_text(const char *path)
{
    FILE *f = path && path[0] ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return nullptr;
    std::string all;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        all.append(chunk, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // A read error discards what was already read, so the caller never gets part of a file. An
    // empty file is no failure and gives "".
    if (failed)
        return nullptr;
    char *copy = (char *)std::malloc(all.size() + 1);
    if (copy)
        std::memcpy(copy, all.c_str(), all.size() + 1);
    return copy;
}

void directory_book_line(const char *line, char *text, int textSize, char *host, int hostSize)
{
    std::string s;
    for (const char *p = line ? line : ""; *p && *p != '\n'; ++p)
        if (*p != '\r')
            s += *p;
    // Trailing blanks go before the split, so a line padded past column 54 with nothing behind it
    // gets an empty host, not one made of spaces.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    // "Home" padded to 54 characters and followed by "host1" splits into "Home" and "host1"; the
    // padding is removed from the display text alone. A line of 54 characters or fewer has no
    // host.
    std::string shown = s.substr(0, BOOK_TEXT_WIDTH);
    while (!shown.empty() && shown.back() == ' ')
        shown.pop_back();
    std::string rest = s.size() > BOOK_TEXT_WIDTH ? s.substr(BOOK_TEXT_WIDTH) : std::string();
    if (text && textSize > 0)
        std::snprintf(text, (size_t)textSize, "%s", shown.c_str());
    if (host && hostSize > 0)
        std::snprintf(host, (size_t)hostSize, "%s", rest.c_str());
}

int directory_copy_line(const char *settingsFile, const char *commandLine, char *out, int size)
{
    if (!out || size <= 0)
        return -1;
    out[0] = '\0';
    std::string line;
    std::string file = settingsFile ? settingsFile : "";
    std::string lower = file;
    for (char &c : lower)
        c = (char)std::tolower((unsigned char)c);
    // A quote cannot be passed inside the value, and ".sh" anywhere would
    // make the whole line a connection file's name.
    if (!file.empty() && file.find('"') == std::string::npos && lower.find(".sh") == std::string::npos)
        line = "-i \"" + file + "\" ";
    line += commandLine ? commandLine : "";
    if ((int)line.size() >= size)
        return -1;
    std::memcpy(out, line.c_str(), line.size() + 1);
    return (int)line.size();
}
