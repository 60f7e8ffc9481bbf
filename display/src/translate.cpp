// Display translation: the character a cell shows, from the byte the host
// sent, the character sets, the receive map and the line-drawing layout.
#include "video_internal.h"

namespace video {

namespace {

const BYTE kOemBoxFirst = 176, kOemBoxLast = 218;
const BYTE kPoundAnsi = 163, kPoundPc = 156;

// TVI/Wyse graphics mode: "0" .. "?" as PC box and shade characters.
const BYTE kTviGraphics[16] = {194, 192, 218, 191, 195, 217, 179, 178, 197, 180, 196, 177, 205, 193, 186, 176};

// The ANSI type's own conversion of PC box codes that arrive with the top
// bit removed: these letters stand for the DEC letters below.
BYTE ansi_pc_to_dec(BYTE c)
{
    static const char kIn[] = "HQMI3Y@?ZD04ECBA<O7T6G;:";
    static const char kOut[] = "mwqlxjmklqauntwvjvkmutkx";
    static_assert(sizeof kIn == sizeof kOut);
    for (size_t i = 0; i + 1 < sizeof kIn; ++i)
        if (BYTE(kIn[i]) == c)
            return BYTE(kOut[i]);
    return c;
}

// The translation of a line-drawing cell: a type of TRANSLATEGRAPHIC, or
// the ANSI type's built-in conversion.
const int kAnsiBuiltIn = -1;

int translation_type(const EmulatorState &st, DWORD a)
{
    if (st.emulation_type == EMU_ANSI) {
        if (!(a & ATTR_ALTERNATE))
            return LINEDRAW_DEC_FONT;
        return st.ansi_linedraw_type == 0 ? kAnsiBuiltIn : st.ansi_linedraw_type;
    }
    if (!(a & ATTR_ALTERNATE) || st.linedraw_type != LINEDRAW_DEC_FONT)
        return st.linedraw_type;
    return LINEDRAW_PC_TO_DEC;
}

// Line-drawing fonts have glyphs only at the DEC letters' places.
bool in_dec_range(BYTE c) { return c >= 0x5B && c <= 0x7E; }

} // namespace

BYTE display_char(const EmulatorState &st, BYTE ch, DWORD *attr, bool *dropBit)
{
    DWORD a = *attr;
    *dropBit = false;
    BYTE out = ch;
    // The character whose place in a line-drawing font decides whether the
    // cell can keep the line-drawing bit: the DEC letter, before a
    // translation to PC codes, after one from PC codes.
    BYTE decForm = ch;
    if (st.oem_linedraw && ch >= kOemBoxFirst && ch <= kOemBoxLast) {
        a |= ATTR_LINEDRAW;
        out = decForm = OEMTODEC(ch);
    } else if (st.g0_uk || st.g1_uk) {
        if (ch == '#')
            out = st.pound_ansi == 1 ? kPoundAnsi : kPoundPc;
    } else {
        BYTE c = ch;
        if (st.mapping_on && st.mapping_loaded && !(a & ATTR_LINEDRAW))
            c = st.receive_map[c];
        out = decForm = c;
        if (!(a & ATTR_LINEDRAW)) {
            if (is_tvi(st.emulation_type) && (a & ATTR_ALTERNATE) && c >= '0' && c <= '?')
                out = kTviGraphics[c - '0'];
        } else {
            int type = translation_type(st, a);
            if (type == kAnsiBuiltIn)
                out = ansi_pc_to_dec(c);
            else if (type != LINEDRAW_DEC_FONT)
                out = BYTE(TRANSLATEGRAPHIC(a, c, WORD(type)));
            if (type == kAnsiBuiltIn || type == LINEDRAW_PC_TO_DEC)
                decForm = out;
        }
    }
    if ((a & ATTR_LINEDRAW) && st.linedraw_type != LINEDRAW_PC_NORMAL && st.linedraw_type != LINEDRAW_LAYOUT &&
        !in_dec_range(decForm)) {
        a &= ~ATTR_LINEDRAW;
        *dropBit = true;
    }
    *attr = a;
    return out;
}

} // namespace video
