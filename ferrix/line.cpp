// Command lines are read up to their line end however the bytes arrive: split
// across reads, several in one read, or one byte at a time. A line longer
// than the limit is skipped to its end and refused with 500, which RFC 959
// (4.2.1) gives for "command line too long"; it never grows the buffer.
#include "engine.h"

namespace ferrix {

void connection_feed(Connection &c, const char *bytes, size_t len)
{
    for (size_t i = 0; i < len && c.state != kStateClosed; ++i) {
        char ch = bytes[i];
        if (ch == '\n') {
            if (c.skipping) {
                c.skipping = false;
                reply(c, kRUnknown);
            } else {
                std::string line;
                line.swap(c.line);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                handle_line(c, line);
            }
            continue;
        }
        if (c.skipping)
            continue;
        if (c.line.size() + 1 >= kLineLimit) {
            c.line.clear();
            c.line.shrink_to_fit();
            c.skipping = true;
            continue;
        }
        c.line += ch;
    }
}

} // namespace ferrix
