// The protocol trace file: option lines, received subnegotiations and hex
// dumps of the data as it crossed the line.
#include "telnet.h"

#include <vector>

namespace {

// The position in this table is the option number, so a new name may only go at the end: BINARY is
// 0, NAWS 31 and ENVIRON, the last, 39. An entry put in between would rename every option after
// it.
const char *const kOptionNames[] = {
    "BINARY", "ECHO", "RCP", "SUPPRESS GO AHEAD", "NAME", "STATUS", "TIMING MARK", "RCTE",
    "NAOL", "NAOP", "NAOCRD", "NAOHTS", "NAOHTD", "NAOFFD", "NAOVTS", "NAOVTD",
    "NAOLFD", "EXTEND ASCII", "LOGOUT", "BYTE MACRO", "DATA ENTRY TERMINAL", "SUPDUP",
    "SUPDUP OUTPUT", "SEND LOCATION", "TERMINAL TYPE", "END OF RECORD", "TACACS UID",
    "OUTPUT MARKING", "TTYLOC", "3270 REGIME", "X.3 PAD", "NAWS", "TSPEED", "LFLOW",
    "LINEMODE", "XDISPLOC", "OLD ENVIRON", "AUTHENTICATION", "ENCRYPT", "ENVIRON",
};
const int kOptionNameCount = sizeof kOptionNames / sizeof kOptionNames[0];

const char *commandName(uint8_t command)
{
    switch (command) {
    case TN_WILL:
        return "WILL";
    case TN_WONT:
        return "WONT";
    case TN_DO:
        return "DO";
    // Any byte that is not WILL, WONT or DO comes out as DONT, so callers have to pass one of the
    // four negotiation commands.
    default:
        return "DONT";
    }
}

// Prints nothing when p is already at end, so callers can hand over whatever lies behind the bytes
// they understood without checking that there is any.
void extrasQuestioned(FILE *f, const uint8_t *p, const uint8_t *end)
{
    for (; p < end; p++)
        fprintf(f, " ?%d?", *p);
}

// Reads two bytes unchecked; the caller makes sure they are there. The high byte comes first: 1
// and 44 print as " 1 44 (300)".
void pairWithValue(FILE *f, const uint8_t *p)
{
    fprintf(f, " %d %d (%d)", p[0], p[1], (p[0] << 8) | p[1]);
}

// Data bytes: width high, low, height high, low (RFC 1073).
void traceNaws(FILE *f, const uint8_t *data, int n)
{
    fputs("NAWS", f);
    if (n == 0) {
        fputs(" (empty suboption?]", f);
        return;
    }
    if (n == 1) {
        fprintf(f, " ?%d?", data[0]);
        return;
    }
    pairWithValue(f, data);
    // With exactly two bytes neither this test nor the next one holds, and the line ends after the
    // width. A third byte is half a height and is only questioned.
    if (n == 3) {
        fprintf(f, " ?%d?", data[2]);
        return;
    }
    if (n >= 4) {
        pairWithValue(f, data + 2);
        extrasQuestioned(f, data + 4, data + n);
    }
}

void traceTerminalType(FILE *f, const uint8_t *data, int n)
{
    fputs("TERMINAL-TYPE ", f);
    if (n == 0)
        return;
    // The text has no terminating NUL, so the precision n - 1 keeps fprintf inside the data. n is
    // at least 1 here, which keeps the precision from going negative.
    if (data[0] == 0)
        fprintf(f, " IS %.*s", n - 1, (const char *)data + 1);
    else if (data[0] == 1)
        fputs("SEND", f);
    else
        fprintf(f, "- unknown qualifier %d (0x%x).", data[0], data[0]);
}

void traceTerminalSpeed(FILE *f, const uint8_t *data, int n)
{
    fputs("TERMINAL-SPEED", f);
    if (n == 0)
        return;
    // After IS everything left is the speed text, hence the early return. After SEND or an unknown
    // qualifier nothing more is expected, so further bytes are questioned.
    if (data[0] == 0) {
        fprintf(f, " IS %.*s", n - 1, (const char *)data + 1);
        return;
    }
    if (data[0] == 1)
        fputs(" SEND", f);
    else
        fprintf(f, " %d (unknown)", data[0]);
    extrasQuestioned(f, data + 1, data + n);
}

void traceFlowControl(FILE *f, const uint8_t *data, int n)
{
    fputs("TOGGLE-FLOW-CONTROL", f);
    if (n == 0)
        return;
    if (data[0] == 0)
        fputs(" OFF", f);
    else if (data[0] == 1)
        fputs(" ON", f);
    else
        fprintf(f, " %d (unknown)", data[0]);
    extrasQuestioned(f, data + 1, data + n);
}

}  // namespace

const char *telnetOptionName(uint8_t option)
{
    // Numbers from 40 up have no entry and give nullptr; callers then print the number itself.
    return option < kOptionNameCount ? kOptionNames[option] : nullptr;
}

void traceOption(FILE *trace, const char *direction, uint8_t command, uint8_t option)
{
    if (!trace)
        return;
    fprintf(trace, "%s %s ", direction, commandName(command));
    const char *name = telnetOptionName(option);
    if (name)
        fputs(name, trace);
    else if (option == TO_EXOPL)
        fputs("EXOPL", trace);
    else
        fprintf(trace, "%d", option);
    fputc('\n', trace);
}

void traceSuboption(FILE *trace, char direction, const uint8_t *body, int length)
{
    if (!trace)
        return;
    // The option byte counts in length, so a body of length 1 is valid and reaches its handler
    // with n == 0.
    if (!body || length <= 0) {
        fputs("(Empty suboption?]", trace);
        return;
    }
    const uint8_t *data = body + 1;
    int n = length - 1;
    switch (body[0]) {
    case TO_TERMINAL_TYPE:
        traceTerminalType(trace, data, n);
        break;
    case TO_NAWS:
        traceNaws(trace, data, n);
        break;
    case TO_TSPEED:
        traceTerminalSpeed(trace, data, n);
        break;
    case TO_LFLOW:
        traceFlowControl(trace, data, n);
        break;
    default: {
        const char *name = telnetOptionName(body[0]);
        if (name)
            fprintf(trace, "%s (unknown)", name);
        else
            fprintf(trace, "%d (unknown)", body[0]);
        for (int i = 0; i < n; i++)
            fprintf(trace, " %d", data[i]);
        break;
    }
    }
    fputc('\n', trace);
}

void traceHexDump(FILE *trace, char direction, const uint8_t *data, int length)
{
    enum { kPerLine = 16 };
    if (!trace || !data)
        return;
    for (int line = 0; line < length; line += kPerLine) {
        // 20 bytes give a row of 16 at 0x0000 and a row of 4 at 0x0010. The offsets count from the
        // start of this buffer and begin again with the next call.
        int n = length - line < kPerLine ? length - line : kPerLine;
        fprintf(trace, "%c 0x%.4x  ", direction, line);
        for (int i = 0; i < n; i++)
            fprintf(trace, " %02X", data[line + i]);
        // Each missing byte takes the three columns of " %02X", so the text column of a short last
        // row lines up with the rows above.
        for (int i = n; i < kPerLine; i++)
            fputs("   ", trace);
        fputs(" *", trace);
        for (int i = 0; i < n; i++) {
            uint8_t c = data[line + i];
            fputc(c >= 32 && c <= 126 ? c : '.', trace);
        }
        for (int i = n; i < kPerLine; i++)
            fputc(' ', trace);
        fputs("*\n", trace);
    }
}

// Copies the telnet commands and puts '*' in place of the data. One byte is written for each byte
// read, so offsets in the dump still match what was sent; out needs room for length bytes.
void traceMaskSent(const uint8_t *data, int length, uint8_t *out)
{
    const uint8_t kMask = '*';
    int i = 0;
    while (i < length) {
        // Three cases count as data: an ordinary byte, an IAC that is the last byte of the buffer,
        // and the pair IAC IAC, which becomes two stars.
        if (data[i] != TN_IAC || i + 1 >= length || data[i + 1] == TN_IAC) {
            // Data, and IAC IAC (a data byte 255).
            int n = data[i] == TN_IAC && i + 1 < length ? 2 : 1;
            for (int k = 0; k < n; k++)
                out[i + k] = kMask;
            i += n;
            continue;
        }
        int n = 2; // IAC and a command
        uint8_t command = data[i + 1];
        // WILL, WONT, DO and DONT have consecutive codes, and one option byte follows each of
        // them.
        if (command >= TN_WILL && command <= TN_DONT)
            n = 3;
        else if (command == TN_SB) {
            // A subnegotiation runs to its IAC SE (RFC 855).
            n = length - i;
            // The search starts behind IAC SB. For FF FA 18 00 41 FF F0 at i = 0 it stops at k = 5
            // and n becomes 7. If no IAC SE is found, n stays the rest of the buffer.
            for (int k = i + 2; k + 1 < length; k++)
                if (data[k] == TN_IAC && data[k + 1] == TN_SE) {
                    n = k + 2 - i;
                    break;
                }
        }
        // A WILL with its option byte beyond the end has n = 3 but only two bytes left; the cut
        // keeps the copy inside both buffers.
        if (i + n > length)
            n = length - i;
        for (int k = 0; k < n; k++)
            out[i + k] = data[i + k];
        i += n;
    }
}

void traceSentDump(FILE *trace, const uint8_t *data, int length)
{
    if (!trace || !data || length <= 0)
        return;
    // The mask goes into a separate buffer because data is what is really sent and must stay
    // unchanged. The length was checked above, so the cast cannot turn a negative value into a
    // huge size.
    std::vector<uint8_t> masked((size_t)length);
    traceMaskSent(data, length, masked.data());
    traceHexDump(trace, '>', masked.data(), length);
}
