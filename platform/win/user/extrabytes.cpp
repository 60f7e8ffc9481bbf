#include "userstate.h"

#include <cstring>

// Words and longs are read and written little-endian at any byte offset, as on
// the machines Windows 3.1 ran on.

void ExtraBytes::forget_overlapping(int offset, int size)
{
    for (auto it = high.begin(); it != high.end();) {
        bool overlaps = it->first < offset + size && offset < it->first + 4;
        it = overlaps ? high.erase(it) : std::next(it);
    }
}

bool ExtraBytes::get_word(int offset, WORD *out) const
{
    if (offset < 0 || size_t(offset) + 2 > bytes.size())
        return false;
    *out = WORD(bytes[offset] | (bytes[offset + 1] << 8));
    return true;
}

bool ExtraBytes::set_word(int offset, WORD value, WORD *old)
{
    if (!get_word(offset, old))
        return false;
    forget_overlapping(offset, 2);
    bytes[offset] = BYTE(value);
    bytes[offset + 1] = BYTE(value >> 8);
    return true;
}

bool ExtraBytes::get_long(int offset, LONG_PTR *out) const
{
    if (offset < 0 || size_t(offset) + 4 > bytes.size())
        return false;
    uint32_t low = uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
                   uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
    auto it = high.find(offset);
    if (it != high.end())
        *out = LONG_PTR((uint64_t(it->second) << 32) | low);
    else
        *out = LONG_PTR(int32_t(low)); // a 32-bit long, sign-extended
    return true;
}

bool ExtraBytes::set_long(int offset, LONG_PTR value, LONG_PTR *old)
{
    if (!get_long(offset, old))
        return false;
    forget_overlapping(offset, 4);
    uint64_t v = uint64_t(value);
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = BYTE(v >> (8 * i));
    uint32_t upper = uint32_t(v >> 32);
    // Only keep upper bits that sign extension would not give back.
    if (LONG_PTR(int32_t(uint32_t(v))) != value)
        high[offset] = upper;
    return true;
}
