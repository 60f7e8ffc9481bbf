// Replays the table of cases in data/telnet_cases.txt through the machine.
// A case is a block of lines:
//   case NAME            starts a case
//   set forcelf | binarywait | termid TEXT | size COLS ROWS
//   recv BYTES           one telnetReceive call
//   key BYTES            telnetSendKey for each byte
//   break | interrupt | binary | timer | resize COLS ROWS
//   sent BYTES           expected bytes sent to the host, all calls together
//   data BYTES           expected bytes passed to the terminal
//   check FIELD VALUE    binaryOn, binaryWait, ready, timer, ttypesent, stopped, state
//   split                also feed every recv line cut at every position and
//                        byte by byte: sent and data must not change
// BYTES are two-digit hex numbers and "quoted text" (\" and \\ escaped);
// a token or a (group) followed by *N stands for N copies of it.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "telnet.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Step {
    std::string verb;
    Bytes bytes;
    std::vector<int> numbers;
};

struct Case {
    std::string name;
    int line = 0;
    bool forceLf = false, binaryWait = false, split = false;
    std::string termId;
    int columns = 80, rows = 24;
    std::vector<Step> steps;
    Bytes sent, data;
    bool checkSent = false, checkData = false;
    std::map<std::string, int> checks;
};

struct Peer {
    Bytes sent, shown;
    int ready = 0, timer = -1;
    std::string termId;
    int columns = 0, rows = 0;
};

int peerSend(void *c, const uint8_t *d, int n)
{
    auto *p = static_cast<Peer *>(c);
    p->sent.insert(p->sent.end(), d, d + n);
    return n;
}
void peerShow(void *c, const uint8_t *d, int n)
{
    auto *p = static_cast<Peer *>(c);
    p->shown.insert(p->shown.end(), d, d + n);
}
void peerSize(void *c, int *cols, int *rows)
{
    auto *p = static_cast<Peer *>(c);
    *cols = p->columns;
    *rows = p->rows;
}
const char *peerTermId(void *c) { return static_cast<Peer *>(c)->termId.c_str(); }
const char *peerTermName(void *) { return "VT100"; }
void peerTimer(void *c, int on) { static_cast<Peer *>(c)->timer = on; }
void peerReady(void *c) { static_cast<Peer *>(c)->ready++; }

bool parseBytes(std::istream &in, Bytes &out)
{
    std::string rest;
    std::getline(in, rest);
    size_t token = 0;
    bool group = false;
    for (size_t i = 0; i < rest.size();) {
        char ch = rest[i];
        if (ch == '(' || ch == ')') {
            if (ch == '(')
                token = out.size();
            group = ch == '(';
            i++;
            continue;
        }
        if (ch != ' ' && ch != '\t' && ch != '*' && !group)
            token = out.size();
        if (ch == '*' && i + 1 < rest.size() && isdigit((unsigned char)rest[i + 1]) && token < out.size()) {
            size_t end = i + 1;
            int copies = std::stoi(rest.substr(i + 1), &end);
            i += 1 + end;
            Bytes one(out.begin() + (long)token, out.end());
            for (int k = 1; k < copies; k++)
                out.insert(out.end(), one.begin(), one.end());
            token = out.size();
        } else if (ch == ' ' || ch == '\t') {
            i++;
        } else if (ch == '"') {
            for (i++; i < rest.size() && rest[i] != '"'; i++) {
                if (rest[i] == '\\' && i + 1 < rest.size())
                    i++;
                out.push_back((uint8_t)rest[i]);
            }
            if (i >= rest.size())
                return false;
            i++;
        } else if (i + 1 < rest.size() && isxdigit((unsigned char)ch) && isxdigit((unsigned char)rest[i + 1])) {
            out.push_back((uint8_t)std::stoi(rest.substr(i, 2), nullptr, 16));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

std::vector<Case> loadCases(const std::string &path)
{
    std::vector<Case> cases;
    std::ifstream file(path);
    EXPECT_TRUE(file.good()) << path;
    std::string text;
    for (int line = 1; std::getline(file, text); line++) {
        std::istringstream in(text);
        std::string verb;
        if (!(in >> verb) || verb[0] == '#')
            continue;
        if (verb == "case") {
            cases.push_back(Case{});
            cases.back().line = line;
            std::getline(in >> std::ws, cases.back().name);
            continue;
        }
        if (cases.empty()) {
            ADD_FAILURE_AT(path.c_str(), line) << "line before the first case";
            continue;
        }
        Case &c = cases.back();
        bool ok = true;
        if (verb == "set") {
            std::string what;
            in >> what;
            if (what == "forcelf")
                c.forceLf = true;
            else if (what == "binarywait")
                c.binaryWait = true;
            else if (what == "termid")
                in >> c.termId;
            else if (what == "size")
                ok = bool(in >> c.columns >> c.rows);
            else
                ok = false;
        } else if (verb == "split") {
            c.split = true;
        } else if (verb == "sent") {
            c.checkSent = true;
            ok = parseBytes(in, c.sent);
        } else if (verb == "data") {
            c.checkData = true;
            ok = parseBytes(in, c.data);
        } else if (verb == "check") {
            std::string field;
            int value;
            ok = bool(in >> field >> value);
            c.checks[field] = value;
        } else if (verb == "recv" || verb == "key") {
            Step s{verb, {}, {}};
            ok = parseBytes(in, s.bytes);
            c.steps.push_back(s);
        } else if (verb == "resize") {
            Step s{verb, {}, {0, 0}};
            ok = bool(in >> s.numbers[0] >> s.numbers[1]);
            c.steps.push_back(s);
        } else if (verb == "break" || verb == "interrupt" || verb == "binary" || verb == "timer") {
            c.steps.push_back(Step{verb, {}, {}});
        } else {
            ok = false;
        }
        if (!ok)
            ADD_FAILURE_AT(path.c_str(), line) << "cannot read: " << text;
    }
    return cases;
}

std::string hex(const Bytes &b)
{
    std::string s;
    char buf[4];
    for (uint8_t x : b) {
        snprintf(buf, sizeof buf, "%02X ", x);
        s += buf;
    }
    return s;
}

// cut: 0 = each recv whole; n > 0 = each recv cut after byte n; -1 = byte by byte.
Peer run(const Case &c, int cut, TelnetInfo &t)
{
    Peer peer;
    peer.termId = c.termId;
    peer.columns = c.columns;
    peer.rows = c.rows;
    memset(&t, 0, sizeof t);
    t.sink = TelnetSink{&peer, peerSend, peerShow, peerSize, peerTermId, peerTermName, peerTimer, peerReady};
    t.force_lf = c.forceLf;
    t.binaryWait = c.binaryWait ? BINARY_WAIT_PENDING : BINARY_WAIT_NONE;
    telnetReset(&t);
    prepareTerminalType(&t);
    for (const Step &s : c.steps) {
        const uint8_t *d = s.bytes.data();
        int n = (int)s.bytes.size();
        if (s.verb == "recv" && cut == -1) {
            for (int i = 0; i < n; i++)
                telnetReceive(&t, d + i, 1);
        } else if (s.verb == "recv" && cut > 0 && cut < n) {
            telnetReceive(&t, d, cut);
            telnetReceive(&t, d + cut, n - cut);
        } else if (s.verb == "recv") {
            telnetReceive(&t, d, n);
        } else if (s.verb == "key") {
            for (uint8_t b : s.bytes)
                telnetSendKey(&t, b);
        } else if (s.verb == "break") {
            telnetSendBreak(&t);
        } else if (s.verb == "interrupt") {
            telnetSendInterrupt(&t);
        } else if (s.verb == "binary") {
            requestBinary(&t);
        } else if (s.verb == "timer") {
            onBinaryWatchTimer(&t);
        } else if (s.verb == "resize") {
            setWindowSize(&t, s.numbers[0], s.numbers[1]);
            sendWindowSize(&t);
        }
    }
    return peer;
}

int fieldValue(const std::string &field, const TelnetInfo &t, const Peer &p)
{
    if (field == "binaryOn")
        return t.binaryOn;
    if (field == "binaryWait")
        return t.binaryWait;
    if (field == "ready")
        return p.ready;
    if (field == "timer")
        return p.timer;
    if (field == "ttypesent")
        return t.terminalTypeSent;
    if (field == "stopped")
        return t.input_stopped;
    if (field == "state")
        return t.telnet_state;
    return -999;
}

TEST(TelnetCases, Table)
{
    const std::string path = std::string(TELNET_TEST_DATA) + "/telnet_cases.txt";
    std::vector<Case> cases = loadCases(path);
    ASSERT_FALSE(cases.empty());
    auto t = std::make_unique<TelnetInfo>();
    for (const Case &c : cases) {
        size_t longest = 0;
        for (const Step &s : c.steps)
            longest = std::max(longest, s.bytes.size());
        std::vector<int> cuts{0};
        if (c.split) {
            cuts.push_back(-1);
            for (int i = 1; i < (int)longest; i++)
                cuts.push_back(i);
        }
        for (int cut : cuts) {
            Peer p = run(c, cut, *t);
            std::string how = cut == 0 ? "whole" : cut < 0 ? "byte by byte" : "cut after " + std::to_string(cut);
            if (c.checkSent && p.sent != c.sent)
                ADD_FAILURE_AT(path.c_str(), c.line) << c.name << " (" << how << "): sent " << hex(p.sent)
                                                     << "\n expected " << hex(c.sent);
            if (c.checkData && p.shown != c.data)
                ADD_FAILURE_AT(path.c_str(), c.line) << c.name << " (" << how << "): data " << hex(p.shown)
                                                     << "\n expected " << hex(c.data);
            for (const auto &[field, value] : c.checks) {
                int got = fieldValue(field, *t, p);
                if (got != value)
                    ADD_FAILURE_AT(path.c_str(), c.line) << c.name << " (" << how << "): " << field << " is "
                                                         << got << ", expected " << value;
            }
        }
    }
}

}  // namespace
