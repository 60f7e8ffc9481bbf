// SOCKS 4 requests and replies, the replies cut at every position.
#include "socks4.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Socks4Request, LayoutWithAndWithoutUser)
{
    const uint8_t address[4] = {192, 168, 1, 2};
    uint8_t out[SOCKS4_REQUEST_MAX];
    int n = socks4BuildRequest(0x1234, address, "fred", out, sizeof out);
    EXPECT_EQ(Bytes(out, out + n), (Bytes{4, 1, 0x12, 0x34, 192, 168, 1, 2, 'f', 'r', 'e', 'd', 0}));
    n = socks4BuildRequest(23, address, "", out, sizeof out);
    EXPECT_EQ(Bytes(out, out + n), (Bytes{4, 1, 0, 23, 192, 168, 1, 2, 0}));
}

TEST(Socks4Request, RefusesWhatDoesNotFit)
{
    const uint8_t address[4] = {127, 0, 0, 1};
    uint8_t out[SOCKS4_REQUEST_MAX];
    std::string longest(SOCKS4_USER_MAX, 'u');
    EXPECT_EQ(socks4BuildRequest(1, address, longest.c_str(), out, sizeof out), SOCKS4_REQUEST_MAX);
    std::string tooLong(SOCKS4_USER_MAX + 1, 'u');
    EXPECT_EQ(socks4BuildRequest(1, address, tooLong.c_str(), out, sizeof out), -1);
    EXPECT_EQ(socks4BuildRequest(1, address, "ab", out, 11), 11);
    EXPECT_EQ(socks4BuildRequest(1, address, "ab", out, 10), -1);
}

struct ReplyCase {
    const char *name;
    Bytes bytes;
    int status;
    int consumed; // bytes that belong to the reply
    uint8_t code;
};

const ReplyCase REPLY_CASES[] = {
    {"granted", {0, 0x5a, 0, 80, 127, 0, 0, 1}, SOCKS4_REPLY_GRANTED, 8, 0x5a},
    {"granted, host data follows", {0, 0x5a, 0, 80, 127, 0, 0, 1, 0xff, 0xfd, 0x18}, SOCKS4_REPLY_GRANTED, 8, 0x5a},
    {"rejected", {0, 0x5b, 0, 0, 0, 0, 0, 0}, SOCKS4_REPLY_REFUSED, 8, 0x5b},
    {"no identd", {0, 0x5c, 0, 0, 0, 0, 0, 0}, SOCKS4_REPLY_REFUSED, 8, 0x5c},
    {"ident mismatch", {0, 0x5d, 0, 0, 0, 0, 0, 0}, SOCKS4_REPLY_REFUSED, 8, 0x5d},
    {"unknown code", {0, 0x00, 0, 0, 0, 0, 0, 0}, SOCKS4_REPLY_REFUSED, 8, 0x00},
    {"short", {0, 0x5a, 0, 80, 127}, SOCKS4_REPLY_PENDING, 5, 0x5a},
    {"version 4 echoed", {4, 0x5a, 0, 80, 127, 0, 0, 1}, SOCKS4_REPLY_MALFORMED, 1, 0},
    {"text instead of a reply", {'H', 'T', 'T', 'P'}, SOCKS4_REPLY_MALFORMED, 1, 0},
};

// Feeds the bytes in blocks cut at the given positions.
void feed(Socks4Reply *reply, const Bytes &bytes, const std::vector<size_t> &cuts, int *consumed)
{
    size_t from = 0;
    *consumed = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(bytes.size());
    for (size_t end : ends) {
        int n = socks4ReplyFeed(reply, bytes.data() + from, int(end - from));
        ASSERT_LE(n, int(end - from));
        *consumed += n;
        if (n < int(end - from)) {
            // What the reply left is the caller's: nothing more is taken.
            EXPECT_NE(reply->status, SOCKS4_REPLY_PENDING);
            return;
        }
        from = end;
    }
}

TEST(Socks4Reply, TableCutAtEveryPositionAndEveryPair)
{
    for (const ReplyCase &c : REPLY_CASES) {
        size_t size = c.bytes.size();
        std::vector<std::vector<size_t>> splits = {{}};
        for (size_t i = 0; i <= size; ++i)
            splits.push_back({i});
        for (size_t i = 1; i < size; ++i)
            for (size_t j = i; j < size; ++j)
                splits.push_back({i, j});
        for (const auto &cuts : splits) {
            Socks4Reply reply;
            socks4ReplyInit(&reply);
            int consumed = 0;
            feed(&reply, c.bytes, cuts, &consumed);
            std::string where = std::string(c.name) + " cut at" + (cuts.empty() ? " none" : "");
            for (size_t cut : cuts)
                where += " " + std::to_string(cut);
            EXPECT_EQ(reply.status, c.status) << where;
            EXPECT_EQ(consumed, c.consumed) << where;
            if (c.status != SOCKS4_REPLY_MALFORMED) {
                EXPECT_EQ(reply.code, c.code) << where;
            }
        }
    }
}

TEST(Socks4Reply, OneByteAtATimeAndNothingAfterTheEnd)
{
    // The one-byte-then-seven split and finer: every single byte on its own.
    const Bytes granted = {0, 0x5a, 0x04, 0x38, 10, 0, 0, 1};
    Socks4Reply reply;
    socks4ReplyInit(&reply);
    for (uint8_t b : granted) {
        EXPECT_EQ(reply.status, SOCKS4_REPLY_PENDING);
        EXPECT_EQ(socks4ReplyFeed(&reply, &b, 1), 1);
    }
    EXPECT_EQ(reply.status, SOCKS4_REPLY_GRANTED);
    const uint8_t more[2] = {'o', 'k'};
    EXPECT_EQ(socks4ReplyFeed(&reply, more, 2), 0);
    EXPECT_EQ(socks4ReplyFeed(&reply, more, 0), 0);
}

} // namespace
