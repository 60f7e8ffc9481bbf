// The clipboard: CF_TEXT lives on the system clipboard (Windows-1252 and
// CR LF here, Unicode and LF there); other formats stay in this process.
// A format set with a NULL handle is rendered by its owner when someone
// asks for it (WM_RENDERFORMAT), or all at once before the owner goes
// (WM_RENDERALLFORMATS).
#include "clipboard_backend.h"
#include "userstate.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

struct ClipboardState {
    bool open = false;
    HWND opener = nullptr;
    HWND owner = nullptr;
    std::map<UINT, HGLOBAL> local; // formats other than text, set by this process
    std::map<UINT, HGLOBAL> rendered; // text blocks handed out by GetClipboardData
    std::set<UINT> delayed;        // promised by the owner, not rendered yet
    UINT text_format = 0;          // CF_TEXT or CF_OEMTEXT when the text is promised
    bool text_ready = false;       // the owner has rendered the promised text
    std::string text;              // that text (ANSI)
    bool rendering = false;        // inside WM_RENDERFORMAT or WM_RENDERALLFORMATS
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

bool text_promised(const ClipboardState &c) { return c.text_format != 0; }

void forget_promises(ClipboardState &c)
{
    c.delayed.clear();
    c.text_format = 0;
    c.text_ready = false;
    c.text.clear();
}

// Asks the owner for one promised format. Windows 3.1 lets the owner call
// SetClipboardData without opening the clipboard while it renders.
void render(ClipboardState &c, UINT format)
{
    if (!IsWindow(c.owner) || c.rendering)
        return;
    c.rendering = true;
    SendMessage(c.owner, WM_RENDERFORMAT, format, 0);
    c.rendering = false;
}

// Text the owner gives while rendering stays here until the system side asks.
bool take_rendered_text(ClipboardState &c, UINT format, HANDLE data)
{
    DWORD size = GlobalSize(data);
    const char *p = (const char *)GlobalLock(data);
    if (!p || !size)
        return false;
    c.text.assign(p, strnlen(p, size));
    GlobalUnlock(data);
    if (format == CF_OEMTEXT)
        OemToAnsiBuff(c.text.data(), c.text.data(), UINT(c.text.size()));
    c.text_ready = true;
    GlobalFree(data);
    return true;
}

} // namespace

// The system clipboard asks for promised text (another program pastes, or
// this one reads CF_TEXT): the owner renders it once.
bool clip_render_text(std::string *utf8)
{
    ClipboardState &c = clip();
    if (!text_promised(c))
        return false;
    if (!c.text_ready)
        render(c, c.text_format);
    if (!c.text_ready)
        return false;
    *utf8 = ansi_to_system(c.text.data(), c.text.size());
    return true;
}

void clip_system_taken()
{
    ClipboardState &c = clip();
    if (c.rendering)
        return;
    HWND owner = c.owner;
    if (!owner && c.local.empty() && c.delayed.empty() && !text_promised(c))
        return;
    free_all(c.local);
    forget_promises(c);
    c.owner = nullptr;
    if (owner && IsWindow(owner))
        SendMessage(owner, WM_DESTROYCLIPBOARD, 0, 0);
}

// Before its owner goes, the promised formats are rendered or dropped.
void clipboard_window_destroying(HWND hwnd)
{
    ClipboardState &c = clip();
    if (hwnd != c.owner || !c.owner)
        return;
    bool pending = !c.delayed.empty() || (text_promised(c) && !c.text_ready);
    if (pending && !c.rendering) {
        c.rendering = true;
        SendMessage(hwnd, WM_RENDERALLFORMATS, 0, 0);
        c.rendering = false;
    }
    c.delayed.clear();
    if (text_promised(c)) {
        // The text now stands on its own on the system side (or is gone).
        std::string text = c.text_ready ? c.text : std::string();
        c.text_format = 0;
        c.text_ready = false;
        c.text.clear();
        user_start();
        clip_system_set_text(ansi_to_system(text.data(), text.size()));
    }
    c.owner = nullptr;
}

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
    // The owner hears it, whoever empties it (itself included), as Windows does.
    if (c.owner && IsWindow(c.owner))
        SendMessage(c.owner, WM_DESTROYCLIPBOARD, 0, 0);
    free_all(c.local);
    free_all(c.rendered);
    forget_promises(c);
    user_start();
    clip_system_set_text("");
    c.owner = c.opener;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    ClipboardState &c = clip();
    if ((!c.open && !c.rendering) || !format)
        return nullptr;
    if (!data) {
        // A promise: only an owner window can be asked to keep it.
        if (c.rendering || !c.owner || !IsWindow(c.owner))
            return nullptr;
        if (is_text(format)) {
            c.text_format = format;
            c.text_ready = false;
            c.text.clear();
            user_start();
            clip_system_set_lazy_text();
            return nullptr;
        }
        auto it = c.local.find(format);
        if (it != c.local.end()) {
            GlobalFree(it->second);
            c.local.erase(it);
        }
        c.delayed.insert(format);
        return nullptr;
    }
    if (is_text(format) && c.rendering && text_promised(c))
        return take_rendered_text(c, format, data) ? data : nullptr;
    if (format == CF_OEMTEXT || format == CF_TEXT) {
        c.text_format = 0; // real text replaces a promise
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
    c.delayed.erase(format);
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
    if (c.delayed.count(format))
        render(c, format);
    auto it = c.local.find(format);
    return it == c.local.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (is_text(format)) {
        // Asking is not reading: a promise counts without being rendered.
        user_start();
        if (text_promised(clip()) && clip_system_holds_lazy_text())
            return TRUE;
        std::string utf8;
        return clip_system_get_text(&utf8) && !utf8.empty();
    }
    return (clip().local.count(format) || clip().delayed.count(format)) ? TRUE : FALSE;
}

int CountClipboardFormats(void)
{
    int n = int(clip().local.size() + clip().delayed.size());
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
    for (UINT format : clip().delayed)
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

// Formats share the names of registered messages, as in Windows.
UINT RegisterClipboardFormat(LPCSTR name) { return RegisterWindowMessage(name); }

int GetClipboardFormatName(UINT format, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    auto &names = user().registered_messages;
    auto it = names.find(format);
    if (format < 0xC000 || it == names.end())
        return 0;
    size_t n = std::min(it->second.size(), size_t(size) - 1);
    memcpy(buffer, it->second.data(), n);
    buffer[n] = 0;
    return int(n);
}
