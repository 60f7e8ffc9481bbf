// The line-drawing translations: what code to draw for a DEC special
// graphics letter (or a PC box code) in each font layout.
#include "video_internal.h"

namespace {

// Letters "j" .. "z" (0x6A..0x7A) of the DEC-to-PC table; "}" separately.
const BYTE kDecToPc[] = {217, 191, 218, 192, 197, 196, 196, 196, 196, 196, 195, 180, 193, 194, 179, 243, 242};
const BYTE kDecToLayout[] = {133, 131, 130, 132, 138, 128, 128, 128, 128, 128, 134, 135, 137, 136, 129, 152, 153};
const BYTE kDecFirst = 'j', kDecLast = 'z';
const BYTE kPoundPc = 156, kPoundAnsi = 163;

// PC codes 176..218 in order: shades become the checkerboard, double lines
// the single-line letter of the same shape.
const char kOemToDec[] = "aaaxuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
const BYTE kOemFirst = 176, kOemLast = 218;

// The PC codes some hosts send for line drawing, and what they stand for.
struct PcPair {
    BYTE pc;
    BYTE pcBox; // PC normalisation
    BYTE dec;   // PC-to-DEC
};
const PcPair kPcPairs[] = {
    {'#', kPoundAnsi, '}'}, {0xEA, 217, 'j'}, {0xED, 192, 'm'}, {0xF8, 179, 'x'},
    {0xEB, 191, 'k'},       {0xEC, 218, 'l'}, {0xF1, 196, 'q'},
};

BYTE pc_normalise(BYTE c)
{
    for (const PcPair &p : kPcPairs)
        if (p.pc == c)
            return p.pcBox;
    return c;
}

BYTE pc_to_dec(BYTE c)
{
    for (const PcPair &p : kPcPairs)
        if (p.pc == c)
            return p.dec;
    return c;
}

BYTE dec_to_ascii(BYTE c)
{
    if (c >= 'j' && c <= 'm')
        return '+';
    if (c == 'n')
        return ':';
    if (c >= 'o' && c <= 's')
        return '-';
    if (c >= 't' && c <= 'x')
        return '|';
    if (c == '}')
        return kPoundAnsi;
    return c;
}

} // namespace

extern "C" {

WORD WINAPI TRANSLATEGRAPHIC(DWORD attr, WORD ch, WORD type)
{
    BYTE c = BYTE(ch);
    switch (type) {
    case LINEDRAW_PC_NORMAL:
    case LINEDRAW_PC: {
        BYTE other = (type == LINEDRAW_PC_NORMAL && (attr & ATTR_ALTERNATE)) ? pc_normalise(c) : c;
        if (c >= kDecFirst && c <= kDecLast)
            return kDecToPc[c - kDecFirst];
        if (c == '}')
            return kPoundPc;
        return other;
    }
    case LINEDRAW_PC_TO_DEC:
        return pc_to_dec(c);
    case LINEDRAW_ASCII:
        return dec_to_ascii(c);
    case LINEDRAW_LAYOUT:
        if (c >= kDecFirst && c <= kDecLast)
            return kDecToLayout[c - kDecFirst];
        return c;
    default:
        return c;
    }
}

BYTE WINAPI OEMTODEC(BYTE ch)
{
    if (ch < kOemFirst || ch > kOemLast)
        return 0;
    return BYTE(kOemToDec[ch - kOemFirst]);
}

} // extern "C"
