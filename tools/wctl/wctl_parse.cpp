#include "wctl.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace wctl {

namespace {

struct Named {
    const char *name;
    UINT value;
};

const Named MESSAGES[] = {
    {"WM_NULL", WM_NULL},
    {"WM_CREATE", WM_CREATE},
    {"WM_DESTROY", WM_DESTROY},
    {"WM_MOVE", WM_MOVE},
    {"WM_SIZE", WM_SIZE},
    {"WM_ACTIVATE", WM_ACTIVATE},
    {"WM_SETFOCUS", WM_SETFOCUS},
    {"WM_KILLFOCUS", WM_KILLFOCUS},
    {"WM_ENABLE", WM_ENABLE},
    {"WM_SETREDRAW", WM_SETREDRAW},
    {"WM_SETTEXT", WM_SETTEXT},
    {"WM_GETTEXT", WM_GETTEXT},
    {"WM_GETTEXTLENGTH", WM_GETTEXTLENGTH},
    {"WM_PAINT", WM_PAINT},
    {"WM_CLOSE", WM_CLOSE},
    {"WM_QUERYENDSESSION", WM_QUERYENDSESSION},
    {"WM_QUIT", WM_QUIT},
    {"WM_QUERYOPEN", WM_QUERYOPEN},
    {"WM_ERASEBKGND", WM_ERASEBKGND},
    {"WM_SYSCOLORCHANGE", WM_SYSCOLORCHANGE},
    {"WM_ENDSESSION", WM_ENDSESSION},
    {"WM_SHOWWINDOW", WM_SHOWWINDOW},
    {"WM_WININICHANGE", WM_WININICHANGE},
    {"WM_ACTIVATEAPP", WM_ACTIVATEAPP},
    {"WM_FONTCHANGE", WM_FONTCHANGE},
    {"WM_TIMECHANGE", WM_TIMECHANGE},
    {"WM_CANCELMODE", WM_CANCELMODE},
    {"WM_SETCURSOR", WM_SETCURSOR},
    {"WM_MOUSEACTIVATE", WM_MOUSEACTIVATE},
    {"WM_GETFONT", WM_GETFONT},
    {"WM_NCACTIVATE", WM_NCACTIVATE},
    {"WM_GETDLGCODE", WM_GETDLGCODE},
    {"WM_KEYDOWN", WM_KEYDOWN},
    {"WM_KEYUP", WM_KEYUP},
    {"WM_CHAR", WM_CHAR},
    {"WM_DEADCHAR", WM_DEADCHAR},
    {"WM_SYSKEYDOWN", WM_SYSKEYDOWN},
    {"WM_SYSKEYUP", WM_SYSKEYUP},
    {"WM_SYSCHAR", WM_SYSCHAR},
    {"WM_INITDIALOG", WM_INITDIALOG},
    {"WM_COMMAND", WM_COMMAND},
    {"WM_SYSCOMMAND", WM_SYSCOMMAND},
    {"WM_TIMER", WM_TIMER},
    {"WM_HSCROLL", WM_HSCROLL},
    {"WM_VSCROLL", WM_VSCROLL},
    {"WM_INITMENU", WM_INITMENU},
    {"WM_INITMENUPOPUP", WM_INITMENUPOPUP},
    {"WM_MENUSELECT", WM_MENUSELECT},
    {"WM_MENUCHAR", WM_MENUCHAR},
    {"WM_ENTERIDLE", WM_ENTERIDLE},
    {"WM_MOUSEMOVE", WM_MOUSEMOVE},
    {"WM_LBUTTONDOWN", WM_LBUTTONDOWN},
    {"WM_LBUTTONUP", WM_LBUTTONUP},
    {"WM_LBUTTONDBLCLK", WM_LBUTTONDBLCLK},
    {"WM_RBUTTONDOWN", WM_RBUTTONDOWN},
    {"WM_RBUTTONUP", WM_RBUTTONUP},
    {"WM_RBUTTONDBLCLK", WM_RBUTTONDBLCLK},
    {"WM_MBUTTONDOWN", WM_MBUTTONDOWN},
    {"WM_MBUTTONUP", WM_MBUTTONUP},
    {"WM_PARENTNOTIFY", WM_PARENTNOTIFY},
    {"WM_DROPFILES", WM_DROPFILES},
    {"WM_CUT", WM_CUT},
    {"WM_COPY", WM_COPY},
    {"WM_PASTE", WM_PASTE},
    {"WM_CLEAR", WM_CLEAR},
    {"WM_UNDO", WM_UNDO},
    {"WM_USER", WM_USER},
};

const Named KEYS[] = {
    {"BACK", VK_BACK},         {"BACKSPACE", VK_BACK},  {"TAB", VK_TAB},          {"CLEAR", VK_CLEAR},
    {"RETURN", VK_RETURN},     {"ENTER", VK_RETURN},    {"SHIFT", VK_SHIFT},      {"CONTROL", VK_CONTROL},
    {"CTRL", VK_CONTROL},      {"MENU", VK_MENU},       {"ALT", VK_MENU},         {"PAUSE", VK_PAUSE},
    {"CAPITAL", VK_CAPITAL},   {"ESCAPE", VK_ESCAPE},   {"ESC", VK_ESCAPE},       {"SPACE", VK_SPACE},
    {"PRIOR", VK_PRIOR},       {"PGUP", VK_PRIOR},      {"NEXT", VK_NEXT},        {"PGDN", VK_NEXT},
    {"END", VK_END},           {"HOME", VK_HOME},       {"LEFT", VK_LEFT},        {"UP", VK_UP},
    {"RIGHT", VK_RIGHT},       {"DOWN", VK_DOWN},       {"SELECT", VK_SELECT},    {"PRINT", VK_PRINT},
    {"EXECUTE", VK_EXECUTE},   {"SNAPSHOT", VK_SNAPSHOT}, {"INSERT", VK_INSERT},  {"INS", VK_INSERT},
    {"DELETE", VK_DELETE},     {"DEL", VK_DELETE},      {"HELP", VK_HELP},        {"MULTIPLY", VK_MULTIPLY},
    {"ADD", VK_ADD},           {"SEPARATOR", VK_SEPARATOR}, {"SUBTRACT", VK_SUBTRACT}, {"DECIMAL", VK_DECIMAL},
    {"DIVIDE", VK_DIVIDE},     {"NUMLOCK", VK_NUMLOCK}, {"SCROLL", VK_SCROLL},
};

// Keys on the extended part of the PC keyboard (bit 24 of lParam).
const UINT EXTENDED_KEYS[] = {VK_PRIOR, VK_NEXT,   VK_END,    VK_HOME,    VK_LEFT,    VK_UP,   VK_RIGHT,
                              VK_DOWN,  VK_INSERT, VK_DELETE, VK_DIVIDE,  VK_NUMLOCK, VK_SNAPSHOT};

const unsigned MAPVK_VK_TO_VSC = 0;
const LPARAM REPEAT_ONE = 1;
const int SCAN_SHIFT = 16;
const LPARAM EXTENDED_BIT = LPARAM(1) << 24;
const DWORD PREVIOUS_DOWN_BIT = DWORD(1) << 30;
const DWORD TRANSITION_BIT = DWORD(1) << 31;

std::string upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

bool lookup(const Named *table, size_t n, const std::string &name, UINT *out)
{
    for (size_t i = 0; i < n; i++)
        if (strcasecmp(table[i].name, name.c_str()) == 0) {
            *out = table[i].value;
            return true;
        }
    return false;
}

// F1..F24, NUMPAD0..NUMPAD9, a letter or a digit.
bool numbered_key(const std::string &name, UINT *out)
{
    std::string u = upper(name);
    if (u.size() >= 2 && u[0] == 'F') {
        uint64_t n;
        if (parse_number(u.substr(1), &n) && u[1] != '0' && n >= 1 && n <= 24) {
            *out = VK_F1 + UINT(n) - 1;
            return true;
        }
    }
    if (u.size() == 7 && u.rfind("NUMPAD", 0) == 0 && u[6] >= '0' && u[6] <= '9') {
        *out = VK_NUMPAD0 + UINT(u[6] - '0');
        return true;
    }
    if (u.size() == 1 && ((u[0] >= 'A' && u[0] <= 'Z') || (u[0] >= '0' && u[0] <= '9'))) {
        *out = UINT((unsigned char)u[0]);
        return true;
    }
    return false;
}

} // namespace

bool parse_number(const std::string &text, uint64_t *out)
{
    if (text.empty())
        return false;
    const char *s = text.c_str();
    bool negative = false;
    if (*s == '-') {
        negative = true;
        s++;
    }
    int base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    if (!*s || *s == '-' || *s == '+' || *s == ' ')
        return false;
    errno = 0;
    char *end = nullptr;
    unsigned long long v = strtoull(s, &end, base);
    if (errno || *end)
        return false;
    *out = negative ? uint64_t(0) - v : v;
    return true;
}

bool parse_message(const std::string &text, UINT *out)
{
    uint64_t n;
    if (parse_number(text, &n)) {
        if (n > 0xFFFFFFFFu)
            return false;
        *out = UINT(n);
        return true;
    }
    // NAME or NAME+N
    size_t plus = text.find('+');
    std::string name = text.substr(0, plus);
    UINT base;
    if (!lookup(MESSAGES, sizeof MESSAGES / sizeof MESSAGES[0], name, &base))
        return false;
    if (plus == std::string::npos) {
        *out = base;
        return true;
    }
    uint64_t offset;
    std::string rest = text.substr(plus + 1);
    if (rest.empty() || rest[0] == '-' || !parse_number(rest, &offset) || offset > 0xFFFFu)
        return false;
    *out = base + UINT(offset);
    return true;
}

bool parse_vk(const std::string &text, UINT *out)
{
    std::string name = text;
    if (upper(name).rfind("VK_", 0) == 0)
        name = name.substr(3);
    if (numbered_key(name, out))
        return true;
    if (lookup(KEYS, sizeof KEYS / sizeof KEYS[0], name, out))
        return true;
    uint64_t n;
    if (name == text && parse_number(text, &n) && n >= 1 && n <= 0xFE) {
        *out = UINT(n);
        return true;
    }
    return false;
}

bool parse_caret(const std::string &text, std::string *out, std::string *error)
{
    out->clear();
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c != '^') {
            *out += c;
            continue;
        }
        if (i + 1 >= text.size()) {
            *error = "a caret ends the text (write ^^ for a caret)";
            return false;
        }
        char n = text[++i];
        if (n == '^')
            *out += '^';
        else if (n == '?')
            *out += '\x7f';
        else if (n >= 'a' && n <= 'z')
            *out += char(n - 'a' + 1);
        else if (n >= '@' && n <= '_')
            *out += char(n - '@');
        else {
            *error = std::string("no control character ^") + n;
            return false;
        }
    }
    return true;
}

Target parse_target(const std::string &arg)
{
    Target t;
    if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') {
        t.kind = Target::TITLE;
        t.text = arg.substr(1, arg.size() - 2);
        return t;
    }
    if (arg.rfind("title=", 0) == 0) {
        t.kind = Target::TITLE;
        t.text = arg.substr(6);
        return t;
    }
    if (arg.rfind("class=", 0) == 0) {
        t.text = arg.substr(6);
        return t;
    }
    uint64_t n;
    if (!arg.empty() && arg[0] != '-' && parse_number(arg, &n)) {
        t.kind = Target::HANDLE;
        t.handle = n;
        return t;
    }
    t.text = arg;
    return t;
}

LPARAM key_down_lparam(UINT vk)
{
    LPARAM lp = REPEAT_ONE | (LPARAM(MapVirtualKey(vk, MAPVK_VK_TO_VSC) & 0xFF) << SCAN_SHIFT);
    for (UINT e : EXTENDED_KEYS)
        if (e == vk)
            lp |= EXTENDED_BIT;
    return lp;
}

// As a 32-bit LONG widened: the transition bit makes it negative, as in Windows.
LPARAM key_up_lparam(UINT vk)
{
    return LPARAM(LONG(DWORD(key_down_lparam(vk)) | PREVIOUS_DOWN_BIT | TRANSITION_BIT));
}

} // namespace wctl
