// plovan-rc: compiles a resource script into a C++ file holding the
// module's resource image.
//
//   plovan-rc [-I DIR]... [-D NAME[=VALUE]]... -o OUT.cpp [--image OUT.bin]
//             [--depfile OUT.d] SCRIPT.rc
//
// Errors are printed as "file:line: error: message"; the exit status is then
// 1 and no output file is written (or changed).
#include "rc.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int EXIT_USAGE = 2;

void usage()
{
    fprintf(stderr, "usage: plovan-rc [-I dir]... [-D name[=value]]... -o out.cpp [--image out.bin] "
                    "[--depfile out.d] script.rc\n");
}

std::string escape_make(const std::string &p)
{
    std::string r;
    for (char c : p) {
        if (c == ' ' || c == '#')
            r += '\\';
        if (c == '$')
            r += '$';
        r += c;
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> includes;
    std::map<std::string, std::string> defines;
    std::string out, image, depfile, input;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&](std::string &to) {
            if (i + 1 >= argc)
                return false;
            to = argv[++i];
            return true;
        };
        std::string v;
        if (a == "-I" && value(v)) {
            includes.push_back(v);
        } else if (a.size() > 2 && a.compare(0, 2, "-I") == 0) {
            includes.push_back(a.substr(2));
        } else if ((a == "-D" && value(v)) || (a.size() > 2 && a.compare(0, 2, "-D") == 0 && (v = a.substr(2), true))) {
            size_t eq = v.find('=');
            defines[v.substr(0, eq)] = eq == std::string::npos ? "1" : v.substr(eq + 1);
        } else if (a == "-o" && value(out)) {
        } else if (a == "--image" && value(image)) {
        } else if (a == "--depfile" && value(depfile)) {
        } else if (!a.empty() && a[0] != '-' && input.empty()) {
            input = a;
        } else {
            usage();
            return EXIT_USAGE;
        }
    }
    if (input.empty() || (out.empty() && image.empty())) {
        usage();
        return EXIT_USAGE;
    }

    rc::Lexer lex(includes, defines);
    rc::Script script;
    std::vector<uint8_t> img;
    try {
        lex.open(input);
        rc::Parser(lex).run(script);
        img = rc::build_image(script);
    } catch (const rc::Error &e) {
        fprintf(stderr, "%s:%d: error: %s\n", e.file.c_str(), e.line, e.message.c_str());
        return 1;
    }

    std::string err;
    if (!image.empty() && !rc::write_atomically(image, std::string(img.begin(), img.end()), err)) {
        fprintf(stderr, "plovan-rc: %s\n", err.c_str());
        return 1;
    }
    if (!out.empty() && !rc::write_atomically(out, rc::cpp_source(img, input), err)) {
        fprintf(stderr, "plovan-rc: %s\n", err.c_str());
        return 1;
    }
    if (!depfile.empty()) {
        std::string d = escape_make(out.empty() ? image : out) + ":";
        for (const std::string &f : lex.files())
            d += " " + escape_make(f);
        for (const std::string &f : script.usedFiles)
            d += " " + escape_make(f);
        d += "\n";
        if (!rc::write_atomically(depfile, d, err)) {
            fprintf(stderr, "plovan-rc: %s\n", err.c_str());
            return 1;
        }
    }
    return 0;
}
