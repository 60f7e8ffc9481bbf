// The trace file's lines, and the subnegotiation buffer's limits.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "telnet.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A FILE that collects what is written into a string.
struct MemoryTrace {
    char *text = nullptr;
    size_t size = 0;
    FILE *file = open_memstream(&text, &size);
    ~MemoryTrace()
    {
        if (file)
            fclose(file);
        free(text);
    }
    std::string contents()
    {
        fflush(file);
        return std::string(text, size);
    }
};

TEST(TelnetTrace, SuboptionLines)
{
    struct Row {
        Bytes body;
        const char *line;
    };
    const Row rows[] = {
        {{24, 1}, "TERMINAL-TYPE SEND\n"},
        {{24, 0, 'V', 'T', '1', '0', '0'}, "TERMINAL-TYPE  IS VT100\n"},
        {{24, 7}, "TERMINAL-TYPE - unknown qualifier 7 (0x7).\n"},
        {{31}, "NAWS (empty suboption?]\n"},
        {{31, 5}, "NAWS ?5?\n"},
        {{31, 0, 80}, "NAWS 0 80 (80)\n"},
        {{31, 0, 80, 0}, "NAWS 0 80 (80) ?0?\n"},
        {{31, 1, 0, 0, 24}, "NAWS 1 0 (256) 0 24 (24)\n"},
        {{31, 0, 80, 0, 24, 9, 10}, "NAWS 0 80 (80) 0 24 (24) ?9? ?10?\n"},
        {{32, 0, '9', '6', '0', '0'}, "TERMINAL-SPEED IS 9600\n"},
        {{32, 1, 5}, "TERMINAL-SPEED SEND ?5?\n"},
        {{32, 9}, "TERMINAL-SPEED 9 (unknown)\n"},
        {{33, 0}, "TOGGLE-FLOW-CONTROL OFF\n"},
        {{33, 1, 7}, "TOGGLE-FLOW-CONTROL ON ?7?\n"},
        {{33, 4}, "TOGGLE-FLOW-CONTROL 4 (unknown)\n"},
        {{5, 1, 2}, "STATUS (unknown) 1 2\n"},
        {{99, 4}, "99 (unknown) 4\n"},
        {{}, "(Empty suboption?]"},
    };
    for (const Row &row : rows) {
        MemoryTrace trace;
        traceSuboption(trace.file, '<', row.body.data(), (int)row.body.size());
        EXPECT_EQ(trace.contents(), row.line);
    }
}

TEST(TelnetTrace, OptionAndHexLines)
{
    MemoryTrace trace;
    traceOption(trace.file, "<RCVD", TN_WILL, TO_SGA);
    traceOption(trace.file, "SENT", TN_DONT, 37);
    traceOption(trace.file, "SENT", TN_WONT, 40);
    traceOption(trace.file, "<RCVD", TN_DO, TO_EXOPL);
    const uint8_t three[] = {'A', 0, 0xFF};
    traceHexDump(trace.file, '<', three, 3);
    uint8_t seventeen[17];
    for (int i = 0; i < 17; i++)
        seventeen[i] = (uint8_t)('a' + i);
    seventeen[16] = '~';
    traceHexDump(trace.file, '>', seventeen, 17);
    EXPECT_EQ(trace.contents(),
              "<RCVD WILL SUPPRESS GO AHEAD\n"
              "SENT DONT AUTHENTICATION\n"
              "SENT WONT 40\n"
              "<RCVD DO EXOPL\n"
              "< 0x0000   41 00 FF                                        *A..             *\n"
              "> 0x0000   61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 *abcdefghijklmnop*\n"
              "> 0x0010   7E                                              *~               *\n");
}

// The recorded opening of an inetutils-telnetd session, traced as the
// connection code does it: each block dumped as it arrives and each send as
// it leaves, with the machine's option and subnegotiation lines in between.
struct TracingPeer {
    FILE *trace;
};

int tracedSend(void *c, const uint8_t *d, int n)
{
    traceHexDump(static_cast<TracingPeer *>(c)->trace, '>', d, n);
    return n;
}
void fixedSize(void *, int *cols, int *rows)
{
    *cols = 80;
    *rows = 24;
}
const char *emptyId(void *) { return ""; }
const char *vt100(void *) { return "VT100"; }

Bytes fromHex(const std::string &text)
{
    Bytes out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte)
        out.push_back((uint8_t)std::stoi(byte, nullptr, 16));
    return out;
}

TEST(TelnetTrace, RecordedSession)
{
    const std::string dir = TELNET_TEST_DATA;
    std::ifstream blocks(dir + "/telnetd_opening.hex");
    std::ifstream expected(dir + "/telnetd_opening.trace");
    ASSERT_TRUE(blocks.good() && expected.good());
    std::stringstream want;
    want << expected.rdbuf();

    MemoryTrace trace;
    TracingPeer peer{trace.file};
    auto t = std::make_unique<TelnetInfo>();
    memset(t.get(), 0, sizeof(TelnetInfo));
    t->sink = TelnetSink{&peer, tracedSend, nullptr, fixedSize, emptyId, vt100, nullptr, nullptr};
    t->traceFile = trace.file;
    telnetReset(t.get());
    prepareTerminalType(t.get());
    std::string line;
    while (std::getline(blocks, line)) {
        Bytes block = fromHex(line);
        traceHexDump(trace.file, '<', block.data(), (int)block.size());
        telnetReceive(t.get(), block.data(), (int)block.size());
    }
    EXPECT_EQ(trace.contents(), want.str());
}

std::unique_ptr<TelnetInfo> freshMachine()
{
    auto t = std::make_unique<TelnetInfo>();
    memset(t.get(), 0, sizeof(TelnetInfo));
    telnetReset(t.get());
    return t;
}

TEST(TelnetSubnegotiation, LongBodyKeepsItsFirstHundredBytes)
{
    auto t = freshMachine();
    Bytes in = {TN_IAC, TN_SB, 5};
    for (int i = 0; i < 149; i++)
        in.push_back((uint8_t)i);
    in.insert(in.end(), {TN_IAC, TN_SE});
    telnetReceive(t.get(), in.data(), (int)in.size());
    ASSERT_EQ(t->subneg_end - t->subneg_buffer, TELNET_SUBNEG_SIZE);
    EXPECT_EQ(0, memcmp(t->subneg_buffer, in.data() + 2, TELNET_SUBNEG_SIZE));
    EXPECT_EQ(t->telnet_state, TS_DATA);
}

TEST(TelnetSubnegotiation, IacPairsInsideTheBody)
{
    struct Row {
        Bytes in;
        Bytes body;
    };
    const Row rows[] = {
        // IAC IAC is one 255; IAC and another byte are both kept (RFC 855).
        {{TN_IAC, TN_SB, 24, TN_IAC, TN_IAC, 1, TN_IAC, TN_SE}, {24, 255, 1}},
        {{TN_IAC, TN_SB, 24, TN_IAC, 'x', 1, TN_IAC, TN_SE}, {24, 255, 'x', 1}},
        {{TN_IAC, TN_SB, TN_IAC, TN_SE}, {}},
    };
    for (const Row &row : rows) {
        auto t = freshMachine();
        telnetReceive(t.get(), row.in.data(), (int)row.in.size());
        EXPECT_EQ(Bytes(t->subneg_buffer, t->subneg_end), row.body);
    }
}

TEST(TelnetSubnegotiation, IacPairAtTheFullBufferDoesNotOverrun)
{
    auto t = freshMachine();
    Bytes in = {TN_IAC, TN_SB};
    in.insert(in.end(), TELNET_SUBNEG_SIZE - 1, 'a');
    in.insert(in.end(), {TN_IAC, 'x', TN_IAC, 'y', TN_IAC, TN_SE});
    telnetReceive(t.get(), in.data(), (int)in.size());
    ASSERT_EQ(t->subneg_end - t->subneg_buffer, TELNET_SUBNEG_SIZE);
    EXPECT_EQ(t->subneg_buffer[TELNET_SUBNEG_SIZE - 1], TN_IAC);
}

}  // namespace

TEST(TelnetTrace, SentDataIsMaskedAndCommandsKept)
{
    struct Row {
        Bytes sent;
        Bytes traced;
    } rows[] = {
        {{'s', '3', 'c', 'r', '\r', 0}, {'*', '*', '*', '*', '*', '*'}},
        {{255, 253, 1, 'a'}, {255, 253, 1, '*'}},                            // IAC DO ECHO, data
        {{255, 255, 'b'}, {'*', '*', '*'}},                                   // a data byte 255
        {{255, 250, 31, 0, 80, 0, 24, 255, 240, 'x'}, {255, 250, 31, 0, 80, 0, 24, 255, 240, '*'}}, // NAWS
        {{255, 244, 'y', 255}, {255, 244, '*', '*'}},                        // IAC IP; a lone IAC at the end
        {{255, 250, 24, 0, 'v', 't'}, {255, 250, 24, 0, 'v', 't'}},          // cut subnegotiation kept
    };
    for (const Row &r : rows) {
        Bytes out(r.sent.size());
        traceMaskSent(r.sent.data(), (int)r.sent.size(), out.data());
        EXPECT_EQ(out, r.traced);
    }
    MemoryTrace t;
    const uint8_t password[] = {'h', 'u', 'n', 't', 'e', 'r', '2', '\r'};
    traceSentDump(t.file, password, sizeof password);
    std::string text = t.contents();
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    EXPECT_EQ(text.find("68"), std::string::npos) << text; // 'h' in hex
    EXPECT_EQ(text.rfind("> 0x0000 ", 0), 0u) << text;
}
