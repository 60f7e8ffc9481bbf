// plovan-rc: the resource compiler. Shared declarations of its parts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace rc {

// A compile error at a place of the script; main() prints it as
// "file:line: error: message" and the build fails.
struct Error {
    std::string file;
    int line;
    std::string message;
};

[[noreturn]] void fail(const std::string &file, int line, const std::string &message);

enum class Tok { Ident, Number, String, Punct, End };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier, punctuation, or the string's bytes (Windows-1252)
    int64_t value = 0; // numbers
    bool isLong = false;
    std::string file;
    int line = 0;
};

// Reads the script with its #include/#define/#if lines and hands out tokens
// with macros replaced.
class Lexer {
public:
    Lexer(std::vector<std::string> includeDirs, std::map<std::string, std::string> defines);
    ~Lexer();
    void open(const std::string &path);
    Token next();
    Token peek();
    void unget(const Token &t);
    // Every file read (for the build's dependency list).
    const std::set<std::string> &files() const;
    // A file the script names (BITMAP, ICON, RCDATA "file"), looked up next
    // to the file that names it, then in the include directories.
    std::string findFile(const std::string &name, const Token &where) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Known constant names (styles, virtual keys, dialog ids).
bool constant_value(const std::string &name, int64_t &value);

// A resource name or type: a number, or an upper-case string.
struct Name {
    bool isString = false;
    uint32_t number = 0;
    std::string text;
    bool operator<(const Name &o) const
    {
        if (isString != o.isString)
            return isString < o.isString;
        return isString ? text < o.text : number < o.number;
    }
};

struct Resource {
    Name type;
    Name name;
    std::vector<uint8_t> data;
};

struct Script {
    std::vector<Resource> resources;
    std::map<uint32_t, std::string> strings;
    std::set<std::string> usedFiles; // BITMAP, ICON and data files
};

// The parser of the script's statements.
class Parser {
public:
    explicit Parser(Lexer &lex) : lex_(lex) {}
    void run(Script &out);

    // Helpers shared with the dialog parser.
    int64_t expr();
    uint32_t styleExpr(uint32_t base);
    std::string string();
    Name name(const Token &first);
    bool accept(const std::string &punct);
    void expect(const std::string &punct);
    bool acceptWord(const char *word);
    bool atBlockEnd();
    void blockBegin();
    Token where() { return lex_.peek(); }
    Lexer &lexer() { return lex_; }

private:
    int64_t exprOr();
    int64_t exprAnd();
    int64_t exprAdd();
    int64_t exprMul();
    int64_t exprUnary();
    void stringTable(Script &out, const Token &at);
    void menu(Resource &r);
    void menuItems(std::vector<uint8_t> &out);
    void accelerators(Resource &r);
    void dialog(Resource &r, bool ex);
    void rawData(Resource &r);
    void fileData(Resource &r, const Token &type);
    Script *script_ = nullptr;
    void skipMemoryOptions();
    Lexer &lex_;
};

void put_word(std::vector<uint8_t> &v, uint32_t w);
void put_dword(std::vector<uint8_t> &v, uint32_t d);
void put_string(std::vector<uint8_t> &v, const std::string &s);

// The binary image and the generated C++ file.
std::vector<uint8_t> build_image(const Script &script);
std::string cpp_source(const std::vector<uint8_t> &image, const std::string &from);
// Writes through a temporary file and a rename: never a partial file.
bool write_atomically(const std::string &path, const std::string &content, std::string &err);

} // namespace rc
