/* The attribute word: one 32-bit word per screen cell, built by the emulator
 * and read by the painter. */
#ifndef PLOVAN_COMMON_ATTR_H
#define PLOVAN_COMMON_ATTR_H

#include <stdint.h>

#define ATTR_FG_MASK 0x0000000Fu      /* foreground palette index */
#define ATTR_BG_MASK 0x000000F0u      /* background palette index */
#define ATTR_COLOUR_MASK 0x000000FFu  /* the colour byte */
#define ATTR_ALTERNATE 0x00000100u    /* came through G1 holding line drawing; ANSI type: bright colour in bits 16-23 */
#define ATTR_REVERSE 0x00000200u
#define ATTR_BOLD 0x00000400u
#define ATTR_SELECTED 0x00000800u     /* highlighted by a mouse selection */
#define ATTR_UNDERLINE 0x00001000u
#define ATTR_BLINK 0x00002000u
#define ATTR_PROTECTED 0x00004000u    /* selective erase skips the cell */
#define ATTR_LINEDRAW 0x00008000u     /* drawn with the line-drawing font */
#define ATTR_SECOND_COLOUR_MASK 0x00FF0000u /* ANSI type only: swapped or bright colours */
#define ATTR_SECOND_COLOUR_SHIFT 16
#define ATTR_DOUBLE_WIDTH 0x40000000u
#define ATTR_DOUBLE_SIZE 0x80000000u  /* double width and double height */
#define ATTR_DOUBLE_BOTTOM 0x20000000u /* with ATTR_DOUBLE_SIZE: the line is the bottom half (else the top) */
#define ATTR_DOUBLE_BITS (ATTR_DOUBLE_WIDTH | ATTR_DOUBLE_SIZE | ATTR_DOUBLE_BOTTOM)

/* The bits a graphics set adds to the current attribute. */
#define ATTR_LINEDRAW_BITS (ATTR_LINEDRAW | ATTR_ALTERNATE)

static inline uint32_t attr_fg(uint32_t a) { return a & ATTR_FG_MASK; }
static inline uint32_t attr_bg(uint32_t a) { return (a & ATTR_BG_MASK) >> 4; }
/* The colour byte with its nibbles swapped (foreground <-> background). */
static inline uint32_t attr_swap_nibbles(uint32_t colour)
{
    return ((colour & 0x0Fu) << 4) | ((colour & 0xF0u) >> 4);
}

/* Palette indices in PC order; 8-15 come from the settings, 16-23 are the
 * bright forms of 0-7. */
enum {
    PAL_BLACK = 0,
    PAL_BLUE = 1,
    PAL_GREEN = 2,
    PAL_CYAN = 3,
    PAL_RED = 4,
    PAL_MAGENTA = 5,
    PAL_BROWN = 6,
    PAL_LIGHT_GREY = 7,
    PAL_SETTINGS_FIRST = 8,
    PAL_BRIGHT_FIRST = 16,
    PAL_COUNT = 24
};

#endif
