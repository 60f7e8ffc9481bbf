#include "trace.h"

#include <strings.h>

#include <cstdio>

namespace ferrix {

namespace {

const char kPass[] = "PASS ";
constexpr size_t kPassLength = sizeof kPass - 1;
constexpr unsigned char kFirstShown = 32, kLastShown = 126;

} // namespace

void mask_pass(PassMask &m, char *bytes, size_t len)
{
    for (size_t i = 0; i < len; ++i) {
        char ch = bytes[i];
        if (ch == '\r' || ch == '\n') {
            m.head.clear();
            m.masking = false;
        } else if (m.masking) {
            bytes[i] = '*';
        } else if (m.head.size() < kPassLength) {
            m.head += ch;
            m.masking = m.head.size() == kPassLength && strncasecmp(m.head.c_str(), kPass, kPassLength) == 0;
        }
    }
}

std::string hex_dump(char direction, const char *bytes, size_t len)
{
    std::string out;
    char cell[16];
    for (size_t row = 0; row < len; row += kTraceRow) {
        size_t n = len - row < kTraceRow ? len - row : kTraceRow;
        std::snprintf(cell, sizeof cell, "%c 0x%.4x ", direction, static_cast<unsigned>(row & 0xFFFF));
        out += cell;
        out += ' ';
        for (size_t i = 0; i < kTraceRow; ++i) {
            if (i < n) {
                std::snprintf(cell, sizeof cell, " %.2X", static_cast<unsigned char>(bytes[row + i]));
                out += cell;
            } else {
                out += "   ";
            }
        }
        out += " *";
        for (size_t i = 0; i < kTraceRow; ++i) {
            unsigned char b = i < n ? static_cast<unsigned char>(bytes[row + i]) : ' ';
            out += (i < n && (b < kFirstShown || b > kLastShown)) ? '.' : static_cast<char>(b);
        }
        out += "*\n";
    }
    return out;
}

} // namespace ferrix
