// The statements of a resource script: string tables, menus, accelerator
// tables, data and file resources (dialogs are in rc_dialog.cpp).
#include "rc.h"

#include <strings.h>

#include <fstream>
#include <iterator>

namespace rc {

namespace {

// Values of the documented Windows menu and accelerator flags.
constexpr uint32_t MF_GRAYED = 0x0001;
constexpr uint32_t MF_DISABLED = 0x0002;
constexpr uint32_t MF_CHECKED = 0x0008;
constexpr uint32_t MF_POPUP = 0x0010;
constexpr uint32_t MF_MENUBARBREAK = 0x0020;
constexpr uint32_t MF_MENUBREAK = 0x0040;
constexpr uint32_t MF_END = 0x0080;
constexpr uint32_t MF_SEPARATOR = 0x0800;
constexpr uint32_t MF_HELP = 0x4000;

constexpr uint8_t FVIRTKEY = 0x01;
constexpr uint8_t FNOINVERT = 0x02;
constexpr uint8_t FSHIFT = 0x04;
constexpr uint8_t FCONTROL = 0x08;
constexpr uint8_t FALT = 0x10;
constexpr uint8_t FACCEL_END = 0x80;

constexpr uint32_t RT_BITMAP = 2;
constexpr uint32_t RT_MENU = 4;
constexpr uint32_t RT_DIALOG = 5;
constexpr uint32_t RT_ACCELERATOR = 9;
constexpr uint32_t RT_RCDATA = 10;
constexpr uint32_t RT_GROUP_ICON = 14;

constexpr size_t BITMAPFILEHEADER_SIZE = 14;
constexpr uint32_t BITMAPCOREHEADER_SIZE = 12;
constexpr size_t ICONDIR_SIZE = 6;
constexpr size_t ICONDIRENTRY_SIZE = 16;
constexpr uint32_t STRING_MAX = 0xFFFF;

bool word_is(const Token &t, const char *word) { return t.kind == Tok::Ident && strcasecmp(t.text.c_str(), word) == 0; }

std::string upper(std::string s)
{
    for (char &c : s)
        c = char(toupper((unsigned char)c));
    return s;
}

Name number_name(uint32_t n)
{
    Name r;
    r.number = n;
    return r;
}

std::vector<uint8_t> read_all(const std::string &path, const Token &at)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(at.file, at.line, "cannot read \"" + path + "\"");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t le32(const std::vector<uint8_t> &d, size_t at)
{
    return uint32_t(d[at]) | (uint32_t(d[at + 1]) << 8) | (uint32_t(d[at + 2]) << 16) | (uint32_t(d[at + 3]) << 24);
}

} // namespace

void put_word(std::vector<uint8_t> &v, uint32_t w)
{
    v.push_back(uint8_t(w));
    v.push_back(uint8_t(w >> 8));
}

void put_dword(std::vector<uint8_t> &v, uint32_t d)
{
    put_word(v, d & 0xFFFF);
    put_word(v, d >> 16);
}

void put_string(std::vector<uint8_t> &v, const std::string &s)
{
    v.insert(v.end(), s.begin(), s.end());
    v.push_back(0);
}

// ---- Tokens and expressions ----------------------------------------------------

bool Parser::accept(const std::string &punct)
{
    Token t = lex_.peek();
    if (t.kind == Tok::Punct && t.text == punct) {
        lex_.next();
        return true;
    }
    return false;
}

void Parser::expect(const std::string &punct)
{
    Token t = lex_.peek();
    if (!accept(punct))
        fail(t.file, t.line, "expected '" + punct + "'" + (t.kind == Tok::End ? " before the end" : " before \"" + t.text + "\""));
}

bool Parser::acceptWord(const char *word)
{
    if (word_is(lex_.peek(), word)) {
        lex_.next();
        return true;
    }
    return false;
}

void Parser::blockBegin()
{
    Token t = lex_.peek();
    if (!acceptWord("BEGIN") && !accept("{"))
        fail(t.file, t.line, "expected BEGIN");
}

bool Parser::atBlockEnd()
{
    Token t = lex_.peek();
    if (t.kind == Tok::End)
        fail(t.file, t.line, "END missing at the end of the file");
    return acceptWord("END") || accept("}");
}

void Parser::skipMemoryOptions()
{
    static const char *const options[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE"};
    for (bool again = true; again;) {
        again = false;
        for (const char *o : options)
            if (acceptWord(o))
                again = true;
    }
}

int64_t Parser::expr() { return exprOr(); }

int64_t Parser::exprOr()
{
    int64_t v = exprAnd();
    while (accept("|"))
        v |= exprAnd();
    return v;
}

int64_t Parser::exprAnd()
{
    int64_t v = exprAdd();
    while (accept("&"))
        v &= exprAdd();
    return v;
}

int64_t Parser::exprAdd()
{
    int64_t v = exprMul();
    for (;;) {
        if (accept("+"))
            v += exprMul();
        else if (accept("-"))
            v -= exprMul();
        else
            return v;
    }
}

int64_t Parser::exprMul()
{
    int64_t v = exprUnary();
    for (;;) {
        Token at = lex_.peek();
        if (accept("*")) {
            v *= exprUnary();
        } else if (accept("/")) {
            int64_t d = exprUnary();
            if (d == 0)
                fail(at.file, at.line, "division by zero");
            v /= d;
        } else {
            return v;
        }
    }
}

int64_t Parser::exprUnary()
{
    Token t = lex_.next();
    if (t.kind == Tok::Number)
        return t.value;
    if (t.kind == Tok::Punct && t.text == "-")
        return -exprUnary();
    if (t.kind == Tok::Punct && t.text == "~")
        return ~exprUnary();
    if (word_is(t, "NOT"))
        return ~exprUnary();
    if (t.kind == Tok::Punct && t.text == "(") {
        int64_t v = exprOr();
        expect(")");
        return v;
    }
    if (t.kind == Tok::Ident) {
        int64_t v;
        if (constant_value(t.text, v))
            return v;
        fail(t.file, t.line, t.text + " is not defined");
    }
    if (t.kind == Tok::End)
        fail(t.file, t.line, "a number is missing at the end");
    fail(t.file, t.line, "expected a number, not \"" + t.text + "\"");
}

// Style expressions as the Windows resource compiler reads them: start from
// the default style, "| X" adds X, "NOT X" takes X away, left to right.
uint32_t Parser::styleExpr(uint32_t base)
{
    uint32_t v = base;
    do {
        bool remove = acceptWord("NOT");
        uint32_t x = uint32_t(exprAnd());
        v = remove ? (v & ~x) : (v | x);
    } while (accept("|"));
    return v;
}

std::string Parser::string()
{
    Token t = lex_.next();
    if (t.kind != Tok::String)
        fail(t.file, t.line, "expected a string in quotes" + (t.kind == Tok::End ? std::string() : ", not \"" + t.text + "\""));
    std::string s = t.text;
    // Neighbouring strings make one, as in C: long texts can be split.
    while (lex_.peek().kind == Tok::String)
        s += lex_.next().text;
    return s;
}

Name Parser::name(const Token &first)
{
    Name n;
    if (first.kind == Tok::String || first.kind == Tok::Ident) {
        if (first.text.empty())
            fail(first.file, first.line, "empty resource name");
        if (first.text.find('\0') != std::string::npos)
            fail(first.file, first.line, "a resource name cannot hold a zero byte");
        n.isString = true;
        n.text = upper(first.text);
        return n;
    }
    lex_.unget(first);
    int64_t v = expr();
    if (v < 0 || v > 0xFFFF)
        fail(first.file, first.line, "resource number " + std::to_string(v) + " is not between 0 and 65535");
    n.number = uint32_t(v);
    return n;
}

// ---- Statements ------------------------------------------------------------------

void Parser::run(Script &out)
{
    script_ = &out;
    std::set<std::pair<Name, Name>> seen;
    for (;;) {
        Token t = lex_.next();
        if (t.kind == Tok::End)
            break;
        if (word_is(t, "STRINGTABLE")) {
            stringTable(out, t);
            continue;
        }
        if (t.kind == Tok::Punct && t.text != "(" && t.text != "-")
            fail(t.file, t.line, "unexpected \"" + t.text + "\"");
        Resource r;
        r.name = name(t);
        Token type = lex_.next();
        if (type.kind == Tok::End)
            fail(type.file, type.line, "resource type missing at the end");
        if (word_is(type, "MENU")) {
            r.type = number_name(RT_MENU);
            menu(r);
        } else if (word_is(type, "ACCELERATORS")) {
            r.type = number_name(RT_ACCELERATOR);
            accelerators(r);
        } else if (word_is(type, "DIALOG") || word_is(type, "DIALOGEX")) {
            r.type = number_name(RT_DIALOG);
            dialog(r, word_is(type, "DIALOGEX"));
        } else if (word_is(type, "BITMAP")) {
            r.type = number_name(RT_BITMAP);
            fileData(r, type);
        } else if (word_is(type, "ICON")) {
            r.type = number_name(RT_GROUP_ICON);
            fileData(r, type);
        } else if (word_is(type, "RCDATA")) {
            r.type = number_name(RT_RCDATA);
            skipMemoryOptions();
            if (lex_.peek().kind == Tok::String)
                fileData(r, type);
            else
                rawData(r);
        } else if (word_is(type, "CURSOR") || word_is(type, "FONT") || word_is(type, "MENUEX") ||
                   word_is(type, "VERSIONINFO") || word_is(type, "MESSAGETABLE")) {
            fail(type.file, type.line, type.text + " resources are not supported");
        } else {
            // A type of the script's own: a number or a name.
            r.type = name(type);
            skipMemoryOptions();
            if (lex_.peek().kind == Tok::String)
                fileData(r, type);
            else
                rawData(r);
        }
        if (!seen.insert({r.type, r.name}).second)
            fail(t.file, t.line, "resource " + (r.name.isString ? r.name.text : std::to_string(r.name.number)) +
                                     " of this type is defined twice");
        out.resources.push_back(std::move(r));
    }
}

void Parser::stringTable(Script &out, const Token &at)
{
    skipMemoryOptions();
    blockBegin();
    while (!atBlockEnd()) {
        Token idAt = lex_.peek();
        int64_t id = expr();
        if (id < 0 || id > 0xFFFF)
            fail(idAt.file, idAt.line, "string id " + std::to_string(id) + " is not between 0 and 65535");
        accept(",");
        std::string s = string();
        if (s.size() > STRING_MAX)
            fail(idAt.file, idAt.line, "string " + std::to_string(id) + " is longer than 65535 bytes");
        if (!out.strings.emplace(uint32_t(id), s).second)
            fail(idAt.file, idAt.line, "string " + std::to_string(id) + " is defined twice");
    }
}

void Parser::menu(Resource &r)
{
    skipMemoryOptions();
    put_word(r.data, 0); // MENUITEMTEMPLATEHEADER: version 0, offset 0
    put_word(r.data, 0);
    blockBegin();
    menuItems(r.data);
}

// The items of one level up to its END; the last one carries MF_END.
void Parser::menuItems(std::vector<uint8_t> &out)
{
    Token levelAt = lex_.peek();
    size_t lastFlags = SIZE_MAX;
    while (!atBlockEnd()) {
        Token t = lex_.next();
        bool popup = word_is(t, "POPUP");
        if (!popup && !word_is(t, "MENUITEM"))
            fail(t.file, t.line, "expected MENUITEM or POPUP, not \"" + t.text + "\"");
        lastFlags = out.size();
        if (!popup && acceptWord("SEPARATOR")) {
            put_word(out, MF_SEPARATOR);
            put_word(out, 0);
            put_string(out, "");
            continue;
        }
        std::string text = string();
        if (text.find('\0') != std::string::npos)
            fail(t.file, t.line, "a menu text cannot hold a zero byte");
        uint32_t id = 0;
        if (!popup) {
            expect(",");
            Token idAt = lex_.peek();
            int64_t v = expr();
            if (v < 0 || v > 0xFFFF)
                fail(idAt.file, idAt.line, "menu id " + std::to_string(v) + " is not between 0 and 65535");
            id = uint32_t(v);
        }
        uint32_t flags = popup ? MF_POPUP : 0;
        for (;;) {
            accept(",");
            if (acceptWord("CHECKED"))
                flags |= MF_CHECKED;
            else if (acceptWord("GRAYED"))
                flags |= MF_GRAYED;
            else if (acceptWord("INACTIVE"))
                flags |= MF_DISABLED;
            else if (acceptWord("MENUBREAK"))
                flags |= MF_MENUBREAK;
            else if (acceptWord("MENUBARBREAK"))
                flags |= MF_MENUBARBREAK;
            else if (acceptWord("HELP"))
                flags |= MF_HELP;
            else
                break;
        }
        put_word(out, flags);
        if (!popup)
            put_word(out, id);
        put_string(out, text);
        if (popup) {
            blockBegin();
            menuItems(out);
        }
    }
    if (lastFlags == SIZE_MAX)
        fail(levelAt.file, levelAt.line, "a menu or pop-up needs at least one item");
    out[lastFlags] |= uint8_t(MF_END);
}

void Parser::accelerators(Resource &r)
{
    skipMemoryOptions();
    blockBegin();
    size_t last = SIZE_MAX;
    Token tableAt = lex_.peek();
    while (!atBlockEnd()) {
        Token ev = lex_.peek();
        int64_t key;
        bool fromString = ev.kind == Tok::String;
        bool caret = false;
        if (fromString) {
            std::string s = lex_.next().text;
            if (s.size() == 2 && s[0] == '^') {
                char c = char(toupper((unsigned char)s[1]));
                if (c < '@' || c > '_')
                    fail(ev.file, ev.line, "\"" + s + "\" is no control character");
                key = c - '@';
                caret = true;
            } else if (s.size() == 1) {
                key = (unsigned char)s[0];
            } else {
                fail(ev.file, ev.line, "an accelerator key is one character or ^ and a letter, not \"" + s + "\"");
            }
        } else {
            key = expr();
        }
        expect(",");
        Token idAt = lex_.peek();
        int64_t id = expr();
        if (id < 0 || id > 0xFFFF)
            fail(idAt.file, idAt.line, "command " + std::to_string(id) + " is not between 0 and 65535");
        uint8_t flags = 0;
        bool ascii = false;
        while (accept(",")) {
            Token o = lex_.next();
            if (word_is(o, "VIRTKEY"))
                flags |= FVIRTKEY;
            else if (word_is(o, "ASCII"))
                ascii = true;
            else if (word_is(o, "NOINVERT"))
                flags |= FNOINVERT;
            else if (word_is(o, "SHIFT"))
                flags |= FSHIFT;
            else if (word_is(o, "CONTROL"))
                flags |= FCONTROL;
            else if (word_is(o, "ALT"))
                flags |= FALT;
            else
                fail(o.file, o.line, "unknown accelerator option \"" + o.text + "\"");
        }
        if (ascii && (flags & FVIRTKEY))
            fail(ev.file, ev.line, "an accelerator cannot be ASCII and VIRTKEY");
        if (!(flags & FVIRTKEY) && (flags & (FSHIFT | FCONTROL)))
            fail(ev.file, ev.line, "SHIFT and CONTROL need VIRTKEY");
        if ((flags & FVIRTKEY) && caret)
            fail(ev.file, ev.line, "a ^ key cannot be VIRTKEY");
        if ((flags & FVIRTKEY) && fromString)
            key = toupper(int(key)); // virtual keys of letters are the capitals
        if (key < 0 || key > 0xFFFF)
            fail(ev.file, ev.line, "key " + std::to_string(key) + " is not between 0 and 65535");
        last = r.data.size();
        r.data.push_back(flags);
        put_word(r.data, uint32_t(key));
        put_word(r.data, uint32_t(id));
    }
    if (last == SIZE_MAX)
        fail(tableAt.file, tableAt.line, "an accelerator table needs at least one entry");
    r.data[last] |= FACCEL_END;
}

void Parser::rawData(Resource &r)
{
    blockBegin();
    while (!atBlockEnd()) {
        Token t = lex_.peek();
        if (t.kind == Tok::String) {
            std::string s = string();
            r.data.insert(r.data.end(), s.begin(), s.end());
        } else {
            bool isLong = t.kind == Tok::Number && t.isLong;
            int64_t v = expr();
            if (isLong) {
                if (v < INT32_MIN || v > UINT32_MAX)
                    fail(t.file, t.line, std::to_string(v) + " does not fit 32 bits");
                put_dword(r.data, uint32_t(v));
            } else {
                if (v < INT16_MIN || v > UINT16_MAX)
                    fail(t.file, t.line, std::to_string(v) + " does not fit 16 bits (write it with L for 32)");
                put_word(r.data, uint32_t(v));
            }
        }
        accept(",");
    }
}

void Parser::fileData(Resource &r, const Token &type)
{
    skipMemoryOptions();
    Token at = lex_.peek();
    std::string file = string();
    std::string path = lex_.findFile(file, at);
    std::vector<uint8_t> bytes = read_all(path, at);
    script_->usedFiles.insert(path);
    if (r.type.isString || r.type.number != RT_BITMAP) {
        if (!r.type.isString && r.type.number == RT_GROUP_ICON) {
            bool ok = bytes.size() >= ICONDIR_SIZE && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0;
            size_t count = ok ? size_t(bytes[4] | (bytes[5] << 8)) : 0;
            if (!ok || count == 0 || bytes.size() < ICONDIR_SIZE + count * ICONDIRENTRY_SIZE)
                fail(at.file, at.line, "\"" + file + "\" is not an icon (.ico) file");
        }
        r.data = std::move(bytes);
        return;
    }
    // A bitmap resource is the DIB without the file header.
    if (bytes.size() < BITMAPFILEHEADER_SIZE + BITMAPCOREHEADER_SIZE || bytes[0] != 'B' || bytes[1] != 'M' ||
        le32(bytes, BITMAPFILEHEADER_SIZE) < BITMAPCOREHEADER_SIZE)
        fail(at.file, at.line, "\"" + file + "\" is not a bitmap (.bmp) file");
    r.data.assign(bytes.begin() + BITMAPFILEHEADER_SIZE, bytes.end());
}

} // namespace rc
