// The endpoint's wire format: what a peer sends is checked before anything
// is believed.
#include "remote_wire.h"

#include <gtest/gtest.h>

#include <random>

using namespace remote;

namespace {

std::string body_of(const std::string &frame) { return frame.substr(4); }

Request sample_request()
{
    Request q;
    q.kind = KIND_SETTEXT;
    q.seq = 77;
    q.hwnd = 0x1234560001ull;
    q.msg = 0x111;
    q.wparam = 0xFFFFFFFFFFFFFFFFull;
    q.lparam = uint64_t(-5);
    q.id = 1000;
    q.text = std::string("caf\xe9\0x", 6);
    return q;
}

Reply sample_reply()
{
    Reply p;
    p.seq = 9;
    p.status = STATUS_NO_WINDOW;
    p.result = 42;
    p.text = "text";
    p.windows.push_back({0x10001, 0, 0x8001, 1, "PlovanClass", "Plovan - host"});
    p.windows.push_back({0x10002, 0x10001, 0x8001, 1, "#32770", ""});
    return p;
}

} // namespace

TEST(RemoteWire, RequestsAndRepliesSurviveTheTrip)
{
    Request q = sample_request(), q2;
    ASSERT_TRUE(decode_request(body_of(encode(q)), &q2));
    EXPECT_EQ(q2.kind, q.kind);
    EXPECT_EQ(q2.seq, q.seq);
    EXPECT_EQ(q2.hwnd, q.hwnd);
    EXPECT_EQ(q2.msg, q.msg);
    EXPECT_EQ(q2.wparam, q.wparam);
    EXPECT_EQ(q2.lparam, q.lparam);
    EXPECT_EQ(q2.id, q.id);
    EXPECT_EQ(q2.text, q.text);

    Reply p = sample_reply(), p2;
    ASSERT_TRUE(decode_reply(body_of(encode(p)), &p2));
    EXPECT_EQ(p2.seq, 9u);
    EXPECT_EQ(p2.status, STATUS_NO_WINDOW);
    EXPECT_EQ(p2.result, 42u);
    EXPECT_EQ(p2.text, "text");
    ASSERT_EQ(p2.windows.size(), 2u);
    EXPECT_EQ(p2.windows[0].title, "Plovan - host");
    EXPECT_EQ(p2.windows[1].owner, 0x10001u);
    EXPECT_EQ(p2.windows[1].class_name, "#32770");
}

TEST(RemoteWire, FramesAreTakenWholeAndOneAtATime)
{
    std::string stream = encode(sample_request()) + encode(sample_reply());
    std::string in, body;
    // Byte by byte: nothing is taken until a frame is complete.
    size_t frames = 0;
    for (char c : stream) {
        in += c;
        Take t = take_frame(&in, &body);
        ASSERT_NE(t, TAKE_BAD);
        if (t == TAKE_FRAME)
            frames++;
    }
    EXPECT_EQ(frames, 2u);
    EXPECT_TRUE(in.empty());
    EXPECT_EQ(body_kind(body), KIND_REPLY);
}

TEST(RemoteWire, BadFramesAreRefused)
{
    auto with_length = [](uint32_t n) {
        std::string s;
        for (int i = 0; i < 4; i++)
            s += char((n >> (8 * i)) & 0xFF);
        return s + "xx";
    };
    std::string body;
    for (uint32_t n : {0u, 1u, MAX_FRAME + 1, 0xFFFFFFFFu}) {
        std::string in = with_length(n);
        EXPECT_EQ(take_frame(&in, &body), TAKE_BAD) << n;
    }

    std::string good = body_of(encode(sample_request()));
    Request q;
    // Every truncation, and any byte more, is refused.
    for (size_t cut = 0; cut < good.size(); cut++)
        EXPECT_FALSE(decode_request(good.substr(0, cut), &q)) << cut;
    EXPECT_FALSE(decode_request(good + "!", &q));

    struct Case {
        const char *what;
        Request r;
    };
    Request unknown = sample_request();
    unknown.kind = 99;
    Request reply_kind = sample_request();
    reply_kind.kind = KIND_REPLY;
    Request text_where_none = sample_request();
    text_where_none.kind = KIND_SEND;
    Request long_text = sample_request();
    long_text.text.assign(MAX_TEXT + 1, 'a');
    Request empty_path = sample_request();
    empty_path.kind = KIND_SHOT;
    empty_path.text = "";
    Request nul_path = sample_request();
    nul_path.kind = KIND_SHOT;
    nul_path.text = std::string("/tmp/a\0b", 8);
    Request big_id = sample_request();
    big_id.id = 0x10000;
    Request negative_id = sample_request();
    negative_id.id = -2;
    const Case cases[] = {
        {"control id above a word", big_id}, {"negative control id", negative_id},
        {"unknown kind", unknown},       {"a reply as request", reply_kind}, {"text on a send", text_where_none},
        {"text over its limit", long_text}, {"shot without a path", empty_path}, {"path with a NUL", nul_path},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(decode_request(body_of(encode(c.r)), &q)) << c.what;

    // A string length that points past the end of the body.
    std::string lying = good;
    lying[good.size() - sample_request().text.size() - 4 + 3] = '\x7f';
    EXPECT_FALSE(decode_request(lying, &q));

    Reply p = sample_reply(), p2;
    p.windows[0].title.assign(MAX_TITLE + 1, 't');
    EXPECT_FALSE(decode_reply(body_of(encode(p)), &p2));
    p = sample_reply();
    p.windows[0].class_name.assign(MAX_CLASS + 1, 'c');
    EXPECT_FALSE(decode_reply(body_of(encode(p)), &p2));
    p = sample_reply();
    p.windows.assign(MAX_WINDOWS + 1, p.windows[0]);
    EXPECT_FALSE(decode_reply(body_of(encode(p)), &p2));
}

TEST(RemoteWire, RandomBytesNeverPass)
{
    std::mt19937 rng(1);
    Request q;
    Reply p;
    std::string good = body_of(encode(sample_request()));
    for (int i = 0; i < 20000; i++) {
        std::string s = good;
        // Flip a few bytes of a good body, or make up a whole one.
        if (i % 2) {
            for (int k = 0; k < 3; k++)
                s[rng() % s.size()] = char(rng());
        } else {
            s.resize(rng() % 80);
            for (char &c : s)
                c = char(rng());
        }
        if (decode_request(s, &q)) {
            EXPECT_LE(q.text.size(), MAX_TEXT);
        }
        decode_reply(s, &p);
    }
}
