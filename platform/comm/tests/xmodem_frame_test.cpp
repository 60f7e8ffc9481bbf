#include "../xmodem_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace xmodem;

TEST(XmodemFrame, ChecksMatchPublishedValues) {
  const uint8_t text[] = "123456789";
  EXPECT_EQ(crc16(text, 9), 0x31C3);  // CRC-16/XMODEM check value
  EXPECT_EQ(checksum8(text, 9), static_cast<uint8_t>(0x1DD));
  // A CRC over the data and its own check bytes is zero: what receivers rely on.
  uint8_t with_crc[11];
  std::memcpy(with_crc, text, 9);
  with_crc[9] = 0x31;
  with_crc[10] = 0xC3;
  EXPECT_EQ(crc16(with_crc, 11), 0);
}

TEST(XmodemFrame, BlocksRoundTripAndRejectDamage) {
  struct Case { bool crc, long_block; size_t len; size_t frame; };
  const Case cases[] = {
      {false, false, 128, 132}, {true, false, 100, 133}, {true, true, 1024, 1029}, {true, true, 1, 1029},
  };
  std::vector<uint8_t> data(1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    uint8_t f[MAX_FRAME];
    size_t n = build_block(f, 0xFF, data.data(), c.len, c.crc, c.long_block);
    ASSERT_EQ(n, c.frame);
    EXPECT_EQ(frame_length(f[0], c.crc), n);
    EXPECT_EQ(f[1], 0xFF);
    EXPECT_EQ(f[2], 0x00);
    EXPECT_TRUE(frame_valid(f, n, c.crc));
    EXPECT_EQ(0, std::memcmp(f + 3, data.data(), c.len));
    if (c.len < (c.long_block ? LONG_BLOCK : SHORT_BLOCK)) {
      EXPECT_EQ(f[3 + c.len], CPMEOF);
    }
    for (size_t at : {size_t{1}, size_t{2}, size_t{3}, n - 1}) {
      f[at] ^= 0x10;
      EXPECT_FALSE(frame_valid(f, n, c.crc)) << "byte " << at;
      f[at] ^= 0x10;
    }
    EXPECT_FALSE(frame_valid(f, n - 1, c.crc));
  }
  EXPECT_EQ(frame_length(EOT, true), 0u);
}

TEST(XmodemFrame, HeaderBlockCarriesNameSizeAndDate) {
  uint8_t b[LONG_BLOCK];
  Header h;
  h.name = "my file.txt";
  h.has_size = h.has_mtime = true;
  h.size = 12345;
  h.mtime = 01234567;
  ASSERT_EQ(build_header(b, h), SHORT_BLOCK);
  EXPECT_STREQ(reinterpret_cast<char*>(b + 12), "12345 1234567");
  Header back;
  ASSERT_TRUE(parse_header(b, SHORT_BLOCK, &back));
  EXPECT_EQ(back.name, "my file.txt");
  EXPECT_TRUE(back.has_size && back.has_mtime);
  EXPECT_EQ(back.size, 12345u);
  EXPECT_EQ(back.mtime, 01234567u);

  h.name = std::string(200, 'n');
  EXPECT_EQ(build_header(b, h), LONG_BLOCK);
  h.name = std::string(1100, 'n');
  EXPECT_EQ(build_header(b, h), 0u);
}

TEST(XmodemFrame, HeaderParsingToleratesSendersAndRefusesGarbage) {
  struct Case { const char* text; size_t len; bool ok; const char* name; bool has_size; uint64_t size; };
  const Case cases[] = {
      {"a\0" "10 14 100644 0 1 10", 20, true, "a", true, 10},  // lrzsz adds mode, serial, counts
      {"a\0", 2, true, "a", false, 0},                          // no size: unknown length
      {"a\0x", 3, true, "a", false, 0},
      {"\0", 1, true, "", false, 0},                            // end of batch
      {"abc", 3, false, "", false, 0},                          // no NUL inside the block
      {"a\0" "99999999999999999999999", 25, true, "a", false, 0},  // overflow is no size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Header h;
    EXPECT_EQ(parse_header(reinterpret_cast<const uint8_t*>(c.text), c.len, &h), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(h.name, c.name);
    EXPECT_EQ(h.has_size, c.has_size);
    EXPECT_EQ(h.size, c.size);
  }
}
