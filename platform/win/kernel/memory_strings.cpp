// The string calls of KERNEL (lstrcpy and friends).
#include "windows.h"

#include <cstring>

namespace {

// Windows-1252 upper case: ASCII, the Latin-1 letters and the four letters of
// the 0x80-0x9F block that have a case pair.
unsigned char fold(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return (unsigned char)(c - 'a' + 'A');
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return (unsigned char)(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A; // s caron
    case 0x9C: return 0x8C; // oe
    case 0x9E: return 0x8E; // z caron
    case 0xFF: return 0x9F; // y diaeresis
    default: return c;
    }
}

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int compare_folded(const unsigned char *a, const unsigned char *b)
{
    for (;; a++, b++) {
        unsigned char fa = fold(*a), fb = fold(*b);
        if (fa != fb)
            return sign(int(fa) - int(fb));
        if (*a == 0)
            return 0;
    }
}

} // namespace

LPSTR lstrcpy(LPSTR lpszString1, LPCSTR lpszString2)
{
    if (!lpszString1 || !lpszString2)
        return nullptr;
    return static_cast<LPSTR>(memmove(lpszString1, lpszString2, strlen(lpszString2) + 1));
}

LPSTR lstrcpyn(LPSTR lpszString1, LPCSTR lpszString2, int cchCopy)
{
    if (!lpszString1 || !lpszString2 || cchCopy <= 0)
        return nullptr;
    size_t n = strnlen(lpszString2, size_t(cchCopy - 1));
    memmove(lpszString1, lpszString2, n);
    lpszString1[n] = '\0';
    return lpszString1;
}

LPSTR lstrcat(LPSTR lpszString1, LPCSTR lpszString2)
{
    if (!lpszString1 || !lpszString2)
        return nullptr;
    size_t n = strlen(lpszString1);
    memmove(lpszString1 + n, lpszString2, strlen(lpszString2) + 1);
    return lpszString1;
}

int lstrlen(LPCSTR lpszString) { return lpszString ? int(strlen(lpszString)) : 0; }

int lstrcmpi(LPCSTR lpszString1, LPCSTR lpszString2)
{
    const unsigned char *a = (const unsigned char *)(lpszString1 ? lpszString1 : "");
    const unsigned char *b = (const unsigned char *)(lpszString2 ? lpszString2 : "");
    return compare_folded(a, b);
}

int lstrcmp(LPCSTR lpszString1, LPCSTR lpszString2)
{
    const unsigned char *a = (const unsigned char *)(lpszString1 ? lpszString1 : "");
    const unsigned char *b = (const unsigned char *)(lpszString2 ? lpszString2 : "");
    int r = compare_folded(a, b);
    if (r != 0)
        return r;
    // Same letters: the first difference in case decides, lower case first.
    for (; *a; a++, b++)
        if (*a != *b)
            return fold(*a) == *a ? 1 : -1;
    return 0;
}
