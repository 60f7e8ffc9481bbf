/* Internal operations of the emulator shared by the byte machine and the
 * control-sequence handlers. Rows and columns are 0-based; "end" bounds are
 * exclusive unless named last. */
#ifndef PLOVAN_EMU_H
#define PLOVAN_EMU_H

#include "qrxvideo_calls.h"
#include "qrxvt100.h"

/* parse_state values (kept as the record's numbers). */
enum {
    PS_GROUND = 0,
    PS_ESCAPE = 1,
    PS_CSI = 2,        /* also DCS parameters (dcs_state 1) */
    PS_ESC_HASH = 3,   /* ESC # */
    PS_DESIGNATE_G0 = 4,
    PS_DESIGNATE_G1 = 5,
    PS_ADDRESS_ROW = 6, /* ESC Y and the family forms: row byte */
    PS_ADDRESS_COL = 7, /* then column byte */
    PS_IBM_ATTR = 8,
    PS_LOCATOR = 9,    /* CSI ... ' or ` */
    PS_OSC_PARAMS = 11,
    PS_OSC_TEXT = 12,
    PS_CSI_QUOTE = 23, /* CSI ... " */
    PS_CSI_BANG = 24,  /* CSI ... ! */
    PS_SPACE = 25,     /* ESC/CSI space */
    PS_TEXT_FIRST = 26, /* 26-29: CSI = texts (non-ANSI types) */
    PS_TEXT_LAST = 29,
    PS_HOST_COMMAND = 33, /* CSI ] text until ESC */
    PS_DCS_TEXT = 34,
    PS_ANSI_COLOUR = 35,  /* CSI = (type 3) */
    PS_DESIGNATE_G2 = 40,
    PS_DESIGNATE_G3 = 41,
    PS_IBM_FIRST = 50,    /* 50-56: IBM sequences */
    PS_IBM_LAST = 56,
    PS_QNX_FIRST = 60,    /* 60-63 */
    PS_QNX_LAST = 63,
    PS_TVI_FIRST = 70,    /* 70-81 */
    PS_TVI_LAST = 81
};

enum {
    C0_NUL = 0x00, C0_ENQ = 0x05, C0_BEL = 0x07, C0_BS = 0x08, C0_HT = 0x09,
    C0_LF = 0x0A, C0_VT = 0x0B, C0_FF = 0x0C, C0_CR = 0x0D, C0_SO = 0x0E,
    C0_SI = 0x0F, C0_DC2 = 0x12, C0_CAN = 0x18, C0_SUB = 0x1A, C0_ESC = 0x1B,
    C0_RS = 0x1E, C0_US = 0x1F, C0_DEL = 0x7F,
    C1_IND = 0x84, C1_NEL = 0x85, C1_HTS = 0x88, C1_RI = 0x8D, C1_SS2 = 0x8E,
    C1_SS3 = 0x8F, C1_DCS = 0x90, C1_SPA = 0x96, C1_EPA = 0x97, C1_CSI = 0x9B,
    C1_ST = 0x9C, C1_OSC = 0x9D, C1_PM = 0x9E, C1_APC = 0x9F
};

#define TAB_STOP 'x'
#define TAB_NONE ' '

/* The state reached through the record. */
static inline EmulatorState *emu_state(TtyInfo *tty) { return tty->emulator_state; }
static inline BYTE *emu_chars_row(TtyInfo *tty, int row) { return tty->chars + SCREEN_INDEX(row, 0); }
static inline DWORD *emu_attrs_row(TtyInfo *tty, int row) { return tty->attrs + SCREEN_INDEX(row, 0); }

/* Type tests that several places ask. */
static inline int emu_is_tvi(const EmulatorState *st) { return st->emulation_type == EMU_TVI925 || st->emulation_type == EMU_WYSE50; }
static inline int emu_is_ibm(const EmulatorState *st) { return st->emulation_type >= EMU_IBM3101 && st->emulation_type <= EMU_IBM3163; }
static inline int emu_is_ansi(const EmulatorState *st) { return st->emulation_type == EMU_ANSI; }


/* The library's own calls are not exported: they bind inside it and can be
 * inlined, where exported ones went through the symbol table on every
 * character. The tests reach the two line operations below. */
#pragma GCC visibility push(hidden)

/* Notifications to notify_hwnd: sent (synchronous) or posted. */
LRESULT emu_notify(EmulatorState *st, int id, LPARAM value);
void emu_post(EmulatorState *st, int id, LPARAM value);
/* A reply for the host (921); the text is copied into line_chars first. */
void emu_reply(EmulatorState *st, const char *text);

/* Parameters. */
void emu_params_reset(EmulatorState *st);
/* Parameter i as a count: def when omitted, a marker or below 1. */
int emu_param_count(const EmulatorState *st, int i, int def);

/* Cursor. */
void emu_cursor_update(EmulatorState *st, TtyInfo *tty);
void emu_place_pending_caret(EmulatorState *st, TtyInfo *tty);
void emu_carriage_return(EmulatorState *st, TtyInfo *tty);
void emu_backspace(EmulatorState *st, TtyInfo *tty);
void emu_tab_forward(EmulatorState *st, TtyInfo *tty);

/* Line feed, scrolling and wrapping. */
void emu_line_feed(EmulatorState *st, TtyInfo *tty);
void emu_reverse_index(EmulatorState *st, TtyInfo *tty);
/* Scroll rows top .. bottom - 1 up one line (the top line goes to the history). */
void emu_scroll_up(EmulatorState *st, TtyInfo *tty, int top, int bottom);
#pragma GCC visibility pop
/* Insert n blank lines at row (rows move down within the region). */
void emu_scroll_down(EmulatorState *st, TtyInfo *tty, int row, int n);
void emu_delete_lines(EmulatorState *st, TtyInfo *tty, int row, int n);
#pragma GCC visibility push(hidden)
void emu_wrap(EmulatorState *st, TtyInfo *tty);
/* Attribute of the blank row a scroll brings in. */
DWORD emu_scroll_fill_attr(const EmulatorState *st);

/* Cells. */
void emu_put_char(EmulatorState *st, TtyInfo *tty, BYTE ch, DWORD attr);
/* Erase rows r1..r2 (last), columns c1..c2 (last) with attr; selective skips protected cells. */
void emu_erase(EmulatorState *st, TtyInfo *tty, int r1, int r2, int c1, int c2, DWORD attr, int selective);
/* Erase the whole region, home the cursor and repaint (FF of types 3 and 6, SUB of 20/21). */
void emu_erase_region_home(EmulatorState *st, TtyInfo *tty);

/* Puts a slid screen back at the start of the blocks (chars == chars_base). */
void emu_normalize_screen(TtyInfo *tty);

/* Painting (through QRXVIDEO). */
void emu_refresh(TtyInfo *tty, int first_row, int end_row, int first_col, int end_col);
void emu_refresh_row(EmulatorState *st, TtyInfo *tty, int row);
void emu_refresh_all(EmulatorState *st, TtyInfo *tty);
/* Fill the window below the text with the background of the blank attribute. */
void emu_fill_below_text(EmulatorState *st, TtyInfo *tty);

/* Gathered painting (paint_batch.cpp): between emu_paint_begin and the
 * outermost emu_paint_end, emu_refresh and the calls below only mark what to
 * paint; emu_paint_end paints it once. Outside, they paint at once. */
void emu_paint_begin(EmulatorState *st);
void emu_paint_end(EmulatorState *st, TtyInfo *tty);
/* Rows top .. bottom - 1 of the buffer moved up one row. */
void emu_paint_scroll_up(EmulatorState *st, TtyInfo *tty, int top, int bottom);
void emu_paint_fill_below(EmulatorState *st, TtyInfo *tty);
/* Turns a pending move of window pixels into marks: before anything else
 * may paint the window (a sent notification). */
void emu_paint_settle(EmulatorState *st);
/* Drops the record's waiting paint (its timer) when it closes. */
void emu_paint_forget(EmulatorState *st);

/* Reset (RIS and SETEMULATORDEFAULTS). */
void emu_reset(EmulatorState *st, TtyInfo *tty);
void emu_tabs_default(EmulatorState *st);

/* History. */
/* Appends a screen row to the history (the cursor row, or home_from_row
 * after a parameterless CUP). */
void emu_history_append(EmulatorState *st, TtyInfo *tty);
void emu_history_append_row(EmulatorState *st, TtyInfo *tty, int row);

/* Moves the vertical scroll bar (SetScrollPos's result). */
int emu_set_scroll_pos(TtyInfo *tty, int pos);

/* The ZMODEM start detector; every byte passes through it. */
void emu_zmodem_feed(EmulatorState *st, BYTE b);

#pragma GCC visibility pop

#endif
