// Command lines split as the Windows C runtime splits them
// ("Parsing C command-line arguments", Microsoft C runtime documentation).
#include "loader.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

} // namespace

std::string loader_split_program(const char *cmdline, const char **rest)
{
    const char *p = cmdline;
    while (is_blank(*p))
        p++;
    std::string program;
    bool quoted = false;
    for (; *p; p++) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && is_blank(*p))
            break;
        program += *p;
    }
    *rest = p;
    return program;
}

std::vector<std::string> loader_split_arguments(const char *p)
{
    std::vector<std::string> args;
    for (;;) {
        while (is_blank(*p))
            p++;
        if (!*p)
            break;
        std::string arg;
        bool quoted = false;
        while (*p && (quoted || !is_blank(*p))) {
            if (*p == '\\') {
                size_t n = 0;
                while (*p == '\\') {
                    n++;
                    p++;
                }
                if (*p == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg += '"';
                        p++;
                    }
                    // An even run leaves the quote to the code below.
                } else {
                    arg.append(n, '\\');
                }
                continue;
            }
            if (*p == '"') {
                if (quoted && p[1] == '"') {
                    arg += '"';
                    p += 2;
                    continue;
                }
                quoted = !quoted;
                p++;
                continue;
            }
            arg += *p++;
        }
        args.push_back(arg);
    }
    return args;
}
