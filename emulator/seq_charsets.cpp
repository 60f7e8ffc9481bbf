// Character-set designation (ESC ( ) * +) and line attributes (ESC #).
#include "seq_internal.h"

// The bits of a graphics set: 0x8000, and 0x100 when G1 holds the
// line-drawing set outside the ANSI type (there 0x100 means a bright colour).
void seq_linedraw(EmulatorState *st, int on)
{
    if (!on) {
        st->current_attr &= ~ATTR_LINEDRAW_BITS;
        st->default_colour_attr &= ~ATTR_LINEDRAW_BITS;
        return;
    }
    DWORD bits = ATTR_LINEDRAW;
    if (st->g1_set == 1 && !emu_is_ansi(st))
        bits |= ATTR_ALTERNATE;
    st->current_attr |= bits;
    st->default_colour_attr |= bits;
}

static int designated_g(int state)
{
    switch (state) {
    case PS_DESIGNATE_G0:
        return 0;
    case PS_DESIGNATE_G1:
        return 1;
    case PS_DESIGNATE_G2:
        return 2;
    default:
        return 3;
    }
}

int seq_designate_state(EmulatorState *st, TtyInfo *tty, BYTE b)
{
    if (b == C0_BS) {
        emu_backspace(st, tty);
        return 1;
    }
    int g = designated_g(st->parse_state);
    SHORT *set[4] = {&st->g0_set, &st->g1_set, &st->g2_set, &st->g3_set};
    SHORT *uk[4] = {&st->g0_uk, &st->g1_uk, &st->g2_uk, &st->g3_uk};
    st->parse_state = PS_GROUND;
    switch (b) {
    case '0':
    case '2':
        *set[g] = 1;
        if (g == 0 && !st->shift_out)
            seq_linedraw(st, 1);
        break;
    case '1':
    case 'B':
    case 'A':
        *set[g] = 0;
        *uk[g] = b == 'A';
        if (!st->shift_out)
            seq_linedraw(st, 0);
        break;
    case '<':
        // The supplemental set in G0 adds 0x80 to every character; G1 does
        // not take it, G2 and G3 fall back to ASCII.
        if (g == 0)
            *set[g] = 2;
        else if (g >= 2)
            *set[g] = 0;
        break;
    default:
        break;
    }
    return 1;
}

int seq_hash_state(EmulatorState *st, TtyInfo *tty, BYTE b)
{
    if (b == C0_BS) {
        emu_backspace(st, tty);
        return 1;
    }
    st->parse_state = PS_GROUND;
    switch (b) {
    case '3':
        st->double_height_top = 3;
        break;
    case '4':
    case '5':
    case '6':
        st->double_height_top = 0;
        break;
    case '8':
        seq_decaln(st, tty);
        break;
    default:
        break;
    }
    return 1;
}
