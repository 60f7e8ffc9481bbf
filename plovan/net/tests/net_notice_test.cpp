// The connection-event datagram, byte by byte as a UDP listener receives it.
#include "notice.h"

#include "peers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const ConnectionNoticeInfo INFO = {-2, 0x7f000001, 1015, 0x0a010203, 513};

Bytes header(uint8_t event)
{
    return Bytes{event, 0,    0,    0,                         // event
                 0xfe,  0xff, 0xff, 0xff,                      // task -2, sign-extended
                 0x01,  0,    0,    0x7f,                      // 127.0.0.1 as a number
                 0xf7,  0x03,                                  // 1015
                 0x03,  0x02, 0x01, 0x0a,                      // 10.1.2.3
                 0x01,  0x02};                                 // 513
}

class NoticeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<SettingsBlock>();
        ASSERT_EQ(loadSockets(settings.get(), nullptr, nullptr), 1);
        ASSERT_TRUE(listener.ok());
    }
    void TearDown() override { unloadSockets(settings.get(), nullptr); }
    std::unique_ptr<SettingsBlock> settings;
    peers::UdpListener listener;
};

TEST_F(NoticeTest, ConnectedDisconnectedAndRequestAsReceived)
{
    const SocketTable *t = socketTable();
    EXPECT_EQ(sendConnectionNotice(t, listener.port(), NOTICE_CONNECTED, &INFO, nullptr), NOTICE_SHORT_SIZE);
    EXPECT_EQ(sendConnectionNotice(t, listener.port(), NOTICE_DISCONNECTED, &INFO, nullptr), NOTICE_SHORT_SIZE);
    EXPECT_EQ(sendConnectionNotice(t, listener.port(), NOTICE_HOST_REQUEST, &INFO, "300;-1;run this job"),
              NOTICE_FULL_SIZE);
    ASSERT_TRUE(listener.wait_for(3, std::chrono::seconds(3)));
    auto got = listener.datagrams();
    EXPECT_EQ(got[0], header(0));
    EXPECT_EQ(got[1], header(1));
    Bytes request = header(2);
    request.push_back(300 & 0xff); // low bytes of the numbers
    request.push_back(0xff);
    std::string rest = "run this job";
    request.insert(request.end(), rest.begin(), rest.end());
    request.resize(NOTICE_FULL_SIZE, 0);
    EXPECT_EQ(got[2], request);
}

TEST_F(NoticeTest, NothingSentForPortZeroOrABadText)
{
    const SocketTable *t = socketTable();
    EXPECT_EQ(sendConnectionNotice(t, 0, NOTICE_CONNECTED, &INFO, nullptr), NOTICE_NOT_WANTED);
    const char *bad[] = {"", "1", "1;2", "x;2;a", "1;y;a", "1,2,a"};
    for (const char *text : bad)
        EXPECT_EQ(sendConnectionNotice(t, listener.port(), NOTICE_HOST_REQUEST, &INFO, text), NOTICE_BAD_TEXT) << text;
    // The rest must fit with its zero: 255 characters do, 256 do not.
    std::string fits = "1;2;" + std::string(255, 'r');
    EXPECT_EQ(sendConnectionNotice(t, listener.port(), NOTICE_HOST_REQUEST, &INFO, fits.c_str()), NOTICE_FULL_SIZE);
    std::string tooLong = "1;2;" + std::string(256, 'r');
    EXPECT_EQ(sendConnectionNotice(t, listener.port(), NOTICE_HOST_REQUEST, &INFO, tooLong.c_str()), NOTICE_BAD_TEXT);
    ASSERT_TRUE(listener.wait_for(1, std::chrono::seconds(3)));
    auto got = listener.datagrams();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][NOTICE_FULL_SIZE - 2], 'r');
    EXPECT_EQ(got[0][NOTICE_FULL_SIZE - 1], 0);
}

} // namespace
