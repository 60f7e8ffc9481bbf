// The script reader: lines, the preprocessor lines, tokens and macros.
//
// Files that end in ".h" (or anything not a resource script) are read for
// their preprocessor lines only, so a header shared with the C++ code can
// give the ids: its declarations are skipped, as the Windows resource
// compiler skips them. Source text is UTF-8; strings become Windows-1252
// bytes, and a character that has no such byte is an error.
#include "rc.h"

#include <sys/stat.h>

#include <deque>
#include <fstream>
#include <sstream>

namespace rc {

void fail(const std::string &file, int line, const std::string &message) { throw Error{file, line, message}; }

namespace {

constexpr int MAX_INCLUDE_DEPTH = 32;
constexpr int MAX_EXPANSION_DEPTH = 32;

bool file_exists(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string dir_of(const std::string &p)
{
    size_t s = p.rfind('/');
    return s == std::string::npos ? "." : p.substr(0, s);
}

bool ends_with(const std::string &s, const char *suffix)
{
    size_t n = std::char_traits<char>::length(suffix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (tolower((unsigned char)s[s.size() - n + i]) != suffix[i])
            return false;
    return true;
}

bool script_file(const std::string &p) { return ends_with(p, ".rc") || ends_with(p, ".rc2") || ends_with(p, ".dlg"); }

bool ident_start(char c) { return isalpha((unsigned char)c) || c == '_'; }
bool ident_char(char c) { return isalnum((unsigned char)c) || c == '_'; }

// Windows-1252 bytes 0x80..0x9F by the Unicode character they stand for.
const uint16_t CP1252_HIGH[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int to_cp1252(uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return int(cp);
    for (int i = 0; i < 32; i++)
        if (CP1252_HIGH[i] && CP1252_HIGH[i] == cp)
            return 0x80 + i;
    return -1;
}

struct Cond {
    bool active;     // this branch is being read
    bool taken;      // some branch of this #if was taken
    bool outerActive;
    int line; // of the #if, for the error when its #endif is missing
};

struct Frame {
    std::string path;
    bool headerOnly = false;
    std::vector<std::string> lines;
    size_t line = 0; // index of the current line
    size_t col = 0;
    bool inComment = false;
    std::vector<Cond> conds;
    bool active() const { return conds.empty() || conds.back().active; }
};

} // namespace

struct Lexer::Impl {
    std::vector<std::string> includeDirs;
    std::map<std::string, std::vector<Token>> macros;
    std::set<std::string> functionMacros;
    std::vector<Frame> frames;
    std::deque<Token> pending;
    std::set<std::string> files;
    std::string lastFile;
    int lastLine = 0;
    bool included = false; // the last directive was an #include

    [[noreturn]] void error(const std::string &msg)
    {
        if (!frames.empty())
            fail(frames.back().path, int(frames.back().line + 1), msg);
        fail(lastFile, lastLine, msg);
    }

    void push_file(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            error("cannot read \"" + path + "\"");
        if (frames.size() >= MAX_INCLUDE_DEPTH)
            error("#include nested too deeply");
        Frame f;
        f.path = path;
        f.headerOnly = !script_file(path);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            f.lines.push_back(line);
        }
        files.insert(path);
        frames.push_back(std::move(f));
    }

    std::string find_include(const std::string &name, bool quoted)
    {
        if (!name.empty() && name[0] == '/')
            return file_exists(name) ? name : "";
        if (quoted && !frames.empty()) {
            std::string p = dir_of(frames.back().path) + "/" + name;
            if (file_exists(p))
                return p;
        }
        for (const std::string &d : includeDirs) {
            std::string p = d + "/" + name;
            if (file_exists(p))
                return p;
        }
        return "";
    }

    // ---- Tokens of one line -------------------------------------------------

    Token make(Tok kind, const Frame &f)
    {
        Token t;
        t.kind = kind;
        t.file = f.path;
        t.line = int(f.line + 1);
        return t;
    }

    void read_string(Frame &f, const std::string &s, size_t &i, Token &t)
    {
        i++; // opening quote
        for (;;) {
            if (i >= s.size())
                error("string not closed on its line");
            unsigned char c = (unsigned char)s[i];
            if (c == '"') {
                if (i + 1 < s.size() && s[i + 1] == '"') {
                    t.text += '"';
                    i += 2;
                    continue;
                }
                i++;
                return;
            }
            if (c == '\\') {
                read_escape(s, i, t.text);
                continue;
            }
            if (c < 0x80) {
                t.text += char(c);
                i++;
                continue;
            }
            read_utf8(s, i, t.text);
        }
    }

    void read_escape(const std::string &s, size_t &i, std::string &out)
    {
        i++;
        if (i >= s.size())
            error("string not closed on its line");
        char c = s[i++];
        switch (c) {
        case 'n': out += '\n'; return;
        case 't': out += '\t'; return;
        case 'r': out += '\r'; return;
        case 'a': out += '\a'; return;
        case 'b': out += '\b'; return;
        case 'f': out += '\f'; return;
        case 'v': out += '\v'; return;
        case '\\': out += '\\'; return;
        case '"': out += '"'; return;
        case '\'': out += '\''; return;
        case 'x': {
            int v = 0, n = 0;
            while (n < 2 && i < s.size() && isxdigit((unsigned char)s[i])) {
                v = v * 16 + (isdigit((unsigned char)s[i]) ? s[i] - '0' : (tolower(s[i]) - 'a' + 10));
                i++;
                n++;
            }
            if (n == 0)
                error("\\x without hexadecimal digits");
            out += char(v);
            return;
        }
        default:
            if (c >= '0' && c <= '7') {
                int v = c - '0', n = 1;
                while (n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7') {
                    v = v * 8 + (s[i++] - '0');
                    n++;
                }
                if (v > 0xFF)
                    error("octal escape above \\377");
                out += char(v);
                return;
            }
            error(std::string("unknown escape \\") + c);
        }
    }

    void read_utf8(const std::string &s, size_t &i, std::string &out)
    {
        unsigned char c = (unsigned char)s[i];
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        if (extra < 0 || i + size_t(extra) >= s.size())
            error("text is not UTF-8");
        uint32_t cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra; k++) {
            unsigned char cc = (unsigned char)s[i + size_t(k)];
            if ((cc & 0xC0) != 0x80)
                error("text is not UTF-8");
            cp = (cp << 6) | (cc & 0x3F);
        }
        int b = to_cp1252(cp);
        if (b < 0) {
            char buf[64];
            snprintf(buf, sizeof buf, "character U+%04X has no Windows-1252 byte", cp);
            error(buf);
        }
        out += char(b);
        i += size_t(extra) + 1;
    }

    Token read_number(Frame &f, const std::string &s, size_t &i)
    {
        Token t = make(Tok::Number, f);
        size_t start = i;
        int64_t v = 0;
        if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            i += 2;
            if (i >= s.size() || !isxdigit((unsigned char)s[i]))
                error("bad hexadecimal number");
            while (i < s.size() && isxdigit((unsigned char)s[i])) {
                char c = s[i++];
                v = v * 16 + (isdigit((unsigned char)c) ? c - '0' : tolower(c) - 'a' + 10);
                if (v > 0xFFFFFFFFll)
                    error("number does not fit 32 bits");
            }
        } else {
            while (i < s.size() && isdigit((unsigned char)s[i])) {
                v = v * 10 + (s[i++] - '0');
                if (v > 0xFFFFFFFFll)
                    error("number does not fit 32 bits");
            }
        }
        while (i < s.size() && (s[i] == 'L' || s[i] == 'l' || s[i] == 'U' || s[i] == 'u')) {
            if (s[i] == 'L' || s[i] == 'l')
                t.isLong = true;
            i++;
        }
        if (i < s.size() && ident_char(s[i]))
            error("bad number \"" + s.substr(start, i + 1 - start) + "\"");
        t.value = v;
        t.text = s.substr(start, i - start);
        return t;
    }

    // Tokens of the rest of a line (comments removed); used for script lines
    // and for the text of #define and #if.
    std::vector<Token> tokens_of(Frame &f, const std::string &s, size_t i, bool &inComment)
    {
        std::vector<Token> out;
        while (i < s.size()) {
            if (inComment) {
                size_t e = s.find("*/", i);
                if (e == std::string::npos)
                    return out;
                inComment = false;
                i = e + 2;
                continue;
            }
            char c = s[i];
            if (isspace((unsigned char)c)) {
                i++;
            } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
                return out;
            } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
                inComment = true;
                i += 2;
            } else if (c == '"') {
                Token t = make(Tok::String, f);
                read_string(f, s, i, t);
                out.push_back(t);
            } else if (isdigit((unsigned char)c)) {
                out.push_back(read_number(f, s, i));
            } else if (ident_start(c)) {
                Token t = make(Tok::Ident, f);
                while (i < s.size() && ident_char(s[i]))
                    t.text += s[i++];
                out.push_back(t);
            } else {
                static const char *const two[] = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>"};
                Token t = make(Tok::Punct, f);
                t.text = std::string(1, c);
                for (const char *p : two)
                    if (s.compare(i, 2, p) == 0)
                        t.text = p;
                static const std::string single = ",|&+-*/~(){}!<>=#%^";
                if (t.text.size() == 1 && single.find(c) == std::string::npos)
                    error(std::string("unexpected character '") + c + "'");
                i += t.text.size();
                out.push_back(t);
            }
        }
        return out;
    }

    // ---- Preprocessor lines ------------------------------------------------

    // A directive line with its continuation lines joined.
    std::string joined_line(Frame &f)
    {
        std::string s = f.lines[f.line];
        while (!s.empty() && s.back() == '\\' && f.line + 1 < f.lines.size()) {
            s.pop_back();
            s += f.lines[++f.line];
        }
        return s;
    }

    void directive(Frame &f, std::string s, size_t hash)
    {
        size_t i = hash + 1;
        while (i < s.size() && isspace((unsigned char)s[i]))
            i++;
        std::string word;
        while (i < s.size() && ident_char(s[i]))
            word += s[i++];
        bool active = f.active();
        if (word == "if" || word == "ifdef" || word == "ifndef") {
            bool v = false;
            if (active) {
                bool comment = false;
                std::vector<Token> toks = tokens_of(f, s, i, comment);
                if (word == "if")
                    v = eval_condition(toks) != 0;
                else if (toks.empty() || toks[0].kind != Tok::Ident)
                    error("#" + word + " without a name");
                else
                    v = (macros.count(toks[0].text) || functionMacros.count(toks[0].text)) == (word == "ifdef");
            }
            f.conds.push_back(Cond{active && v, active && v, active, int(f.line + 1)});
            return;
        }
        if (word == "elif" || word == "else") {
            if (f.conds.empty())
                error("#" + word + " without #if");
            Cond &c = f.conds.back();
            bool v = false;
            if (c.outerActive && !c.taken) {
                if (word == "else") {
                    v = true;
                } else {
                    bool comment = false;
                    std::vector<Token> toks = tokens_of(f, s, i, comment);
                    v = eval_condition(toks) != 0;
                }
            }
            c.active = v;
            c.taken = c.taken || v;
            return;
        }
        if (word == "endif") {
            if (f.conds.empty())
                error("#endif without #if");
            f.conds.pop_back();
            return;
        }
        if (!active)
            return;
        bool comment = false;
        if (word == "define") {
            define(f, s, i);
        } else if (word == "undef") {
            std::vector<Token> toks = tokens_of(f, s, i, comment);
            if (toks.empty() || toks[0].kind != Tok::Ident)
                error("#undef without a name");
            macros.erase(toks[0].text);
            functionMacros.erase(toks[0].text);
        } else if (word == "include") {
            include(f, s, i);
        } else if (word == "error") {
            error("#error" + s.substr(i));
        } else if (word == "pragma" || word == "line" || word == "warning" || word.empty()) {
            // Nothing for resources.
        } else {
            error("unknown preprocessor line #" + word);
        }
    }

    void define(Frame &f, const std::string &s, size_t i)
    {
        while (i < s.size() && isspace((unsigned char)s[i]))
            i++;
        std::string name;
        while (i < s.size() && ident_char(s[i]))
            name += s[i++];
        if (name.empty() || !ident_start(name[0]))
            error("#define without a name");
        if (i < s.size() && s[i] == '(') {
            // Macros with arguments belong to the C++ side of a shared header.
            functionMacros.insert(name);
            macros.erase(name);
            return;
        }
        bool comment = false;
        macros[name] = tokens_of(f, s, i, comment);
        functionMacros.erase(name);
    }

    void include(Frame &f, const std::string &s, size_t i)
    {
        while (i < s.size() && isspace((unsigned char)s[i]))
            i++;
        if (i >= s.size() || (s[i] != '"' && s[i] != '<'))
            error("#include needs \"file\" or <file>");
        bool quoted = s[i] == '"';
        size_t e = s.find(quoted ? '"' : '>', i + 1);
        if (e == std::string::npos)
            error("#include name not closed");
        std::string name = s.substr(i + 1, e - i - 1);
        std::string path = find_include(name, quoted);
        if (path.empty()) {
            // <file> is a system header of the C++ side: nothing for us.
            if (!quoted)
                return;
            error("cannot find include file \"" + name + "\"");
        }
        f.line++;
        included = true;
        push_file(path);
    }

    // #if: numbers, defined NAME, macros; unknown names are 0, as in C.
    int64_t eval_condition(std::vector<Token> toks)
    {
        std::vector<Token> ex;
        for (size_t k = 0; k < toks.size(); k++) {
            if (toks[k].kind == Tok::Ident && toks[k].text == "defined") {
                size_t j = k + 1;
                bool paren = j < toks.size() && toks[j].text == "(";
                if (paren)
                    j++;
                if (j >= toks.size() || toks[j].kind != Tok::Ident)
                    error("defined without a name");
                Token t = toks[j];
                t.kind = Tok::Number;
                t.value = (macros.count(toks[j].text) || functionMacros.count(toks[j].text)) ? 1 : 0;
                ex.push_back(t);
                k = j + (paren ? 1 : 0);
                continue;
            }
            expand_into(toks[k], ex, 0);
        }
        size_t pos = 0;
        int64_t v = cond_or(ex, pos);
        if (pos != ex.size())
            error("cannot read the #if expression");
        return v;
    }

    int64_t cond_primary(const std::vector<Token> &t, size_t &p)
    {
        if (p >= t.size())
            error("#if expression ends too early");
        const Token &k = t[p++];
        if (k.kind == Tok::Number)
            return k.value;
        if (k.kind == Tok::Ident)
            return 0;
        if (k.text == "(") {
            int64_t v = cond_or(t, p);
            if (p >= t.size() || t[p].text != ")")
                error("missing ) in #if");
            p++;
            return v;
        }
        if (k.text == "!")
            return !cond_primary(t, p);
        if (k.text == "-")
            return -cond_primary(t, p);
        if (k.text == "~")
            return ~cond_primary(t, p);
        error("cannot read the #if expression");
    }

    int64_t cond_binary(const std::vector<Token> &t, size_t &p, int level)
    {
        static const std::vector<std::vector<std::string>> ops = {
            {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
        if (level == int(ops.size()))
            return cond_primary(t, p);
        int64_t v = cond_binary(t, p, level + 1);
        for (;;) {
            if (p >= t.size() || t[p].kind != Tok::Punct)
                return v;
            const std::string op = t[p].text;
            bool found = false;
            for (const std::string &o : ops[size_t(level)])
                found = found || o == op;
            if (!found)
                return v;
            p++;
            int64_t r = cond_binary(t, p, level + 1);
            if ((op == "/" || op == "%") && r == 0)
                error("division by zero in #if");
            v = op == "||" ? (v || r) : op == "&&" ? (v && r) : op == "|" ? (v | r) : op == "^" ? (v ^ r)
                : op == "&" ? (v & r) : op == "==" ? (v == r) : op == "!=" ? (v != r) : op == "<" ? (v < r)
                : op == ">" ? (v > r) : op == "<=" ? (v <= r) : op == ">=" ? (v >= r) : op == "<<" ? (v << (r & 63))
                : op == ">>" ? (v >> (r & 63)) : op == "+" ? (v + r) : op == "-" ? (v - r) : op == "*" ? (v * r)
                : op == "/" ? (v / r) : (v % r);
        }
    }

    int64_t cond_or(const std::vector<Token> &t, size_t &p) { return cond_binary(t, p, 0); }

    // ---- Macro replacement -------------------------------------------------

    void expand_into(const Token &t, std::vector<Token> &out, int depth)
    {
        if (t.kind != Tok::Ident) {
            out.push_back(t);
            return;
        }
        auto it = macros.find(t.text);
        if (it == macros.end()) {
            out.push_back(t);
            return;
        }
        if (depth >= MAX_EXPANSION_DEPTH)
            fail(t.file, t.line, "macro " + t.text + " expands without end");
        for (Token r : it->second) {
            r.file = t.file;
            r.line = t.line;
            expand_into(r, out, depth + 1);
        }
    }

    // ---- Reading the next script token -------------------------------------

    bool fill()
    {
        while (!frames.empty()) {
            Frame &f = frames.back();
            if (f.line >= f.lines.size()) {
                if (!f.conds.empty())
                    fail(f.path, f.conds.back().line, "#if without #endif");
                lastFile = f.path;
                lastLine = int(f.lines.size());
                frames.pop_back();
                continue;
            }
            std::string s = f.lines[f.line];
            size_t first = s.find_first_not_of(" \t");
            if (!f.inComment && first != std::string::npos && s[first] == '#') {
                std::string whole = joined_line(f);
                included = false;
                directive(f, whole, first);
                // An #include has already moved past its line.
                if (!included)
                    f.line++;
                continue;
            }
            if (!f.active() || f.headerOnly) {
                // Keep track of comments so a "#" inside one is no directive.
                bool comment = f.inComment;
                skip_comments(s, comment);
                f.inComment = comment;
                f.line++;
                continue;
            }
            bool comment = f.inComment;
            std::vector<Token> toks = tokens_of(f, s, 0, comment);
            f.inComment = comment;
            f.line++;
            std::vector<Token> ex;
            for (const Token &t : toks)
                expand_into(t, ex, 0);
            for (Token &t : ex)
                pending.push_back(t);
            if (!pending.empty())
                return true;
        }
        return false;
    }

    void skip_comments(const std::string &s, bool &comment)
    {
        size_t i = 0;
        bool inString = false;
        while (i < s.size()) {
            if (comment) {
                size_t e = s.find("*/", i);
                if (e == std::string::npos)
                    return;
                comment = false;
                i = e + 2;
            } else if (inString) {
                if (s[i] == '\\')
                    i++;
                else if (s[i] == '"')
                    inString = false;
                i++;
            } else if (s[i] == '"') {
                inString = true;
                i++;
            } else if (s.compare(i, 2, "//") == 0) {
                return;
            } else if (s.compare(i, 2, "/*") == 0) {
                comment = true;
                i += 2;
            } else {
                i++;
            }
        }
    }

    Token end_token()
    {
        Token t;
        t.kind = Tok::End;
        t.file = lastFile;
        t.line = lastLine;
        return t;
    }
};

Lexer::Lexer(std::vector<std::string> includeDirs, std::map<std::string, std::string> defines)
    : impl_(std::make_unique<Impl>())
{
    impl_->includeDirs = std::move(includeDirs);
    // Frames are used by reference while an #include adds one.
    impl_->frames.reserve(MAX_INCLUDE_DEPTH + 1);
    for (auto &d : defines) {
        Frame f;
        f.path = "<command line>";
        bool comment = false;
        impl_->macros[d.first] = impl_->tokens_of(f, d.second, 0, comment);
    }
}

Lexer::~Lexer() = default;

void Lexer::open(const std::string &path)
{
    impl_->lastFile = path;
    impl_->push_file(path);
    impl_->frames.back().headerOnly = false;
}

Token Lexer::next()
{
    if (impl_->pending.empty() && !impl_->fill())
        return impl_->end_token();
    Token t = impl_->pending.front();
    impl_->pending.pop_front();
    impl_->lastFile = t.file;
    impl_->lastLine = t.line;
    return t;
}

Token Lexer::peek()
{
    if (impl_->pending.empty() && !impl_->fill())
        return impl_->end_token();
    return impl_->pending.front();
}

void Lexer::unget(const Token &t) { impl_->pending.push_front(t); }

const std::set<std::string> &Lexer::files() const { return impl_->files; }

std::string Lexer::findFile(const std::string &name, const Token &where) const
{
    if (!name.empty() && name[0] == '/') {
        if (file_exists(name))
            return name;
    } else {
        std::string p = dir_of(where.file) + "/" + name;
        if (file_exists(p))
            return p;
        for (const std::string &d : impl_->includeDirs) {
            p = d + "/" + name;
            if (file_exists(p))
                return p;
        }
    }
    fail(where.file, where.line, "cannot find file \"" + name + "\"");
}

} // namespace rc
