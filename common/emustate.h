/* The emulator's state record: one per terminal window, allocated by the main
 * program. All state of the byte interpreter lives here, so a sequence may be
 * split across any number of SETEMULATORDATA calls. Fields are 16-bit signed
 * unless their type says otherwise. */
#ifndef PLOVAN_COMMON_EMUSTATE_H
#define PLOVAN_COMMON_EMUSTATE_H

#include <windows.h>

#include "screen.h"

/* One history line: the row's characters, a terminating zero and its
 * attributes. The attributes start at offset 184 (not right after the zero
 * byte) so that they are naturally aligned words. */
typedef struct HistoryLine {
    BYTE chars[SCREEN_STRIDE + 1];
    BYTE pad[3];
    DWORD attrs[SCREEN_STRIDE];
} HistoryLine;

/* One allocation of history lines. */
typedef struct HistoryChunk {
    HGLOBAL handle; /* own global-memory handle */
    struct HistoryChunk *next;
    WORD used;      /* slots handed out */
    WORD deleted;   /* slots whose lines were dropped as oldest */
    HistoryLine lines[HISTORY_CHUNK_LINES];
} HistoryChunk;

#define EMU_PARAMS 257          /* params[]: 0..256 */
#define EMU_LINE_CELLS SCREEN_STRIDE
#define EMU_OSC_TEXT 2046
#define EMU_DCS_TEXT 1022
#define EMU_TEXT 256            /* k_text, status_text, label texts */
#define EMU_UDK_SETS 4          /* no modifier, Shift, Alt, Alt+Shift */
#define EMU_UDK_KEYS 12         /* F1-F12 */
#define EMU_UDK_TEXT 256
#define EMU_ANSWERBACK 32       /* up to 30 characters and the terminating zero */
#define EMU_NAME 32
#define EMU_PRINT_BUFFER 2048

/* Parameter values that are not numbers. */
#define PARAM_OMITTED (-1)
#define PARAM_QUESTION (-2) /* "?" private marker */
#define PARAM_GREATER (-3)  /* ">" private marker */

typedef struct EmulatorState {
    HWND notify_hwnd; /* receives the WM_COMMAND notifications */

    /* History store. history_index is a ring of HISTORY_INDEX_SIZE entries:
     * line i is history_index[(history_index_first + i) % HISTORY_INDEX_SIZE],
     * so dropping the oldest line never moves the index. */
    HGLOBAL history_index_handle;
    HistoryLine **history_index;
    HistoryChunk *history_first_chunk;
    HistoryChunk *history_last_chunk;
    HistoryChunk *history_spare_chunk; /* the last emptied chunk, kept for the next lines */
    LONG history_index_first;

    DWORD dec_screen_colour_saved; /* palette entry 14 while DECSCNM is on (a COLORREF) */
    DWORD current_attr;  /* given to the next printed character */
    DWORD erase_attr;    /* used by erase operations */
    DWORD saved_attr;    /* saved by DECSC */
    DWORD qnx_attr;      /* blank attribute of the QNX type */
    DWORD default_attr_reversed;  /* default colours with nibbles swapped */
    DWORD default_attr_reversed2; /* the same, kept at a second place */
    DWORD base_colour_attr; /* colours SGR 22/24/27 return to (non-ANSI types) */
    SHORT sgr_colour;       /* colour byte of the last colour SGR */
    DWORD default_colour_attr; /* the colour byte of SETEMULATORCOLORS, plus the line-drawing bits while a graphics set is invoked */
    SHORT c1_7bit, c1_8bit;
    SHORT deferred_refresh;
    SHORT font_users;
    SHORT caret_shown;
    SHORT ansi_mode_20;
    SHORT autorepeat;
    SHORT no_blink;
    SHORT leds;
    SHORT single_shift;
    SHORT ss_restore;
    SHORT gr_invoked;
    SHORT g0_set, g1_set, g2_set, g3_set; /* 0 ASCII, 1 DEC line drawing, 2 DEC supplemental */
    SHORT shift_out;
    SHORT g0_uk, g1_uk, g2_uk, g3_uk;
    SHORT c1_controls;
    SHORT prn_match_len, prn_esc_seen;
    SHORT default_cols, vt52_max_row;
    SHORT bold_override;
    SHORT line_override;
    SHORT colour_override;
    SHORT oem_linedraw;
    SHORT double_height_top; /* 3 after ESC # 3 */
    SHORT vt52_mode;
    SHORT emulation_active, emulation_type;
    SHORT keyboard_locked;
    SHORT h_offset;
    SHORT term_cols;
    LONG history_limit, history_count;
    SHORT smooth_scroll;
    SHORT cursor_col, cursor_row;
    SHORT home_pending;
    SHORT home_from_col, home_from_row;
    SHORT saved_col, saved_row;
    SHORT auto_wrap;
    SHORT cursor_keys_app;
    SHORT keypad_app;
    SHORT insert_mode;
    SHORT parse_state;
    SHORT cursor_cmds_off;
    SHORT zmodem_detect;
    SHORT top_margin;    /* first row of the scrolling region, 0-based */
    SHORT bottom_margin; /* row after the last row of the region */
    SHORT origin_mode;
    SHORT param_count;
    SHORT force_lf, force_cr, line_mode;
    SHORT fast_scroll;
    SHORT hold;
    LONG held_count;
    const BYTE *held_data;
    BYTE line_chars[EMU_LINE_CELLS]; /* one row copied out; also the reply buffer */
    DWORD line_attrs[EMU_LINE_CELLS];
    BYTE osc_text[EMU_OSC_TEXT];
    SHORT osc_len;
    SHORT aux_comm;
    SHORT printer_mode;
    SHORT screen_cols, screen_rows;
    SHORT params[EMU_PARAMS];

    SHORT ansi_to_oem, mapping_on, mapping_loaded, char_map_on;
    WORD char_map[256];
    BYTE receive_map[256];
    BYTE scan_map[4][64];
    BYTE scan_map_reference[4][64];

    SHORT locator_on;   /* 2: one shot */
    SHORT locator_unit; /* 1: pixels */
    SHORT locator_events;
    SHORT locator_filter_on;
    SHORT locator_filter[4];

    SHORT dcs_state, dcs_len;
    SHORT dcs_params[3];
    SHORT dcs_kind;
    BYTE dcs_text[EMU_DCS_TEXT];

    SHORT udk_len[EMU_UDK_SETS][EMU_UDK_KEYS];
    BYTE udk[EMU_UDK_SETS][EMU_UDK_KEYS][EMU_UDK_TEXT];

    SHORT ansi_flags;
    DWORD ansi_rev_attr, ansi_bright_attr, ansi_base_attr;
    SHORT ansi_extra;

    BYTE k_text[EMU_TEXT];
    SHORT k_mode, status_text_active, status_len;
    BYTE status_text[EMU_TEXT];

    BYTE tab_stops[SCREEN_STRIDE]; /* 'x' stop, ' ' none */
    char answerback[EMU_ANSWERBACK];
    char emulation_name[EMU_NAME];
    char term_name[EMU_NAME];

    SHORT prn_flags[6];
    SHORT label_len, label2_len, label_kind;
    BYTE label_text[EMU_TEXT];
    BYTE label2_text[EMU_TEXT];
    SHORT print_buffer_count;
    BYTE print_buffer[EMU_PRINT_BUFFER];
    SHORT aux_count, aux_state, aux_esc;
    BYTE aux_byte;       /* the last byte for the auxiliary port */
    SHORT aux_match_len, aux_esc_seen, aux_match;

    /* Read by the display library. */
    SHORT blink_phase;   /* 1 while blinking cells are invisible */
    SHORT linedraw_type; /* 0 line-drawing font; 1-5 translation types */
    SHORT truetype_font;
    SHORT pound_ansi;
    SHORT instance_windows;
    SHORT ansi_linedraw_type; /* translation type for the ANSI type (0: built-in PC-to-DEC); a setting of the main program */

    /* Set by the byte machine while only its own ground code runs: whole-
     * screen scrolls may then slide the screen down the block (chars/attrs
     * move), and it is put back before anything else runs. */
    SHORT slide_ok;

    /* Repaints the byte machine gathers while it runs and makes once, at the
     * end of SETEMULATORDATA: per row the view columns [dirty_from, dirty_to)
     * still to paint (empty when dirty_to <= dirty_from), and whole-region
     * scrolls of the window pixels not yet made. */
    SHORT paint_depth; /* > 0 while gathering */
    SHORT paint_fill_below;
    SHORT paint_scroll, paint_scroll_top, paint_scroll_bottom;
    SHORT dirty_from[SCREEN_MAX_ROWS], dirty_to[SCREEN_MAX_ROWS];
    /* Calls that come faster than a screen is worth painting leave their
     * marks for a timer on the terminal window (paint_waiting). */
    DWORD paint_tick; /* GetTickCount of the last paint */
    SHORT paint_waiting;
    /* The caret and the scroll box, moved once at the end of the call. */
    SHORT caret_pending, scroll_pos_pending;
} EmulatorState;

#endif
