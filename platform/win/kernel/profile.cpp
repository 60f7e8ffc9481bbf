// The profile calls: Windows' results on top of the parsed files.
#include "windows.h"

#include "profile_store.h"

#include <string.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr char kWinIni[] = "win.ini";

size_t copy_value(std::string_view value, LPSTR buf, int size)
{
    // Windows cuts a value that does not fit to size - 1 characters.
    size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
    memcpy(buf, value.data(), n);
    buf[n] = '\0';
    return n;
}

// Names, each with its zero, and a second zero at the end. When they do not
// fit, the last one is cut and the buffer ends in two zeros: size - 2.
size_t copy_list(const std::vector<std::string_view> &names, LPSTR buf, int size)
{
    size_t cap = static_cast<size_t>(size);
    if (cap < 2) {
        buf[0] = '\0';
        return 0;
    }
    size_t pos = 0;
    for (std::string_view name : names) {
        if (pos + name.size() + 1 > cap - 1) {
            size_t room = cap - 2 - std::min(pos, cap - 2);
            memcpy(buf + pos, name.data(), std::min(room, name.size()));
            buf[cap - 2] = '\0';
            buf[cap - 1] = '\0';
            return cap - 2;
        }
        memcpy(buf + pos, name.data(), name.size());
        pos += name.size();
        buf[pos++] = '\0';
    }
    buf[pos] = '\0';
    if (pos == 0)
        buf[1] = '\0';  // an empty list is still a zero-ended list of names
    return pos;
}

std::string_view default_of(LPCSTR def)
{
    // Windows drops the default's trailing blanks.
    std::string_view d = def ? def : "";
    while (!d.empty() && (d.back() == ' ' || d.back() == '\t'))
        d.remove_suffix(1);
    return d;
}

bool has_line_end(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Names and values that would change other entries of the file if written.
bool writable_section(std::string_view s) { return !has_line_end(s) && s.find(']') == std::string_view::npos; }

bool writable_key(std::string_view k)
{
    std::string_view t = profile::trim(k);
    return !t.empty() && !has_line_end(t) && t.find('=') == std::string_view::npos && t.front() != '[' &&
           t.front() != ';';
}

// Windows' leading number: optional sign, decimal digits; wraps as a 32-bit value.
UINT leading_number(std::string_view v)
{
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+'))
        negative = v[i++] == '-';
    uint32_t n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        n = n * 10u + static_cast<uint32_t>(v[i] - '0');
    return negative ? 0u - n : n;
}

}  // namespace

extern "C" {

int GetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault, LPSTR lpszReturnBuffer,
                            int cbReturnBuffer, LPCSTR lpszFilename)
{
    if (!lpszReturnBuffer || cbReturnBuffer <= 0)
        return 0;
    std::string_view def = default_of(lpszDefault);
    std::string path;
    if (!profile::resolve_path(lpszFilename ? lpszFilename : kWinIni, false, path))
        return static_cast<int>(lpszSection ? copy_value(def, lpszReturnBuffer, cbReturnBuffer)
                                            : copy_list({}, lpszReturnBuffer, cbReturnBuffer));
    const profile::Doc &doc = profile::read_doc(path);
    if (!lpszSection)
        return static_cast<int>(copy_list(doc.section_names(), lpszReturnBuffer, cbReturnBuffer));
    if (!lpszEntry) {
        std::vector<std::string_view> keys = doc.key_names(lpszSection);
        if (!keys.empty())
            return static_cast<int>(copy_list(keys, lpszReturnBuffer, cbReturnBuffer));
        return static_cast<int>(copy_value(def, lpszReturnBuffer, cbReturnBuffer));
    }
    const profile::Line *line = doc.find(lpszSection, lpszEntry);
    return static_cast<int>(copy_value(line ? profile::value_of(*line) : def, lpszReturnBuffer, cbReturnBuffer));
}

UINT GetPrivateProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault, LPCSTR lpszFilename)
{
    UINT def = static_cast<UINT>(nDefault);
    std::string path;
    if (!lpszSection || !lpszEntry || !profile::resolve_path(lpszFilename ? lpszFilename : kWinIni, false, path))
        return def;
    const profile::Line *line = profile::read_doc(path).find(lpszSection, lpszEntry);
    if (!line)
        return def;
    std::string_view value = profile::value_of(*line);
    return value.empty() ? def : leading_number(value);
}

BOOL WritePrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString, LPCSTR lpszFilename)
{
    if (!lpszSection && !lpszEntry && !lpszString)
        return profile::flush_all() ? TRUE : FALSE;
    if (!lpszSection || !writable_section(lpszSection))
        return FALSE;
    if (lpszEntry && !writable_key(lpszEntry))
        return FALSE;
    if (lpszEntry && lpszString && has_line_end(lpszString))
        return FALSE;
    std::string path;
    if (!profile::resolve_path(lpszFilename ? lpszFilename : kWinIni, true, path))
        return FALSE;
    std::string_view section = lpszSection;
    bool ok = profile::write_doc(path, [&](profile::Doc &doc) {
        if (!lpszEntry)
            return doc.remove_section(section);
        if (!lpszString)
            return doc.remove_key(section, lpszEntry);
        return doc.set(section, lpszEntry, lpszString);
    });
    return ok ? TRUE : FALSE;
}

int GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault, LPSTR lpszReturnBuffer,
                     int cbReturnBuffer)
{
    return GetPrivateProfileString(lpszSection, lpszEntry, lpszDefault, lpszReturnBuffer, cbReturnBuffer, kWinIni);
}

UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    return GetPrivateProfileInt(lpszSection, lpszEntry, nDefault, kWinIni);
}

BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString)
{
    return WritePrivateProfileString(lpszSection, lpszEntry, lpszString, kWinIni);
}

}  // extern "C"
