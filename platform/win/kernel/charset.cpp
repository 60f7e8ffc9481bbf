// Character sets of fonts and the keyboard driver's ANSI/OEM conversions.
//
// The tables come from the Unicode.org mappings of code pages 1252 and 437
// (charset_tables.py). Where a character has no exact match in the other set:
// OEM -> ANSI follows Microsoft's published best fit for 1252 (box drawing to
// '+', '-' and the broken bar, Greek letters to Latin ones); ANSI -> OEM uses
// the base letter of an accented letter, an ASCII look-alike for punctuation,
// the 437 glyphs for bullet, section, pilcrow and currency sign, and '?'
// (Windows' default character) where nothing fits.
#include "windows.h"

#include "charset_tables.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

const uint16_t *table_for(BYTE charset)
{
    switch (charset) {
    case OEM_CHARSET:
        return charset::kOemToUnicode;
    case SYMBOL_CHARSET:
        return charset::kSymbolToUnicode;
    default:
        return charset::kAnsiToUnicode;
    }
}

// Code point -> byte, sorted by code point, one record per character set.
struct ReverseTable {
    std::array<std::pair<uint16_t, uint8_t>, 256> entries;
    size_t count = 0;
};

ReverseTable build_reverse(const uint16_t *forward)
{
    // Printable bytes first so that, say, U+0020 is the space and not the
    // blank that OEM 0x00 shows; the first byte of a code point wins.
    ReverseTable r;
    auto add = [&](int b) {
        uint16_t cp = forward[b];
        for (size_t i = 0; i < r.count; ++i)
            if (r.entries[i].first == cp)
                return;
        r.entries[r.count++] = {cp, static_cast<uint8_t>(b)};
    };
    for (int b = 0x20; b < 256; ++b)
        add(b);
    for (int b = 0; b < 0x20; ++b)
        add(b);
    std::sort(r.entries.begin(), r.entries.begin() + r.count);
    return r;
}

const ReverseTable &reverse_for(BYTE charset)
{
    static const ReverseTable ansi = build_reverse(charset::kAnsiToUnicode);
    static const ReverseTable oem = build_reverse(charset::kOemToUnicode);
    static const ReverseTable symbol = build_reverse(charset::kSymbolToUnicode);
    switch (charset) {
    case OEM_CHARSET:
        return oem;
    case SYMBOL_CHARSET:
        return symbol;
    default:
        return ansi;
    }
}

void convert(const uint8_t *table, LPCSTR src, LPSTR dst, size_t len)
{
    // Byte by byte, reading each before writing it, so src == dst is fine.
    for (size_t i = 0; i < len; ++i)
        dst[i] = static_cast<char>(table[static_cast<uint8_t>(src[i])]);
}

size_t terminated_length(LPCSTR s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n + 1;  // the zero goes across too (it maps to itself)
}

// Windows 3.1's AnsiToOem/OemToAnsi return -1.
constexpr BOOL kConvertedResult = -1;

}  // namespace

extern "C" {

unsigned LayerCharToUnicode(BYTE charset, BYTE ch) { return table_for(charset)[ch]; }

int LayerUnicodeToChar(BYTE charset, unsigned codepoint)
{
    if (codepoint > 0xFFFF)
        return -1;
    const ReverseTable &r = reverse_for(charset);
    auto end = r.entries.begin() + r.count;
    auto it = std::lower_bound(r.entries.begin(), end, std::make_pair(static_cast<uint16_t>(codepoint), uint8_t{0}));
    if (it == end || it->first != codepoint)
        return -1;
    return it->second;
}

BOOL AnsiToOem(LPCSTR src, LPSTR dst)
{
    if (!src || !dst)
        return FALSE;
    convert(charset::kAnsiToOem, src, dst, terminated_length(src));
    return kConvertedResult;
}

BOOL OemToAnsi(LPCSTR src, LPSTR dst)
{
    if (!src || !dst)
        return FALSE;
    convert(charset::kOemToAnsi, src, dst, terminated_length(src));
    return kConvertedResult;
}

void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT len)
{
    if (src && dst)
        convert(charset::kAnsiToOem, src, dst, len);
}

void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT len)
{
    if (src && dst)
        convert(charset::kOemToAnsi, src, dst, len);
}

}  // extern "C"
