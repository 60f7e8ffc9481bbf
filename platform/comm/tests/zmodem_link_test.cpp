// Our ZMODEM sender against our receiver on the simulated line: every flow
// (streaming, window, segments), escaping, both CRCs, batches, resume, the
// options' rules, cancel, and a damaged line that must end byte-exact or
// with a negative result.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commtest.h"
#include "zmodem_engine.h"
#include "zmodem_frame.h"

namespace {

struct Batch {
    std::vector<std::string> paths; // sent files
    std::vector<std::string> names;
    std::string list;
};

// The files every flow must carry: every byte value, runs of what ZMODEM
// escapes, an empty file, a name with spaces, and enough random bytes for
// several windows and segments.
Batch make_batch(const std::string &dir)
{
    Batch b;
    struct F {
        const char *name;
        Fill fill;
        size_t size;
    } files[] = {
        {"all bytes.bin", Fill::AllBytes, 4096},
        {"special", Fill::SpecialRuns, 50000},
        {"empty", Fill::Random, 0},
        {"random.dat", Fill::Random, 300000},
    };
    for (auto &f : files) {
        b.paths.push_back(make_file(dir, f.name, f.fill, f.size));
        b.names.push_back(f.name);
        b.list += (b.list.empty() ? "" : ",") + b.paths.back();
    }
    return b;
}

void expect_received(const Batch &b, const std::string &dir, const std::string &what)
{
    for (size_t i = 0; i < b.paths.size(); ++i) {
        std::string why;
        EXPECT_TRUE(same_file(b.paths[i], dir + "/" + b.names[i], &why)) << what << ": " << why;
    }
}

// A partial file kept for resuming must hold the start of the original.
bool is_prefix(const std::string &part, const std::string &whole)
{
    std::string p = read_file(part), w = read_file(whole);
    return p.size() <= w.size() && w.compare(0, p.size(), p) == 0;
}

LinkSide sender(const std::string &files, XferOptions o = {})
{
    LinkSide s;
    s.engine = &zmodem_send_engine;
    s.protocol = QRX_PROTO_ZMODEM;
    s.sending = true;
    s.files = files;
    s.options = o;
    return s;
}

LinkSide receiver(const std::string &dir, XferOptions o = {})
{
    LinkSide r;
    r.engine = &zmodem_receive_engine;
    r.protocol = QRX_PROTO_ZMODEM;
    r.dir = dir;
    r.options = o;
    return r;
}

} // namespace

TEST(ZmodemLink, EveryFlowCarriesTheBatchByteExact)
{
    struct Case {
        const char *what;
        XferOptions send, receive;
    };
    std::vector<Case> cases(6);
    cases[0].what = "streaming, CRC-32";
    cases[1].what = "window (no streaming)";
    cases[1].send.no_streaming = TRUE;
    cases[2].what = "segments (receiver holds the port)";
    cases[2].receive.hold_port = TRUE;
    cases[3].what = "escape all";
    cases[3].send.escape_all = TRUE;
    cases[4].what = "CRC-16";
    cases[4].send.crc16 = TRUE;
    cases[5].what = "keep paths off, management option";
    cases[5].send.management = XFER_ZM_NEW;
    for (const Case &c : cases) {
        TempDir tmp;
        std::string in = tmp.file("in"), out = tmp.file("out");
        mkdir(in.c_str(), 0700);
        mkdir(out.c_str(), 0700);
        Batch b = make_batch(in);
        LinkSide s = sender(b.list, c.send), r = receiver(out, c.receive);
        ASSERT_TRUE(link_run(s, r, LinkFaults{})) << c.what;
        EXPECT_EQ(s.result, QRX_SUCCESS) << c.what;
        EXPECT_EQ(r.result, QRX_SUCCESS) << c.what;
        EXPECT_EQ(r.xfer.files_done, 4) << c.what;
        EXPECT_EQ(r.xfer.error_count, 0) << c.what;
        expect_received(b, out, c.what);
        if (c.send.management)
            EXPECT_EQ(r.xfer.file_management, c.send.management);
    }
}

struct DamageCase {
    std::string name;
    LinkFaults f;
    bool must_recover = true; // light damage is what error recovery is for
};

void PrintTo(const DamageCase &c, std::ostream *os) { *os << c.name; }

std::vector<DamageCase> damage_cases()
{
    std::vector<DamageCase> cases;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        LinkFaults drop, corrupt, mixed;
        drop.drop = 2e-5;
        corrupt.corrupt = 2e-5;
        mixed.drop = mixed.corrupt = 1e-4;
        mixed.delay_ms = 30;
        drop.seed = corrupt.seed = mixed.seed = seed;
        const std::string n = std::to_string(seed);
        cases.push_back({"drop_seed" + n, drop});
        cases.push_back({"corrupt_seed" + n, corrupt});
        cases.push_back({"drop_corrupt_delay_seed" + n, mixed});
    }
    // a line that holds seconds of old data after each restart
    LinkFaults deep;
    deep.corrupt = 2e-5;
    deep.delay_ms = 4000;
    deep.bytes_per_ms = 50;
    cases.push_back({"long_delay", deep});
    LinkFaults hopeless;
    hopeless.corrupt = 0.02;
    cases.push_back({"hopeless", hopeless, false});
    return cases;
}

// One test per case, so that the slow ones run side by side.
class ZmodemDamagedLine : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ZmodemDamagedLine, EndsByteExactOrNegative)
{
    const DamageCase &c = GetParam();
    TempDir tmp;
    std::string in = tmp.file("in"), out = tmp.file("out");
    mkdir(in.c_str(), 0700);
    mkdir(out.c_str(), 0700);
    Batch b = make_batch(in);
    LinkSide s = sender(b.list), r = receiver(out);
    link_run(s, r, c.f, 3600000);
    if (r.result == QRX_SUCCESS) {
        expect_received(b, out, c.name);
        EXPECT_NE(s.result, 1);
    } else {
        EXPECT_FALSE(c.must_recover) << r.result;
        EXPECT_LT(r.result, 0);
        // what it kept (for a resume) holds only right bytes
        for (size_t i = 0; i < b.paths.size(); ++i)
            if (access((out + "/" + b.names[i]).c_str(), F_OK) == 0)
                EXPECT_TRUE(is_prefix(out + "/" + b.names[i], b.paths[i])) << b.names[i];
    }
    if (s.result == QRX_SUCCESS)
        EXPECT_EQ(r.result, QRX_SUCCESS) << "the sender claims what did not arrive";
}

INSTANTIATE_TEST_SUITE_P(ZmodemLink, ZmodemDamagedLine, ::testing::ValuesIn(damage_cases()),
                         [](const ::testing::TestParamInfo<DamageCase> &i) { return i.param.name; });

TEST(ZmodemLink, ResumeSendsOnlyTheRest)
{
    TempDir tmp;
    std::string in = tmp.file("in"), out = tmp.file("out");
    mkdir(in.c_str(), 0700);
    mkdir(out.c_str(), 0700);
    std::string path = make_file(in, "big", Fill::Random, 200000, 7);
    std::string part = make_data(Fill::Random, 200000, 7).substr(0, 120000);
    write_file(out + "/big", part);
    XferOptions o{};
    o.resume = TRUE;
    LinkSide s = sender(path, o), r = receiver(out);
    ASSERT_TRUE(link_run(s, r, LinkFaults{}));
    EXPECT_EQ(r.result, QRX_SUCCESS);
    EXPECT_TRUE(same_file(path, out + "/big"));
    EXPECT_EQ(r.xfer.resume, 1);
    EXPECT_LT(s.bytes_sent, 100000u); // the 80000 missing bytes and the framing

    // a file that is complete already is skipped, and still counts as done
    LinkSide s2 = sender(path, o), r2 = receiver(out);
    ASSERT_TRUE(link_run(s2, r2, LinkFaults{}));
    EXPECT_EQ(r2.result, QRX_SUCCESS);
    EXPECT_EQ(s2.result, QRX_SUCCESS);
    EXPECT_TRUE(same_file(path, out + "/big"));
    EXPECT_LT(s2.bytes_sent, 1000u);
}

TEST(ZmodemLink, ExistingFileIsKeptAndMissingFilesFail)
{
    TempDir tmp;
    std::string in = tmp.file("in"), out = tmp.file("out");
    mkdir(in.c_str(), 0700);
    mkdir(out.c_str(), 0700);
    std::string path = make_file(in, "report.txt", Fill::Text, 5000);
    write_file(out + "/report.txt", "older");
    LinkSide s = sender(path + "," + in + "/missing"), r = receiver(out);
    ASSERT_TRUE(link_run(s, r, LinkFaults{}));
    EXPECT_EQ(read_file(out + "/report.txt"), "older");
    EXPECT_EQ(s.result, QRX_XFER_FILE_OPEN); // the file that exists still went
    EXPECT_EQ(r.result, QRX_SUCCESS);
    EXPECT_EQ(r.xfer.files_done, 1);
    EXPECT_STRNE(r.xfer.file_name, "report.txt");

    LinkSide none = sender(in + "/nothing*"), r2 = receiver(out);
    ASSERT_TRUE(link_run(none, r2, LinkFaults{}));
    EXPECT_EQ(none.result, QRX_XFER_NO_FILES);
}

TEST(ZmodemLink, CancelFromEitherEnd)
{
    for (int side : {0, 1}) {
        TempDir tmp;
        std::string in = tmp.file("in"), out = tmp.file("out");
        mkdir(in.c_str(), 0700);
        mkdir(out.c_str(), 0700);
        std::string path = make_file(in, "big", Fill::Random, 2000000);
        LinkSide s = sender(path), r = receiver(out);
        LinkFaults slow;
        slow.bytes_per_ms = 100;
        link_run(s, r, slow, 600000, 3000, side);
        LinkSide &cancelled = side == 0 ? s : r, &other = side == 0 ? r : s;
        EXPECT_EQ(cancelled.result, QRX_XFER_ABORTED) << side;
        EXPECT_EQ(other.result, QRX_XFER_REMOTE_CANCEL) << side;
        if (access((out + "/big").c_str(), F_OK) == 0) // kept for a resume: right bytes only
            EXPECT_TRUE(is_prefix(out + "/big", path));
    }
}

TEST(ZmodemEngine, SenderCancelWritesTenCanTenBs)
{
    std::vector<uint8_t> wire;
    XFER x{};
    XferSession s{};
    XferFileList list;
    s.xfer = &x;
    s.list = &list;
    s.sink.ctx = &wire;
    s.sink.write = [](void *ctx, const BYTE *p, size_t n) -> long {
        auto *w = static_cast<std::vector<uint8_t> *>(ctx);
        w->insert(w->end(), p, p + n);
        return long(n);
    };
    void *st = zmodem_send_engine.create(&s);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(zmodem_send_engine.start(st, 0), XFER_RUNNING);
    // the start: "rz\r" and a hex ZRQINIT
    std::string start(wire.begin(), wire.end());
    EXPECT_EQ(start.substr(0, 8), "rz\r**\x18" "B0");
    wire.clear();
    zmodem_send_engine.cancel(st);
    zmodem_send_engine.destroy(st);
    ASSERT_EQ(wire.size(), 20u);
    EXPECT_TRUE(std::equal(wire.begin(), wire.end(), zm::cancel_sequence));
    EXPECT_EQ(std::string(wire.begin(), wire.begin() + 10), std::string(10, '\x18'));
    EXPECT_EQ(std::string(wire.begin() + 10, wire.end()), std::string(10, '\b'));
}

TEST(ZmodemCalls, OptionsTheCallDoesNotKnowFailAtOnce)
{
    int fds[2];
    ASSERT_TRUE(socket_pair(fds));
    PORT *port = QrxOpenFdPort(fds[0], fds[0], FALSE);
    ASSERT_NE(port, nullptr);
    // nothing is written before the refusal
    EXPECT_EQ(_ZMODEMSENDWITHOPTIONS(port, "x", nullptr, nullptr, XFER_OPT_EMPTY, XFER_OPT_HOLD_PORT, 0),
              QRX_ERR_INVALID_PARAMETER);
    EXPECT_EQ(_ZMODEMSENDWITHOPTIONS(port, "x", nullptr, nullptr, XFER_OPT_KERMIT, 0),
              QRX_ERR_INVALID_PARAMETER);
    EXPECT_EQ(_ZMODEMRECEIVEWITHOPTIONS(port, nullptr, nullptr, XFER_OPT_NO_STREAMING, 0),
              QRX_ERR_INVALID_PARAMETER);
    char buf[16];
    EXPECT_EQ(recv(fds[1], buf, sizeof buf, MSG_DONTWAIT), -1);
    _FREEPORT(port);
    close(fds[0]);
    close(fds[1]);
}

namespace {

void set_mtime(const std::string &path, time_t t)
{
    struct timeval tv[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(0, utimes(path.c_str(), tv));
}

} // namespace

// The management options that compare contents: ZMCRC asks the sender for
// its file's CRC and skips a file it already holds; ZMDIFF takes a file whose
// length or date differs. A taken file lands beside the old one.
TEST(ZmodemLink, CompareOptionsSkipTheSameFileAndTakeADifferentOne)
{
    struct Case {
        const char *what;
        int management;
        bool same_content, same_date;
        bool taken;
    } cases[] = {
        {"crc, same", XFER_ZM_CRC, true, false, false},
        {"crc, one byte differs", XFER_ZM_CRC, false, true, true},
        {"diff, same length and date", XFER_ZM_DIFF, true, true, false},
        {"diff, other date", XFER_ZM_DIFF, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        std::string in = tmp.file("in"), out = tmp.file("out");
        mkdir(in.c_str(), 0700);
        mkdir(out.c_str(), 0700);
        std::string data = make_data(Fill::Random, 70000, 5);
        std::string src = in + "/f.bin";
        write_file(src, data);
        std::string here = data;
        if (!c.same_content)
            here[40000] ^= 1;
        write_file(out + "/f.bin", here);
        set_mtime(src, 1500000000);
        set_mtime(out + "/f.bin", c.same_date ? 1500000000 : 1400000000);
        XferOptions o{};
        o.management = c.management;
        LinkSide s = sender(src, o), r = receiver(out);
        ASSERT_TRUE(link_run(s, r, LinkFaults{}));
        EXPECT_EQ(QRX_SUCCESS, s.result);
        EXPECT_EQ(QRX_SUCCESS, r.result);
        EXPECT_EQ(here, read_file(out + "/f.bin"));
        EXPECT_EQ(c.taken, access((out + "/f.bin.1").c_str(), F_OK) == 0);
        if (c.taken)
            EXPECT_EQ(data, read_file(out + "/f.bin.1"));
    }
}
