/* The terminal record: one per terminal window (window long 0 of the main
 * window). The main program allocates it; the emulator writes the screen
 * buffer it points to and the display library paints it. */
#ifndef PLOVAN_COMMON_TTYINFO_H
#define PLOVAN_COMMON_TTYINFO_H

#include <windows.h>

#include "screen.h"

struct EmulatorState;

typedef struct TtyInfo {
    /* Copy of the live screen while the view shows the history; scratch rows
     * for line insertion. */
    BYTE saved_chars[SCREEN_SAVED_ROWS * SCREEN_STRIDE];
    DWORD saved_attrs[SCREEN_SAVED_ROWS * SCREEN_STRIDE];

    /* Global-memory handles of the blocks the record reaches. */
    HGLOBAL h_tty_info;
    HGLOBAL h_settings;
    HGLOBAL h_emulator_state;
    HGLOBAL h_screen_chars;
    HGLOBAL h_screen_attrs;

    struct EmulatorState *emulator_state;
    void *settings; /* the settings block of the main program */

    SHORT has_focus;
    SHORT online;          /* caret placement and cursor-position updates are skipped while 0 */
    SHORT cursor_on;       /* > 0 shown; 0 hidden by the host; -1 hidden while scrolled back */
    SHORT cursor_on_saved;
    SHORT block_cursor;    /* caret is a whole cell, else a bar 2 pixels high */

    HFONT font_current;
    HFONT font_normal;
    HFONT font_underline;
    HFONT font_linedraw;
    HFONT font_linedraw_underline;
    HFONT font_dc_saved;
    HFONT font_linedraw_alt;
    HFONT font_double_size;
    HFONT font_double_width;

    LOGFONT screen_logfont;
    LOGFONT logfont_132;
    LOGFONT logfont_80;

    HWND hwnd_terminal;
    HINSTANCE h_instance;
    HBRUSH brush_default;    /* light grey (192,192,192) */
    HBRUSH brush_background; /* window-class background brush */
    HFILE capture_file;      /* 0 when closed */

    DWORD default_attr; /* attribute of blank cells */
    SHORT rows, cols;   /* live screen size */
    SHORT font_height_setting;
    SHORT text_width_px, text_height_px;
    SHORT window_width_px, window_height_px;
    COLORREF palette[24];
    COLORREF linedraw_bg, linedraw_fg;
    SHORT dpi_x, dpi_y;
    SHORT vscroll_bar, hscroll_bar;
    SHORT menu_height;
    SHORT status_bar_height;
    SHORT tool_bar_height, button_bar_height; /* the text area starts below both */
    SHORT bell_enabled, bell_pending;
    SHORT connection_kind; /* 1 serial or modem, 2 network */
    SHORT emulation;       /* emulation type code */
    SHORT discard_input;   /* the emulator drops the rest of its buffer and clears it */
    RECT scroll_rect_px;   /* pixel rectangle of the scrolling region */

    BYTE *chars;  /* current screen buffer */
    DWORD *attrs;
    BYTE *chars_base; /* the two screen blocks */
    DWORD *attrs_base;

    SHORT scrollback_offset; /* lines the view is scrolled back; 0 = live */
    SHORT cell_width_copy, cell_height_copy;
    SHORT vscroll_pixels;
    SHORT caret_col, caret_row; /* -1 forces the next placement */
    SHORT cell_width, cell_height;
    SHORT scrollback_lines; /* 0..32,702 */
    SHORT history_top;      /* history index of the line shown in row 0 */
    SHORT autowrap;         /* copy of the emulator's wrap mode, shown in the menu */
    SHORT duplex;           /* local echo of what is sent; the host sets it with DEC private mode 63 */

    /* Fields of the connection, telnet, serial and script parts follow here,
     * each added by the part that uses it. */

    /* ---- Connecting and scripts ---- */
    SHORT script_active; /* a login script is to run after the connect, or runs */
    char dialString[128]; /* the number as dialled */

    /* ---- Network connection ---- */
    SHORT net_ready;           /* the fields below are set up (the record starts zero-filled) */
    UINT telnet_socket;        /* a SOCKET; all bits set = none */
    SHORT connect_pending;     /* a socket is being created and connected */
    SHORT rlogin_mode;         /* the connection is rlogin (port 513) */
    SHORT transfer_active;     /* a file transfer reads the socket itself */
    SHORT socks_state;         /* 0 no SOCKS, 1 use it, 2 reply awaited, 3 refused */
    SHORT socks_reply_index;
    SHORT output_abort;        /* abort-output mode of the keyboard */
    DWORD local_address;       /* own end of the open connection, network order */
    WORD local_port_number;    /* network order */
    DWORD remote_address;      /* network order */
    WORD remote_port_number;   /* host order */
    struct NetConnection *net_connection; /* telnet, rlogin and SOCKS machines */

    /* ---- Serial line ---- */
} TtyInfo;

#endif
