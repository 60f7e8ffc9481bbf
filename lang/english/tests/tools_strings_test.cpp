// Texts that other programs parse: Ferrix's FTP replies go to clients as
// they stand, and its log takes the month names from one string.
#include "english_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

std::string text(int id)
{
    char buf[512] = "";
    LoadString(english::library(), id, buf, sizeof buf);
    return buf;
}

const int kReplyBase = 3900;

// Pieces sent around a directory name: the quote opens or closes the name.
bool is_fragment(int n)
{
    return n == 14 || n == 15 || n == 35;
}

// RFC 959, 4.2: three digits, then a space (last line) or a hyphen (more
// lines follow), and every line ends in CR LF.
TEST(FtpReplies, EachIsAWholeReplyLine)
{
    ASSERT_TRUE(english::library());
    for (int n = 0; n <= 40; ++n) {
        if (n == 27 || is_fragment(n))
            continue;
        std::string s = text(kReplyBase + n);
        SCOPED_TRACE("reply " + std::to_string(n) + ": " + s);
        ASSERT_GE(s.size(), 6u);
        EXPECT_TRUE(isdigit((unsigned char)s[0]) && isdigit((unsigned char)s[1]) && isdigit((unsigned char)s[2]));
        EXPECT_TRUE(s[3] == ' ' || (s[3] == '-' && n >= 28 && n < 32));
        EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
        EXPECT_EQ(s.find("\r\n"), s.size() - 2);
    }
}

TEST(FtpReplies, DirectoryNameIsQuoted)
{
    ASSERT_TRUE(english::library());
    EXPECT_EQ(text(kReplyBase + 14), "257 \"");
    for (int n : {15, 35}) {
        std::string s = text(kReplyBase + n);
        EXPECT_EQ(s.front(), '"') << n;
        EXPECT_EQ(s.substr(s.size() - 2), "\r\n") << n;
    }
}

// Reply 4 is a format: the type word, then the file name.
TEST(FtpReplies, TransferStartTakesTwoTexts)
{
    ASSERT_TRUE(english::library());
    std::string s = text(kReplyBase + 4);
    size_t first = s.find("%s");
    ASSERT_NE(first, std::string::npos);
    size_t second = s.find("%s", first + 2);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(s.find('%', second + 2), std::string::npos);
    EXPECT_EQ(s.find('%', first + 2), second);
}

TEST(FerrixLog, MonthNamesAreThreeLettersEach)
{
    ASSERT_TRUE(english::library());
    std::string s = text(3822);
    ASSERT_EQ(s.size(), 36u);
    EXPECT_EQ(s.substr(0, 3), "Jan");
    EXPECT_EQ(s.substr(33, 3), "Dec");
}

} // namespace
