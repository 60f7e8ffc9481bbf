// Our B+ terminal side against a host written here from the published
// description (ENQ, '+' negotiation, T packets, send-ahead, NAK and
// timeouts), over the link simulator: both directions, damage, cancel.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "bplus_engine.h"
#include "commtest.h"
#include "testsupport.h"

namespace {

struct HostScript {
    bool download = true;  // the terminal receives
    std::string name = "FILE.BIN";
    std::string content;   // download: what the host sends
    BYTE ws = 4, wr = 4, bs = 8, cm = BP_CHECK_CRC16;
    // Filled by the run:
    std::string received;  // upload: what arrived
    std::string failure;   // text of an F packet from the terminal
    int terminal_ws = -1, terminal_cm = -1;
    int max_outstanding = 0;
};

HostScript *g_script = nullptr;  // the script of the one host that runs

// The '+' packet's layout, from the protocol description (section C.4.a),
// written out here so that the host does not borrow the engine's reading.
constexpr int kWS = 0, kWR = 1, kBS = 2, kCM = 3, kDQ = 4, kTL = 5, kQ1 = 6, kDR = 14, kUR = 15,
              kFI = 16, kParamBytes = 17;

constexpr DWORD kHostTimeout = 3000;
constexpr int kHostRetries = 40;

enum Phase { kEnq, kParamsAck, kTerminalParams, kTransferAck, kSending, kReceiving, kFinished };

struct Out {
    int seq;
    BYTE type;
    std::vector<BYTE> wire;
};

struct Host {
    XferSession *s;
    HostScript *script;
    BpDecoder dec;
    BpQuoteSet quote;
    int check = BP_CHECK_SUM;
    int seq = 0;
    int window = 1, block = 512;
    Phase phase = kEnq;
    std::vector<Out> out;
    size_t offset = 0;  // of the content sent
    bool eof_queued = false, nak_sent = false;
    int terminal_params_seq = -1, accepted = -1;
    DWORD last = 0;
    int retries = 0;
};

int hwrite(Host *h, const std::vector<BYTE> &b) {
    return xfer_write(h->s, b.data(), b.size()) < 0 ? QRX_ERR_IO : XFER_RUNNING;
}
int hack(Host *h, int seq) { return hwrite(h, {BP_DLE, BYTE('0' + seq)}); }

int hqueue(Host *h, BYTE type, const std::vector<BYTE> &data) {
    h->seq = (h->seq + 1) % 10;
    Out o{h->seq, type, std::vector<BYTE>(BP_MAX_WIRE)};
    o.wire.resize(bp_encode(o.wire.data(), h->seq, type, data.data(), data.size(), h->check, &h->quote));
    h->out.push_back(o);
    h->script->max_outstanding = std::max<int>(h->script->max_outstanding, int(h->out.size()));
    return hwrite(h, o.wire);
}

int hresend(Host *h) {
    for (const Out &o : h->out)
        if (hwrite(h, o.wire) < 0) return QRX_ERR_IO;
    return XFER_RUNNING;
}

int hfill(Host *h) {
    const std::string &c = h->script->content;
    while (!h->eof_queued && int(h->out.size()) < h->window) {
        if (h->offset >= c.size()) {
            h->eof_queued = true;
            return hqueue(h, 'T', {'C'});
        }
        size_t n = std::min(size_t(h->block), c.size() - h->offset);
        std::vector<BYTE> data(c.begin() + long(h->offset), c.begin() + long(h->offset + n));
        h->offset += n;
        if (hqueue(h, 'N', data) < 0) return QRX_ERR_IO;
    }
    return XFER_RUNNING;
}

int hsend_transfer(Host *h) {
    std::vector<BYTE> t = {BYTE(h->script->download ? 'D' : 'U'), 'B'};
    t.insert(t.end(), h->script->name.begin(), h->script->name.end());
    h->phase = kTransferAck;
    return hqueue(h, 'T', t);
}

int hon_ack(Host *h, int seq) {
    auto it = std::find_if(h->out.begin(), h->out.end(), [&](const Out &o) { return o.seq == seq; });
    if (h->phase == kEnq) {
        // DLE '+' DLE '0': a B+ terminal. Our parameters, with the checksum.
        h->phase = kParamsAck;
        HostScript *sc = h->script;
        std::vector<BYTE> p(kParamBytes, 0);
        p[kWS] = sc->ws;
        p[kWR] = sc->wr;
        p[kBS] = sc->bs;
        p[kCM] = sc->cm;
        p[kDQ] = 1;
        memcpy(p.data() + kQ1, h->quote.bits, 8);
        return hqueue(h, '+', p);
    }
    if (it == h->out.end()) return XFER_RUNNING;
    bool finished = false;
    for (auto i = h->out.begin(); i <= it; ++i) {
        if (i->type == '+') h->phase = kTerminalParams;
        if (i->type == 'T' && h->phase == kTransferAck)
            h->phase = h->script->download ? kSending : kReceiving;
        else if (i->type == 'T')
            finished = true;
    }
    h->out.erase(h->out.begin(), it + 1);
    h->retries = 0;
    if (finished) {
        h->phase = kFinished;
        return XFER_DONE;
    }
    return h->phase == kSending ? hfill(h) : XFER_RUNNING;
}

int hon_packet(Host *h) {
    BpDecoder &d = h->dec;
    if (d.type == 'F') {
        // The terminal gives up (it may answer a T packet so).
        h->script->failure.assign(d.data, d.data + d.length);
        hack(h, d.seq);
        return QRX_XFER_REMOTE_CANCEL;
    }
    int ahead = (d.seq - h->accepted + 10) % 10;
    if (h->accepted >= 0 && ahead == 0) return hack(h, d.seq);
    if (h->accepted >= 0 && ahead > 5) return XFER_RUNNING;  // a resent window's old packets
    if (d.seq != (h->seq + 1) % 10 || !h->out.empty()) {
        if (h->nak_sent) return XFER_RUNNING;
        h->nak_sent = true;
        return hwrite(h, {BP_NAK});
    }
    h->seq = h->accepted = d.seq;
    h->nak_sent = false;
    h->retries = 0;
    std::string data(d.data, d.data + d.length);
    if (h->phase == kTerminalParams && d.type == '+') {
        int rc = hack(h, d.seq);
        HostScript *sc = h->script;
        sc->terminal_ws = d.data[kWS];
        sc->terminal_cm = d.data[kCM];
        h->terminal_params_seq = d.seq;
        h->window = std::max(1, std::min<int>(sc->ws, d.data[kWR]));
        h->block = std::min<int>(sc->bs, d.data[kBS]) * 128;
        h->check = std::min<int>(sc->cm, d.data[kCM]);
        h->dec.check = h->check;
        for (int i = 0; i < 8; i++) h->quote.bits[i] |= d.data[kQ1 + i];
        return rc < 0 ? rc : hsend_transfer(h);
    }
    if (h->phase == kReceiving && d.type == 'N') {
        h->script->received += data;
        return hack(h, d.seq);
    }
    if (h->phase == kReceiving && d.type == 'T' && data == "C") {
        h->phase = kFinished;
        return hack(h, d.seq) < 0 ? QRX_ERR_IO : XFER_DONE;
    }
    return QRX_XFER_PROTOCOL;
}

int hon_event(Host *h, int ev, DWORD now) {
    switch (ev) {
    case BP_EV_ACK:
        h->last = now;
        return hon_ack(h, h->dec.seq);
    case BP_EV_NAK:
        h->last = now;
        return hresend(h);
    case BP_EV_PACKET:
        h->last = now;
        return hon_packet(h);
    case BP_EV_BAD:
        // The terminal's '+' sent again with the checksum after we moved to
        // the CRC: our acknowledgement was lost.
        if (h->phase == kTransferAck && h->terminal_params_seq >= 0) return hack(h, h->terminal_params_seq);
        if (h->nak_sent) return XFER_RUNNING;
        h->nak_sent = true;
        return hwrite(h, {BP_NAK});
    default:
        return XFER_RUNNING;
    }
}

void *hcreate(XferSession *s) {
    Host *h = new Host;
    h->s = s;
    h->script = g_script;
    bp_decoder_init(&h->dec, BP_CHECK_SUM);
    bp_quote_minimum(&h->quote);
    return h;
}
int hstart(void *st, DWORD now) {
    Host *h = static_cast<Host *>(st);
    h->last = now;
    return hwrite(h, {BP_ENQ});
}
int hfeed(void *st, const BYTE *data, size_t n, DWORD now) {
    Host *h = static_cast<Host *>(st);
    if (n == 0) return h->phase == kFinished ? XFER_DONE : QRX_ERR_HANGUP;
    for (size_t i = 0; i < n; i++) {
        int rc = hon_event(h, bp_decode(&h->dec, data[i]), now);
        if (rc != XFER_RUNNING) return rc;
    }
    return XFER_RUNNING;
}
int htick(void *st, DWORD now) {
    Host *h = static_cast<Host *>(st);
    if (now - h->last < kHostTimeout) return XFER_RUNNING;
    h->last = now;
    if (++h->retries > kHostRetries) return QRX_XFER_TOO_MANY_ERRORS;
    if (h->phase == kEnq) return hwrite(h, {BP_ENQ});
    if (!h->out.empty()) return hresend(h);
    return h->phase == kReceiving ? hwrite(h, {BP_NAK}) : XFER_RUNNING;
}
void hdestroy(void *st) { delete static_cast<Host *>(st); }

const XferEngine kHost = {"test host", hcreate, hstart, hfeed, htick, nullptr, hdestroy};

std::string slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct HostRun {
    TempDir dir;
    HostScript script;
    LinkSide terminal, host;
    bool ended = false;

    explicit HostRun(bool download, const std::string &content) {
        script.download = download;
        script.content = content;
        terminal.engine = &bplus_engine;
        terminal.protocol = QRX_PROTO_BPLUS;
        terminal.dir = dir.path();
        host.engine = &kHost;
        host.sending = true;  // the host's side keeps the current directory
    }
    void go(const LinkFaults &faults, unsigned cancel_at = 0) {
        g_script = &script;
        ended = link_run(terminal, host, faults, 600000, cancel_at, 0);
        g_script = nullptr;
    }
};

// Both directions, sizes around the block and the window, every byte value.
TEST(BplusEngine, BothDirectionsMoveFilesByteForByte) {
    struct Case {
        bool download;
        size_t size;
        Fill fill;
    } cases[] = {
        {true, 0, Fill::AllBytes},      {true, 1, Fill::SpecialRuns},  {true, 1024, Fill::AllBytes},
        {true, 70000, Fill::SpecialRuns}, {false, 0, Fill::AllBytes},  {false, 1025, Fill::AllBytes},
        {false, 70000, Fill::SpecialRuns},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.download ? "download " : "upload ") + std::to_string(c.size));
        std::string content = make_data(c.fill, c.size);
        HostRun r(c.download, content);
        if (!c.download) make_file(r.dir.path(), r.script.name, c.fill, c.size);
        r.go(LinkFaults{});
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.terminal.result, QRX_SUCCESS);
        EXPECT_EQ(r.host.result, QRX_SUCCESS);
        if (c.download) {
            EXPECT_EQ(slurp(r.dir.file(r.script.name)), content);
            EXPECT_EQ(r.terminal.xfer.byte_count, long(c.size));
        } else {
            EXPECT_EQ(r.script.received, content);
        }
        EXPECT_EQ(r.terminal.xfer.sending, c.download ? 0 : 1);
        EXPECT_EQ(r.terminal.xfer.files_done, 1);
        EXPECT_EQ(r.script.terminal_cm, BP_CHECK_CRC16);
        // The direction reaches the program through the messages.
        const char *told = c.download ? "ReceiveFile: FILE.BIN" : "SendFile: FILE.BIN";
        EXPECT_NE(std::find(r.terminal.messages.begin(), r.terminal.messages.end(), told),
                  r.terminal.messages.end());
    }
}

// The lesser parameters win: a plain-checksum host with small blocks and no
// send-ahead, and one that allows a wide window.
TEST(BplusEngine, NegotiationKeepsTheLesserParameters) {
    struct Case {
        BYTE ws, wr, bs, cm;
        int block;
        int outstanding;  // the most packets the sender had unacknowledged
    } cases[] = {
        {1, 1, 1, BP_CHECK_SUM, 128, 1},
        {4, 4, 8, BP_CHECK_CRC16, 1024, 4},
    };
    for (const Case &c : cases) {
        for (bool download : {true, false}) {
            std::string content = make_data(Fill::Random, 10000);
            HostRun r(download, content);
            r.script.ws = c.ws;
            r.script.wr = c.wr;
            r.script.bs = c.bs;
            r.script.cm = c.cm;
            if (!download) make_file(r.dir.path(), r.script.name, Fill::Random, 10000);
            r.go(LinkFaults{});
            EXPECT_EQ(r.terminal.result, QRX_SUCCESS);
            EXPECT_EQ(r.terminal.xfer.block_length, c.block);
            EXPECT_EQ(download ? slurp(r.dir.file(r.script.name)) : r.script.received, content);
            if (download) {
                EXPECT_LE(r.script.max_outstanding, c.outstanding);
            }
        }
    }
}

// Damage on the line: the file arrives whole, or the call fails; never a
// short or wrong file with success.
TEST(BplusEngine, LinkFaultsGiveWholeFilesOrFailure) {
    struct Case {
        double drop, corrupt;
        unsigned delay;
        // Light damage: the transfer must still succeed. With 0.4 % of the
        // bytes damaged, a 512-byte download packet arrives whole about one
        // time in eight, and downloads recover because we ask again for each
        // damaged resend. Our 1024-byte upload packets (1170 bytes on the
        // wire) arrive whole about one time in a hundred, and this host asks
        // once per loss and then waits 3 s: it gives up first. Cutting the
        // packets already sent into smaller ones is not safe (the host may
        // have taken one whose acknowledgement was lost).
        bool recovers_down, recovers_up;
    } cases[] = {{0.001, 0, 0, true, true},
                 {0, 0.001, 0, true, true},
                 {0.002, 0.002, 30, true, false},
                 {0.05, 0.05, 5, false, false}};
    unsigned seed = 1;
    for (const Case &c : cases) {
        for (bool download : {true, false}) {
            SCOPED_TRACE(std::to_string(c.drop) + "/" + std::to_string(c.corrupt) + (download ? " down" : " up"));
            std::string content = make_data(Fill::SpecialRuns, 20000, seed);
            HostRun r(download, content);
            if (!download) make_file(r.dir.path(), r.script.name, Fill::SpecialRuns, 20000, seed);
            LinkFaults f;
            f.drop = c.drop;
            f.corrupt = c.corrupt;
            f.delay_ms = c.delay;
            f.seed = seed++;
            r.go(f);
            ASSERT_TRUE(r.ended);
            if (r.terminal.result == QRX_SUCCESS) {
                if (download) {
                    EXPECT_EQ(slurp(r.dir.file(r.script.name)), content);
                } else {
                    EXPECT_EQ(r.host.result, QRX_SUCCESS);
                    EXPECT_EQ(r.script.received, content);
                }
            } else {
                EXPECT_LT(r.terminal.result, 0);
            }
            if (download ? c.recovers_down : c.recovers_up) {
                EXPECT_EQ(r.terminal.result, QRX_SUCCESS) << "light damage is recovered";
            }
        }
    }
}

TEST(BplusEngine, CancelSendsAFailurePacketAndKeepsNoWholeClaim) {
    for (bool download : {true, false}) {
        std::string content = make_data(Fill::Random, 200000);
        HostRun r(download, content);
        if (!download) make_file(r.dir.path(), r.script.name, Fill::Random, 200000);
        LinkFaults f;
        f.bytes_per_ms = 10;  // slow enough that the transfer is still running
        r.go(f, 2000);
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.terminal.result, QRX_XFER_ABORTED);
        EXPECT_EQ(r.host.result, QRX_XFER_REMOTE_CANCEL);
        EXPECT_EQ(r.script.failure.substr(0, 1), "A");
    }
}

// A host that names a path outside the current directory for upload gets
// a refusal, and a download name is stored under the directory only.
TEST(BplusEngine, HostNamesAreKeptInsideTheDirectory) {
    TempDir outside;
    std::string secret = outside.file("secret");
    std::ofstream(secret) << "not for the host";
    HostRun up(false, "");
    up.script.name = secret;
    up.go(LinkFaults{});
    EXPECT_LT(up.terminal.result, 0);
    EXPECT_EQ(up.script.received, "");
    EXPECT_EQ(up.script.failure.substr(0, 1), "N");

    HostRun down(true, "data");
    down.script.name = "../../escape.txt";
    down.go(LinkFaults{});
    EXPECT_EQ(down.terminal.result, QRX_SUCCESS);
    EXPECT_EQ(slurp(down.dir.file("escape.txt")), "data") << down.terminal.xfer.file_name;
}

// Bytes built by hand: the answer to ENQ, and a host that stops at once
// with an F packet. The program's preamble may have read the host's first
// DLE 'B' already; the packet still counts.
TEST(BplusEngine, HandBuiltExchange) {
    XFER x{};
    std::vector<BYTE> sent;
    XferSession s{};
    s.xfer = &x;
    s.sink.ctx = &sent;
    s.sink.write = [](void *ctx, const BYTE *d, size_t n) -> long {
        auto *v = static_cast<std::vector<BYTE> *>(ctx);
        v->insert(v->end(), d, d + n);
        return long(n);
    };
    void *e = bplus_engine.create(&s);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(bplus_engine.start(e, 0), XFER_RUNNING);
    BYTE enq = BP_ENQ;
    EXPECT_EQ(bplus_engine.feed(e, &enq, 1, 0), XFER_RUNNING);
    EXPECT_EQ(sent, (std::vector<BYTE>{0x10, '+', 0x10, '0'}));
    sent.clear();
    // F packet, seq 1, text "X": sum '1' 'F' 'X' ETX = 0x31 0xA8 0xA9 0x56.
    const BYTE f[] = {0x10, 'B', '1', 'F', 'X', 0x03, 0x56};
    EXPECT_EQ(bplus_engine.feed(e, f, sizeof f, 0), QRX_XFER_REMOTE_CANCEL);
    EXPECT_EQ(sent, (std::vector<BYTE>{0x10, '1'}));
    bplus_engine.destroy(e);

    e = bplus_engine.create(&s);
    sent.clear();
    EXPECT_EQ(bplus_engine.feed(e, f + 2, sizeof f - 2, 0), QRX_XFER_REMOTE_CANCEL);
    EXPECT_EQ(sent, (std::vector<BYTE>{0x10, '1'}));
    // Silence: NAKs at each timeout, then the call gives up.
    bplus_engine.destroy(e);
    e = bplus_engine.create(&s);
    bplus_engine.start(e, 0);
    int rc = XFER_RUNNING;
    DWORD now = 0;
    for (int i = 0; i < 50 && rc == XFER_RUNNING; i++) rc = bplus_engine.tick(e, now += BP_TIMEOUT_MS);
    EXPECT_EQ(rc, QRX_XFER_TOO_MANY_ERRORS);
    bplus_engine.destroy(e);
}


// Our '+' packet byte by byte against the published layout: a host that
// offers a wide window, big blocks and the CRC gets ours back with the
// minimal quote set in Q1-Q8 and no resume or file information asked.
TEST(BplusEngine, OurParametersHaveThePublishedLayout) {
    XFER x{};
    std::vector<BYTE> sent;
    XferSession s{};
    s.xfer = &x;
    s.sink.ctx = &sent;
    s.sink.write = [](void *ctx, const BYTE *d, size_t n) -> long {
        static_cast<std::vector<BYTE> *>(ctx)->insert(static_cast<std::vector<BYTE> *>(ctx)->end(), d, d + n);
        return long(n);
    };
    void *e = bplus_engine.create(&s);
    ASSERT_NE(e, nullptr);
    bplus_engine.start(e, 0);
    std::vector<BYTE> host(kParamBytes, 0);
    host[kWS] = host[kWR] = 9;
    host[kBS] = 16;
    host[kCM] = 1;
    host[kDQ] = 1;
    BYTE wire[BP_MAX_WIRE];
    size_t n = bp_encode(wire, 1, '+', host.data(), host.size(), BP_CHECK_SUM, nullptr);
    // The program's preamble read the lead DLE 'B'.
    ASSERT_EQ(XFER_RUNNING, bplus_engine.feed(e, wire + 2, n - 2, 0));
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], BP_DLE);
    EXPECT_EQ(sent[1], '1');
    BpDecoder d;
    bp_decoder_init(&d, BP_CHECK_SUM);
    int ev = BP_EV_NONE;
    for (size_t i = 2; i < sent.size() && ev != BP_EV_PACKET; i++) ev = bp_decode(&d, sent[i]);
    ASSERT_EQ(ev, BP_EV_PACKET);
    EXPECT_EQ(d.seq, 2);
    EXPECT_EQ(d.type, '+');
    const std::vector<BYTE> want = {4, 4, 8, 1, 1, 0, 0x14, 0x00, 0xD4, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<BYTE>(d.data, d.data + d.length), want);
    EXPECT_EQ(want[kDR] | want[kUR] | want[kFI] | want[kTL], 0);
    bplus_engine.destroy(e);
}

}  // namespace

namespace {

// The two options the program always passes are taken; any other is -7.
TEST(BplusCall, OptionsOtherThanItsOwnAreRefused) {
    EXPECT_EQ(_COMPUSERVEBPLUSWITHOPTIONS(nullptr, nullptr, nullptr, XFER_OPT_XMODEM_1K, 0),
              QRX_ERR_INVALID_PARAMETER);
    EXPECT_NE(_COMPUSERVEBPLUSWITHOPTIONS(nullptr, nullptr, nullptr, XFER_OPT_BPLUS_1025,
                                          XFER_OPT_BPLUS_1026, 0),
              QRX_ERR_INVALID_PARAMETER);
}

}  // namespace
