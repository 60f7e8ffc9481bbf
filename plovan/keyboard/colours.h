/* Colours and screen fonts of a terminal window: the palette and its
 * defaults, the 16 ANSI colours kept in [TERM] or in a colour set of the
 * colour file, and the fonts the painter needs for line drawing and double
 * size. Callers hand in the terminal record and the settings block; nothing
 * here reaches for the main window on its own. */
#ifndef PLOVAN_KEYBOARD_COLOURS_H
#define PLOVAN_KEYBOARD_COLOURS_H

#include <windows.h>

#include "../shell/settings_block.h"
#include "ttyinfo.h"

struct EmulatorState;

/* Palette indices with a fixed role; 24 and 25 address linedraw_bg and
 * linedraw_fg, which follow the 24 palette entries. */
#define PALETTE_REVERSE_FG 8
#define PALETTE_REVERSE_BG 9
#define PALETTE_BOLD 10
#define PALETTE_UNDERSCORE 11
#define PALETTE_BLINK 12
#define PALETTE_FIXED 13
#define PALETTE_BACKGROUND 14
#define PALETTE_FOREGROUND 15
#define PALETTE_BRIGHT_FIRST 16
#define PALETTE_LINEDRAW_BG 24
#define PALETTE_LINEDRAW_FG 25
#define PALETTE_SLOTS 26

#define ANSI_COLOURS 16
#define DISPLAY_DEFAULT_ATTR 0xEF

/* Message shown when a font text cannot be read. */
#define MSG_FONT_TEXT_BAD 3146
/* Message shown when the window no longer fits the screen after a font change. */
#define MSG_WINDOW_TOO_TALL 3127

/* Line-drawing faces and the translation types chosen by face. */
#define FACE_LINEDRAW "Plovan LineDraw"
#define FACE_LINEDRAW_ALT "MS Linedraw"
#define FACE_OEM "qrx_oem"
#define FACE_OEM_LINEDRAW "qrx_oem_linedraw"
#define FACE_VGA "qrx_vga"
#define FACE_ANSI "qrx_ansi"
#define LINEDRAW_TYPE_FONT 0
#define LINEDRAW_TYPE_VGA 1

WIN_BEGIN_DECLS

/* ---- Palette ------------------------------------------------------------- */

/* The palette index of ANSI colour j (0..15): j below 8, else j + 8. */
int colours_ansi_palette_index(int ansi);
/* The built-in value of a palette index with a fixed colour (0-7, 13,
 * 16-23); other indices give 0. */
COLORREF colours_builtin(int index);
/* Palette slot i (0..25), reaching linedraw_bg/fg for 24 and 25; null for
 * an index outside the palette. */
COLORREF *colours_slot(TtyInfo *tty, int index);

/* Fills default_attr, the palette (built-in colours, the entry's colours,
 * then the ANSI colours of [TERM] and of the colour set when ColorType is
 * set), font_height_setting and logfont_80 from the current entry, the
 * horizontal scroll-bar flag and the tool bar's height. */
void colours_set_display_defaults(TtyInfo *tty, const SettingsBlock *block);
/* Keys "AnsiColor0".."AnsiColor15" of a section: reading changes only the
 * entries whose key exists; writing writes all 16 and returns 1 when every
 * write landed. */
void colours_read_ansi(TtyInfo *tty, LPCSTR section, LPCSTR file);
int colours_write_ansi(const SettingsBlock *block, const TtyInfo *tty, LPCSTR section, LPCSTR file);
/* The shut-down save: [TERM] of the settings file when ColorType is 0, else
 * the section ColorName of the colour file (nothing, and 0, when that name
 * is empty). */
int colours_save(const SettingsBlock *block, const TtyInfo *tty);
/* The palette index a chooser for slot i changes: with mapped and
 * ColorType set, i goes through the colour file's index map first, and is
 * raised by 8 above 7 (the bright half of the palette). */
int colours_target_index(const SettingsBlock *block, int index, int mapped);
/* The entry's reverse, bold, underscore and blink colours taken back from
 * palette 8-12, and fg/bg/ldFG/ldBG from their slots. */
void colours_store_entry_colours(SettingsBlock *block, const TtyInfo *tty);

/* ---- Font texts ---------------------------------------------------------- */

/* A font text for FONT or a preset: on success screen_logfont takes it and,
 * unless the entry has Font132, logfont_132 becomes a copy 13 high (at 120
 * dots an inch or more) or 15 high. On failure both take the defaults and 0
 * is returned (the caller shows message 3146). */
int colours_parse_font_text(TtyInfo *tty, const SettingsBlock *block, const char *text, int verticalDpi);
/* Font132 into logfont_132; 0 (and logfont_132 unchanged) when unreadable. */
int colours_parse_font132_text(TtyInfo *tty, const char *text);
/* The [TERM] preset key for a screen width: SMALLFONT up to 640 pixels,
 * MEDIUMFONT up to 800, LARGEFONT above. */
LPCSTR colours_preset_key_for_width(int screenWidth);
/* The preset key of preset n (0 small, 1 medium, 2 large); null otherwise. */
LPCSTR colours_preset_key(int preset);

/* ---- Line-drawing fonts -------------------------------------------------- */

/* What the rebuild decides from the screen font and its measured cell. */
typedef struct LinedrawPlan {
    LOGFONT linedraw;     /* font_linedraw (without underline) */
    LOGFONT linedraw_alt; /* font_linedraw_alt */
    LOGFONT double_width;
    LOGFONT double_size;
    int linedraw_type; /* translation type; OEMFont replaces it when set */
    int pound_ansi;
} LinedrawPlan;

/* The decisions of the rebuild without making any font: screen is the
 * screen description, trueType and the cell come from measuring it. */
void colours_plan_linedraw(const LOGFONT *screen, int trueType, int cellHeight, int cellWidth,
                           int font132Given, int oemFont, LinedrawPlan *plan);
/* Deletes and remakes font_linedraw, font_linedraw_underline,
 * font_linedraw_alt, font_double_width and font_double_size from
 * screen_logfont, and sets linedraw_type and pound_ansi in the emulator
 * state (when given). With reset the display library's screen fonts are
 * made again first (the caller's resetScreen, which may be null). Returns 1
 * when every font was made. */
int colours_build_linedraw_fonts(HWND window, TtyInfo *tty, struct EmulatorState *emu,
                                 const SettingsBlock *block, int reset, void (*resetScreen)(HWND));
/* Deletes the five fonts (each handle left null). */
void colours_delete_linedraw_fonts(TtyInfo *tty);

/* ---- Fitting a face into a window ---------------------------------------- */

/* The largest height of a face whose cells for cols x rows fit into width x
 * height pixels: fills *font (screen_logfont with that height) and returns
 * 1, or returns 0 when not even the smallest size fits. */
int colours_fit_font(const LOGFONT *face, int cols, int rows, int width, int height, LOGFONT *font);


/* ---- Dialogs -------------------------------------------------------------- */

/* Everything the colour and font dialogs work on. The choosers default to
 * the system ones; chooseColourSet is the colour-set list (null: button
 * 991 does nothing). */
typedef struct ColourDialogs {
    HWND mainWindow;
    HINSTANCE language; /* the templates "Colors" and "ANSICOLOR" */
    TtyInfo *tty;
    SettingsBlock *block;
    BOOL (*chooseColour)(CHOOSECOLOR *cc);
    BOOL (*chooseFont)(CHOOSEFONT *cf);
    /* Fills name with the chosen set; 0 when none was chosen. */
    int (*chooseColourSet)(HWND owner, HINSTANCE language, char *name, int size);
    int selected;     /* palette slot of the colour dialog's radio buttons */
    int activeSwatch; /* ANSI colour of the ANSI dialog's active swatch */
    COLORREF custom[ANSI_COLOURS];
    HBRUSH sampleBrush;                /* the sample list's background */
    HBRUSH swatchBrush[ANSI_COLOURS];  /* one per swatch */
} ColourDialogs;

/* Control numbers of the two dialogs. */
#define IDC_COLOUR_SAMPLE 973
#define IDC_COLOUR_CHOOSE 974
#define IDC_COLOUR_BOLD_OVERRIDE 975
#define IDC_COLOUR_ANSI 976
#define IDC_COLOUR_LINE_OVERRIDE 979
#define IDC_COLOUR_COLOUR_OVERRIDE 980
#define IDC_COLOUR_NORMAL 972
#define IDC_ANSI_LABEL_FIRST 981
#define IDC_ANSI_LABELS 10
#define IDC_ANSI_SETS 991
#define IDC_ANSI_SWATCH_FIRST 1000
#define ANSI_ACTIVE_TEXT "Active"
#define SAMPLE_LINES 6
#define SAMPLE_FIRST_CHAR 34
#define SAMPLE_LAST_CHAR 90

/* The palette slot a radio button of the colour dialog selects; -1 for
 * other controls. */
int colours_radio_slot(int control);
/* The system colour chooser for slot i (custom colours: the 16 ANSI
 * colours). On OK the target slot (colours_target_index) takes the colour,
 * the main window is invalidated and the entry saved; returns 1. */
int colours_choose_colour(ColourDialogs *d, HWND owner, int index, int mapped);
/* Command 12002: the colour dialog, or the ANSI colour dialog when
 * ColorType is set. Afterwards the entry's colours come from the palette
 * and the entry is saved. Returns the dialog's last result. */
int colours_colour_command(ColourDialogs *d, HWND owner);
/* Command 318: the ANSI colour dialog (reopened after a colour set is
 * chosen). */
int colours_ansi_command(ColourDialogs *d, HWND owner);
BOOL CALLBACK COLORDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ANSIDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

/* Command 12000: the font chooser on screen_logfont (screen fonts, fixed
 * pitch, effects; the colour starts at the foreground). On OK the colour
 * becomes the entry's foreground, the fonts are rebuilt (resetScreen as for
 * colours_build_linedraw_fonts), the entry saved and FONT written. Returns
 * 1 when a font was chosen; a cancelled chooser changes nothing. */
int colours_choose_screen_font(ColourDialogs *d, HWND owner, void (*resetScreen)(HWND));
/* Commands 17027-17029: the chooser on a copy of screen_logfont, written as
 * preset n of [TERM]; the screen keeps its font. */
int colours_choose_font_preset(ColourDialogs *d, HWND owner, int preset);
/* Commands 17023-17025: preset n of [TERM] becomes the screen font (rebuilt
 * with reset) and the entry's FONT. 0 when the preset is absent; an
 * unreadable one gives the built-in fonts and sets fontTextBad (message
 * 3146 is the caller's). */
int colours_use_font_preset(ColourDialogs *d, int preset, void (*resetScreen)(HWND));
/* Button 4139: the chooser on logfont_132, written as the entry's Font132. */
int colours_choose_font_132(ColourDialogs *d, HWND owner);

WIN_END_DECLS

#endif
