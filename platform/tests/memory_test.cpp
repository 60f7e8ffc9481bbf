// Global and local memory, the string calls and wsprintf.
#include "windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

template <typename T> T proc(FARPROC p) { return reinterpret_cast<T>(reinterpret_cast<void (*)(void)>(p)); }

bool all_zero(const void *p, size_t n)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; i++)
        if (b[i])
            return false;
    return true;
}

} // namespace

TEST(GlobalMemory, EveryKindOfBlockStartsZeroFilled)
{
    // Plain GMEM_FIXED and GMEM_MOVEABLE are zero-filled too, not only ZEROINIT.
    const UINT kinds[] = {GMEM_FIXED, GMEM_MOVEABLE, GHND, GPTR, GMEM_MOVEABLE | GMEM_DDESHARE,
                          GMEM_MOVEABLE | GMEM_DISCARDABLE};
    for (UINT flags : kinds) {
        SCOPED_TRACE(flags);
        // Dirty the heap first so that a reused chunk would show old bytes.
        void *dirty = malloc(65 * 180 * 4);
        memset(dirty, 0xAB, 65 * 180 * 4);
        free(dirty);
        HGLOBAL h = GlobalAlloc(flags, 65 * 180 * 4);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GlobalSize(h), 65u * 180u * 4u);
        void *p = GlobalLock(h);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(all_zero(p, 65 * 180 * 4));
        GlobalUnlock(h);
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
}

TEST(GlobalMemory, LocksAreCountedAndAddressesLeadBackToHandles)
{
    HGLOBAL h = GlobalAlloc(GHND, 16);
    char *p = static_cast<char *>(GlobalLock(h));
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalHandle(p + 1), nullptr); // only the start of a block
    EXPECT_TRUE(GlobalUnlock(h));            // still locked once
    EXPECT_FALSE(GlobalUnlock(h));           // now unlocked
    EXPECT_FALSE(GlobalUnlock(h));           // was not locked
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
    GlobalFree(h);

    // A fixed block's handle is its address.
    HGLOBAL f = GlobalAlloc(GPTR, 8);
    EXPECT_EQ(GlobalLock(f), (void *)f);
    EXPECT_EQ(GlobalHandle(f), f);
    GlobalUnlock(f);
    GlobalFree(f);
}

TEST(GlobalMemory, ReAllocKeepsContentAndZeroFillsWhatItAdds)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    char *p = static_cast<char *>(GlobalLock(h));
    memcpy(p, "ABCDEFGH", 8);
    GlobalUnlock(h);

    // Shrink, then grow again: the bytes cut off must not come back.
    ASSERT_EQ(GlobalReAlloc(h, 4, 0), h);
    ASSERT_EQ(GlobalReAlloc(h, 100000, GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 100000u);
    p = static_cast<char *>(GlobalLock(h));
    EXPECT_EQ(std::string(p, 4), "ABCD");
    EXPECT_TRUE(all_zero(p + 4, 100000 - 4));

    // Locked: it cannot move unless the caller allows it.
    EXPECT_EQ(GlobalReAlloc(h, 4000000, 0), nullptr);
    EXPECT_EQ(GlobalSize(h), 100000u);
    EXPECT_EQ(std::string(static_cast<char *>(GlobalLock(h)), 4), "ABCD");
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 4000000, GMEM_MOVEABLE), h);
    p = static_cast<char *>(GlobalLock(h));
    EXPECT_EQ(std::string(p, 4), "ABCD");
    EXPECT_TRUE(all_zero(p + 4, 4000000 - 4));
    GlobalUnlock(h);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST(GlobalMemory, FixedBlockGrowsToANewHandleOnlyWhenAllowed)
{
    HGLOBAL f = GlobalAlloc(GMEM_FIXED, 8);
    memcpy(f, "fixed!!", 8);
    EXPECT_EQ(GlobalReAlloc(f, 1 << 20, 0), nullptr);
    EXPECT_STREQ(static_cast<char *>(f), "fixed!!");
    HGLOBAL g = GlobalReAlloc(f, 1 << 20, GMEM_MOVEABLE);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(static_cast<char *>(g), "fixed!!");
    EXPECT_EQ(GlobalSize(g), 1u << 20);
    if (g != f) {
        EXPECT_EQ(GlobalSize(f), 0u); // the old address is no block any more
    }
    GlobalFree(g);
}

TEST(GlobalMemory, DiscardAndModify)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 32);
    EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDABLE, 0u);
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_DISCARDABLE), h);
    EXPECT_NE(GlobalFlags(h) & GMEM_DISCARDABLE, 0u);

    GlobalLock(h);
    EXPECT_EQ(GlobalDiscard(h), nullptr); // locked blocks stay
    GlobalUnlock(h);
    EXPECT_EQ(GlobalDiscard(h), h);
    EXPECT_NE(GlobalFlags(h) & GMEM_DISCARDED, 0u);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);

    // Brought back by a reallocation, zero-filled.
    EXPECT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE), h);
    void *p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(all_zero(p, 64));
    GlobalUnlock(h);
    GlobalFree(h);

    // A 0-byte moveable block is born discarded.
    HGLOBAL z = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(z, nullptr);
    EXPECT_NE(GlobalFlags(z) & GMEM_DISCARDED, 0u);
    GlobalFree(z);
}

TEST(GlobalMemory, FreedAndMadeUpHandlesFailWithoutTouchingMemory)
{
    HGLOBAL freed = GlobalAlloc(GHND, 8);
    ASSERT_EQ(GlobalFree(freed), nullptr);
    char onStack[16] = {};
    HGLOBAL fixedFreed = GlobalAlloc(GPTR, 8);
    GlobalFree(fixedFreed);
    const HGLOBAL bad[] = {freed, (HGLOBAL)0x1234, (HGLOBAL)onStack, (HGLOBAL)(uintptr_t)-16};
    for (HGLOBAL h : bad) {
        SCOPED_TRACE((uintptr_t)h);
        EXPECT_EQ(GlobalLock(h), nullptr);
        EXPECT_FALSE(GlobalUnlock(h));
        EXPECT_EQ(GlobalSize(h), 0u);
        EXPECT_EQ(GlobalFlags(h), (UINT)GMEM_INVALID_HANDLE);
        EXPECT_EQ(GlobalReAlloc(h, 100, GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(GlobalFree(h), h); // the handle comes back: not freed
    }
    // A moveable handle is never handed out again.
    HGLOBAL next = GlobalAlloc(GHND, 8);
    EXPECT_NE(next, freed);
    GlobalFree(next);
}

TEST(LocalMemory, BlocksAreZeroFilledAndApartFromGlobalOnes)
{
    HLOCAL mine = LocalAlloc(LHND, 10);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(LocalSize(mine), 10u);
    char *p = static_cast<char *>(LocalLock(mine));
    EXPECT_TRUE(all_zero(p, 10));
    EXPECT_EQ(LocalFlags(mine) & LMEM_LOCKCOUNT, 1u);
    EXPECT_EQ(LocalHandle(p), mine);
    LocalUnlock(mine);
    EXPECT_EQ(LocalReAlloc(mine, 1000, LMEM_MOVEABLE | LMEM_ZEROINIT), mine);
    EXPECT_TRUE(all_zero(LocalLock(mine), 1000));
    LocalUnlock(mine);
    // A global handle is no local one, and the other way round.
    HGLOBAL g = GlobalAlloc(GHND, 4);
    EXPECT_EQ(LocalLock(g), nullptr);
    EXPECT_EQ(GlobalLock(mine), nullptr);
    EXPECT_EQ(LocalFree(g), g);
    GlobalFree(g);
    EXPECT_EQ(LocalFree(mine), nullptr);
    EXPECT_EQ(LocalFlags(mine), (UINT)LMEM_INVALID_HANDLE);
}

TEST(LocalMemory, ALibrarysHeapGoesWhenTheLibraryIsUnloaded)
{
    HINSTANCE lib = LoadLibrary("testmod.dll");
    ASSERT_GE((uintptr_t)lib, (uintptr_t)HINSTANCE_ERROR);
    using Alloc = HLOCAL (*)(UINT);
    auto alloc = proc<Alloc>(GetProcAddress(lib, "TESTMOD_ALLOC"));
    ASSERT_NE(alloc, nullptr);
    HLOCAL theirs = alloc(20);
    HLOCAL mine = LocalAlloc(LPTR, 20);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(LocalLock(theirs), nullptr); // usable from here too
    LocalUnlock(theirs);
    FreeLibrary(lib);
    EXPECT_EQ(LocalLock(theirs), nullptr);
    EXPECT_EQ(LocalSize(theirs), 0u);
    EXPECT_EQ(LocalSize(mine), 20u); // the program's heap stays
    LocalFree(mine);
}

TEST(Strings, CopyConcatenateCompare)
{
    char buf[32] = "abc";
    EXPECT_EQ(lstrcat(buf, "def"), buf);
    EXPECT_STREQ(buf, "abcdef");
    EXPECT_EQ(lstrlen(buf), 6);
    EXPECT_EQ(lstrcpy(buf, "x"), buf);
    EXPECT_STREQ(buf, "x");
    EXPECT_STREQ(lstrcpyn(buf, "truncate me", 6), "trunc");
    // NULL arguments are failures, not crashes.
    EXPECT_EQ(lstrcpy(nullptr, "x"), nullptr);
    EXPECT_EQ(lstrcat(buf, nullptr), nullptr);
    EXPECT_EQ(lstrlen(nullptr), 0);

    struct Case {
        const char *a, *b;
        int cmp, cmpi;
    };
    const Case cases[] = {
        {"abc", "abc", 0, 0},       {"abc", "ABC", -1, 0},  {"a", "A", -1, 0},
        {"A", "b", -1, -1},         {"Zebra", "apple", 1, 1}, {"ab", "abc", -1, -1},
        {"\xC9t\xE9", "\xE9T\xC9", 1, 0}, // Windows-1252 letters fold as Latin-1
        {"", "", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(lstrcmp(c.a, c.b) < 0 ? -1 : lstrcmp(c.a, c.b) > 0 ? 1 : 0, c.cmp);
        EXPECT_EQ(lstrcmpi(c.a, c.b) < 0 ? -1 : lstrcmpi(c.a, c.b) > 0 ? 1 : 0, c.cmpi);
    }
}

TEST(Wsprintf, FormatsOfTheWindowsSubset)
{
    struct Case {
        const char *expected;
        std::function<int(char *)> run;
    };
    LONG big = 123456L;
    DWORD u = 4294967295u;
    const Case cases[] = {
        {"-5|   42|42   |-0042", [](char *b) { return wsprintf(b, "%d|%5d|%-5d|%05d", -5, 42, 42, -42); }},
        {"4294967295 ff FF 0xff 0X1F", [&](char *b) { return wsprintf(b, "%u %x %X %#x %#X", u, 255, 255, 255, 31); }},
        {"05 0007 07", [](char *b) { return wsprintf(b, "%.2x %.4x %.2d", 5, 7, 7); }},
        {"  123456 123456 4294967295 -1", [&](char *b) { return wsprintf(b, "%8ld %li %lu %hd", big, big, u, 65535); }},
        {" 9: 5", [](char *b) { return wsprintf(b, "%2d:%2d", 9, 5); }},
        {"Jan 07", [](char *b) { return wsprintf(b, "%s %.2d", "Jan", 7); }},
        {"[ab    ][  ab][abc]", [](char *b) { return wsprintf(b, "[%-6s][%4s][%.3s]", "ab", "ab", "abcdef"); }},
        {"(null) x %", [](char *b) { return wsprintf(b, "%s %c %%", (const char *)nullptr, 'x'); }},
        {"10,20,30", [](char *b) { return wsprintf(b, "%d,%d,%d", 10, 20, 30); }},
        {"65535 @ f kbs", [](char *b) { return wsprintf(b, "%ld @ %2.1f kbs", 65535L); }}, // no floats
        {"0000000000000010", [](char *b) { return wsprintf(b, "%p", (void *)0x10); }},
    };
    for (const Case &c : cases) {
        char buf[WSPRINTF_MAX];
        int n = c.run(buf);
        EXPECT_STREQ(buf, c.expected);
        EXPECT_EQ(n, (int)strlen(c.expected));
    }
}

TEST(Wsprintf, NeverWritesMoreThanWindowsDoes)
{
    std::string longText(3000, 'x');
    std::vector<char> buf(4096, 'Z');
    int n = wsprintf(buf.data(), "%s%s", longText.c_str(), "tail");
    EXPECT_EQ(n, WSPRINTF_MAX - 1);
    EXPECT_EQ(buf[WSPRINTF_MAX - 1], '\0');
    EXPECT_EQ(buf[WSPRINTF_MAX], 'Z');
    // Padding is cut at the same place.
    std::fill(buf.begin(), buf.end(), 'Z');
    n = wsprintf(buf.data(), "%2000d", 1);
    EXPECT_EQ(n, WSPRINTF_MAX - 1);
    EXPECT_EQ(buf[WSPRINTF_MAX], 'Z');
}
