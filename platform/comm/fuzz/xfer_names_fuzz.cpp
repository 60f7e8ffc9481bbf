// libFuzzer target: any name a sender may announce. Whatever comes in, a
// name that is accepted is relative, has no "." or ".." component, no empty
// component and no control character, with or without kept paths.
#include <string.h>

#include <string>

#include "qrxengine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string name(reinterpret_cast<const char *>(data), size);
    name = name.c_str();  // the protocols hand over NUL-terminated names
    for (BOOL keep : {FALSE, TRUE}) {
        char out[XFER_NAME_SIZE];
        if (!xfer_safe_name(name.c_str(), keep, out, sizeof out))
            continue;
        std::string s = out;
        if (s.empty() || s[0] == '/')
            __builtin_trap();
        if (!keep && s.find('/') != std::string::npos)
            __builtin_trap();
        size_t start = 0;
        while (start <= s.size()) {
            size_t slash = s.find('/', start);
            if (slash == std::string::npos)
                slash = s.size();
            std::string part = s.substr(start, slash - start);
            if (part.empty() || part == "." || part == ".." || part[0] == '.')
                __builtin_trap();
            start = slash + 1;
        }
        for (unsigned char c : s)
            if (c < 0x20 || c == 0x7F || c == '\\')
                __builtin_trap();
    }
    return 0;
}
