#include "windows.h"

#include <gtest/gtest.h>

TEST(Smoke, VersionIsWindows31)
{
    DWORD v = GetVersion();
    EXPECT_EQ(LOBYTE(LOWORD(v)), 3);
    EXPECT_EQ(HIBYTE(LOWORD(v)), 10);
}

TEST(Smoke, PackingKeepsWindows31Words)
{
    LPARAM lp = MAKELPARAM(5, 0xFFFF);
    EXPECT_EQ(LOWORD(lp), 5);
    EXPECT_EQ(HIWORD(lp), 0xFFFF);
    EXPECT_LT(lp, 0); // sign-extended as a 32-bit LONG would be
}
