// The clipboard: CF_TEXT lives on the system clipboard (Windows-1252 and
// CR LF here, Unicode and LF there); other formats stay in this process.
#include "clipboard_backend.h"
#include "userstate.h"

#include <cstring>
#include <map>
#include <string>

namespace {

struct ClipboardState {
    bool open = false;
    HWND opener = nullptr;
    HWND owner = nullptr;
    std::map<UINT, HGLOBAL> local; // formats other than text, set by this process
    std::map<UINT, HGLOBAL> rendered; // text blocks handed out by GetClipboardData
};

// Lives until the process ends, with the blocks it holds.
ClipboardState &clip()
{
    static ClipboardState *s = new ClipboardState;
    return *s;
}

void free_all(std::map<UINT, HGLOBAL> &m)
{
    for (auto &[format, h] : m)
        GlobalFree(h);
    m.clear();
}

void append_utf8(std::string *out, unsigned cp)
{
    if (cp < 0x80) {
        out->push_back(char(cp));
    } else if (cp < 0x800) {
        out->push_back(char(0xC0 | (cp >> 6)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(char(0xE0 | (cp >> 12)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (cp >> 18)));
        out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    }
}

// One code point from UTF-8; a malformed sequence reads as U+FFFD.
unsigned next_utf8(const std::string &s, size_t *i)
{
    unsigned char c = BYTE(s[*i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra == 0) {
        ++*i;
        return c;
    }
    if (extra < 0 || *i + size_t(extra) >= s.size()) {
        ++*i;
        return 0xFFFD;
    }
    unsigned cp = c & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char d = BYTE(s[*i + size_t(k)]);
        if ((d & 0xC0) != 0x80) {
            ++*i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    *i += size_t(extra) + 1;
    return cp;
}

// Windows-1252 text with CR LF to UTF-8 with LF.
std::string ansi_to_system(const char *text, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        BYTE b = BYTE(text[i]);
        if (b == '\r' && i + 1 < n && text[i + 1] == '\n')
            continue;
        append_utf8(&out, LayerCharToUnicode(ANSI_CHARSET, b));
    }
    return out;
}

// UTF-8 with any line ends to Windows-1252 with CR LF.
std::string system_to_ansi(const std::string &utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned cp = next_utf8(utf8, &i);
        if (cp == 0)
            break; // CF_TEXT ends at its first zero
        if (cp == '\n') {
            if (out.empty() || out.back() != '\r')
                out.push_back('\r');
            out.push_back('\n');
            continue;
        }
        int b = LayerUnicodeToChar(ANSI_CHARSET, cp);
        out.push_back(b >= 0 ? char(b) : '?');
    }
    return out;
}

HGLOBAL block_of(const std::string &s)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(s.size() + 1));
    if (!h)
        return nullptr;
    char *p = (char *)GlobalLock(h);
    if (!p) {
        GlobalFree(h);
        return nullptr;
    }
    memcpy(p, s.c_str(), s.size() + 1);
    GlobalUnlock(h);
    return h;
}

bool is_text(UINT format) { return format == CF_TEXT || format == CF_OEMTEXT; }

} // namespace

BOOL OpenClipboard(HWND hwnd)
{
    ClipboardState &c = clip();
    if (c.open || (hwnd && !IsWindow(hwnd)))
        return FALSE;
    c.open = true;
    c.opener = hwnd;
    return TRUE;
}

BOOL CloseClipboard(void)
{
    ClipboardState &c = clip();
    if (!c.open)
        return FALSE;
    c.open = false;
    c.opener = nullptr;
    return TRUE;
}

BOOL EmptyClipboard(void)
{
    ClipboardState &c = clip();
    if (!c.open)
        return FALSE;
    if (c.owner && c.owner != c.opener && IsWindow(c.owner))
        SendMessage(c.owner, WM_DESTROYCLIPBOARD, 0, 0);
    free_all(c.local);
    free_all(c.rendered);
    user_start();
    clip_system_set_text("");
    c.owner = c.opener;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    ClipboardState &c = clip();
    if (!c.open || !data || !format)
        return nullptr;
    if (format == CF_OEMTEXT || format == CF_TEXT) {
        DWORD size = GlobalSize(data);
        const char *p = (const char *)GlobalLock(data);
        if (!p || !size)
            return nullptr;
        std::string text(p, strnlen(p, size));
        GlobalUnlock(data);
        if (format == CF_OEMTEXT)
            OemToAnsiBuff(text.data(), text.data(), UINT(text.size()));
        user_start();
        if (!clip_system_set_text(ansi_to_system(text.data(), text.size())))
            return nullptr;
        // The clipboard owns the block now; the text is on the system side.
        GlobalFree(data);
        return data;
    }
    auto it = c.local.find(format);
    if (it != c.local.end() && it->second != data)
        GlobalFree(it->second);
    c.local[format] = (HGLOBAL)data;
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    ClipboardState &c = clip();
    if (!c.open)
        return nullptr;
    if (is_text(format)) {
        user_start();
        std::string utf8;
        if (!clip_system_get_text(&utf8) || utf8.empty())
            return nullptr;
        std::string text = system_to_ansi(utf8);
        if (format == CF_OEMTEXT)
            AnsiToOemBuff(text.data(), text.data(), UINT(text.size()));
        HGLOBAL h = block_of(text);
        auto it = c.rendered.find(format);
        if (it != c.rendered.end())
            GlobalFree(it->second);
        if (h)
            c.rendered[format] = h;
        else
            c.rendered.erase(format);
        return h;
    }
    auto it = c.local.find(format);
    return it == c.local.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (is_text(format)) {
        user_start();
        std::string utf8;
        return clip_system_get_text(&utf8) && !utf8.empty();
    }
    return clip().local.count(format) ? TRUE : FALSE;
}

int CountClipboardFormats(void)
{
    int n = int(clip().local.size());
    if (IsClipboardFormatAvailable(CF_TEXT))
        n += 2; // CF_TEXT and CF_OEMTEXT
    return n;
}

UINT EnumClipboardFormats(UINT after)
{
    if (!clip().open)
        return 0;
    std::map<UINT, bool> all;
    for (auto &[format, h] : clip().local)
        all[format] = true;
    if (IsClipboardFormatAvailable(CF_TEXT)) {
        all[CF_TEXT] = true;
        all[CF_OEMTEXT] = true;
    }
    auto it = all.upper_bound(after);
    return it == all.end() ? 0 : it->first;
}

HWND GetClipboardOwner(void) { return IsWindow(clip().owner) ? clip().owner : nullptr; }

HWND GetOpenClipboardWindow(void) { return clip().open ? clip().opener : nullptr; }

void clipboard_window_destroying(HWND) {}
