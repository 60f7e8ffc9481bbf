/* What the control-sequence handlers share among themselves: the sub-states
 * of the families, the rendition and character-set operations, and the
 * replies. */
#ifndef PLOVAN_SEQ_INTERNAL_H
#define PLOVAN_SEQ_INTERNAL_H

#include "seq.h"

/* parse_state values of the families beyond those of emu.h. */
enum {
    PS_IBM_ATTR4 = 50,     /* ESC 4 x: 3161/3163 attribute or first byte of the two-byte form */
    PS_IBM_ATTR4_SECOND = 51,
    PS_IBM_LINEDRAW = 53,  /* ESC < x */
    PS_IBM_SKIP_ONE = 54,  /* ESC ( x */
    PS_IBM_SKIP_TO_DEL = 56,

    PS_QNX_SKIP_THEN_BG = 60, /* ESC ! x b */
    PS_QNX_BG = 61,
    PS_QNX_COLOUR_FG = 62,    /* ESC @ f b */
    PS_QNX_COLOUR_BG = 63,

    PS_TVI_SKIP_ONE = 70,
    PS_TVI_SKIP_TWO = 71,     /* ESC 0 of type 20 */
    PS_TVI_SHAPE = 72,        /* cursor shape byte */
    PS_TVI_LABEL_KIND = 73,   /* ESC A: kind, then shape or skip */
    PS_TVI_LABEL_SHAPE = 74,
    PS_TVI_LABEL2_TEXT = 75,  /* ESC F text CR */
    PS_TVI_LABEL_TEXT = 76,   /* ESC f text CR */
    PS_TVI_ATTR = 77,         /* ESC G x */
    PS_TVI_GRAPHIC = 78,      /* ESC H x */
    PS_TVI_PRINTER_D = 79,    /* ESC d x (type 21) */
    PS_TVI_ADDRESS_RC = 80,   /* ESC a rows R cols C (type 21) */
    PS_TVI_SKIP_TO_DEL = 81,

    /* The printer controller took the stream over after a sequence; the
     * machine hands the rest of the buffer to the printer path. */
    PS_PRINTER = 90,
    PS_SKIP_ONE = 91 /* ESC ! x: x is dropped */
};

/* The end of a sequence: ground, or the printer path while it is on. */
void seq_ground(EmulatorState *st);

/* Cursor and its moves (seq_csi_cursor.cpp). */
void seq_move(EmulatorState *st, TtyInfo *tty, int row, int col);
void seq_home(EmulatorState *st, TtyInfo *tty);
void seq_tab_set(EmulatorState *st, int col, BYTE mark);
void seq_tab_back(EmulatorState *st, TtyInfo *tty);
void seq_save_cursor(EmulatorState *st);
void seq_restore_cursor(EmulatorState *st, TtyInfo *tty);
/* The two-byte address of ESC Y and the family forms (PS_ADDRESS_ROW/COL). */
int seq_address_state(EmulatorState *st, TtyInfo *tty, BYTE b);
/* Finals of the cursor family; 1 when handled. */
int seq_csi_cursor_final(EmulatorState *st, TtyInfo *tty, BYTE final);

/* Erase, insert and delete (seq_csi_erase.cpp). */
void seq_erase_to_eol(EmulatorState *st, TtyInfo *tty, DWORD attr);
void seq_erase_to_eos(EmulatorState *st, TtyInfo *tty, DWORD attr);
void seq_insert_blanks(EmulatorState *st, TtyInfo *tty, int n);
void seq_delete_chars(EmulatorState *st, TtyInfo *tty, int n);
void seq_insert_lines(EmulatorState *st, TtyInfo *tty, int n);
void seq_delete_lines(EmulatorState *st, TtyInfo *tty, int n);
void seq_decaln(EmulatorState *st, TtyInfo *tty);
int seq_csi_erase_final(EmulatorState *st, TtyInfo *tty, BYTE final);

/* Renditions (seq_sgr.cpp). */
void seq_sgr(EmulatorState *st, TtyInfo *tty, int code, DWORD *attr);
void seq_sgr_current(EmulatorState *st, TtyInfo *tty, int code);
void seq_csi_sgr(EmulatorState *st, TtyInfo *tty);
/* CSI = n F..K of the ANSI type (PS_ANSI_COLOUR final). */
void seq_ansi_colour_final(EmulatorState *st, TtyInfo *tty, BYTE final);
void seq_blink_timer(TtyInfo *tty, int on);

/* Modes (seq_modes.cpp). */
void seq_csi_modes(EmulatorState *st, TtyInfo *tty, int v);
void seq_soft_reset(EmulatorState *st, TtyInfo *tty);
void seq_set_wrap(EmulatorState *st, TtyInfo *tty, int v);
void seq_keyboard_lock(EmulatorState *st, int v);

/* Character sets and line attributes (seq_charsets.cpp). */
void seq_linedraw(EmulatorState *st, int on);
int seq_designate_state(EmulatorState *st, TtyInfo *tty, BYTE b);
int seq_hash_state(EmulatorState *st, TtyInfo *tty, BYTE b);

/* Texts, host commands, device control strings and the locator (seq_text.cpp). */
int seq_text_state(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n);
void seq_dcs_intermediate(EmulatorState *st, BYTE b);
void seq_string_terminator(EmulatorState *st);
void seq_locator_final(EmulatorState *st, BYTE b);
void seq_begin_text(EmulatorState *st, BYTE b);
/* Shows a text in pane 6 of the main window's status bar, when it has one. */
void seq_status_pane(EmulatorState *st, const BYTE *text);

/* Replies (seq_reports.cpp). */
void seq_device_attributes(EmulatorState *st, int secondary);
void seq_identify(EmulatorState *st);
void seq_status_report(EmulatorState *st);
void seq_cursor_report(EmulatorState *st, const char *format);
void seq_decreqtparm(EmulatorState *st);
void seq_send_row(EmulatorState *st, TtyInfo *tty, int row);
/* The reply with the 7-bit "ESC [" or, with 8-bit controls, 0x9B in front. */
void seq_reply_csi(EmulatorState *st, const char *after_csi);

/* Printer controls (seq_printer.cpp). */
void seq_printer_control(EmulatorState *st, TtyInfo *tty);
void seq_printer_start(EmulatorState *st, int mode);
void seq_printer_stop(EmulatorState *st);
int seq_printer_state(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n);

/* The families' states. */
int seq_ibm_state(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n);
int seq_qnx_state(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n);
int seq_tvi_state(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n);
void seq_cursor_shape(TtyInfo *tty, BYTE b);

static inline int seq_clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

#endif
