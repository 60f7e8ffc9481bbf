/* The settings store: reading and writing the settings file, the colour
 * file and connection files into and out of the settings block.
 *
 * Every write goes through settings_write, which does nothing and reports
 * failure while READONLYINI is set. Missing keys take their defaults;
 * unreadable numbers read as 0. Nothing here shows a window: where the user
 * must be told something, a result or a flag in the block says so.
 */
#ifndef PLOVAN_DIRECTORY_SETTINGS_H
#define PLOVAN_DIRECTORY_SETTINGS_H

#include "../shell/settings_block.h"

#define SETTINGS_TERM_SECTION "TERM"
#define SETTINGS_USERFONTS_SECTION "UserFonts"
#define SETTINGS_MAPPING_SECTION "MAPPING"
#define SETTINGS_CUSTOM_ENTRY "Telnet Custom"
#define SETTINGS_DEFAULT_TELNET_ENTRY "Telnet Default"
#define SETTINGS_SCRIPT_SECTION "SCRIPTFILE"
#define SETTINGS_FILE_NAME "plovan.ini"
#define SETTINGS_COLOUR_FILE_NAME "color.ini"

/* Results of settings_find_file. */
#define FIND_SETTINGS_OK 1
#define FIND_SETTINGS_NO_WINDIR 0   /* the shell shows message 3347 */
#define FIND_SETTINGS_TOO_LONG (-1) /* a path does not fit the block */

/* Results of settings_extract_connection_script. */
#define EXTRACT_SCRIPT_OK 1
#define EXTRACT_SCRIPT_FAILED 0

/* The fixed mask the PIN is combined with in the file. */
#define PIN_SCRAMBLE_MASK 0xA5

/* Size of a font text buffer that holds any formatted description. */
#define FONT_TEXT_MAX 128

/* ---- Formats ------------------------------------------------------------- */

/* An optional sign and the leading decimal digits; anything else gives 0.
 * Values beyond the range of int are held at its ends. */
int settings_parse_number(const char *text);
/* "%d,%d,%d" red, green, blue. Missing numbers leave their byte 0; numbers
 * outside 0..255 are held at its ends. */
COLORREF settings_parse_colour(const char *text);
void settings_format_colour(COLORREF colour, char *out, int size);
/* Thirteen numbers separated by commas and the face name after the first
 * "[" up to the next "," or "]". Returns 1 and fills *font, or 0 and leaves
 * *font alone when the text is not a complete description (fewer numbers,
 * a number out of its field's range, no "[", a face too long). */
int settings_parse_font(const char *text, LOGFONT *font);
/* Orientation is always written as 0. Returns the length, 0 when it does
 * not fit. */
int settings_format_font(const LOGFONT *font, char *out, int size);
/* The built-in fonts used when a font text cannot be read. */
void settings_default_font(LOGFONT *font);
void settings_default_font132(LOGFONT *font);
/* The PIN as kept in the file and back (each byte combined with the mask).
 * Scrambling returns 0 and writes nothing when a byte would become one the
 * profile file cannot keep (a zero, a blank, a line end, a quote), so that
 * a PIN is never saved in a form that reads back differently. */
int settings_scramble_pin(const char *pin, char *out, int size);
void settings_unscramble_pin(const char *stored, char *out, int size);

/* ---- The store ----------------------------------------------------------- */

/* The one write routine: non-zero on success, 0 (nothing written) while
 * settingsReadOnly is set or the write fails. */
int settings_write(const SettingsBlock *block, LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
int settings_write_number(const SettingsBlock *block, LPCSTR section, LPCSTR key, long value, LPCSTR file);
int settings_write_colour(const SettingsBlock *block, LPCSTR section, LPCSTR key, COLORREF colour, LPCSTR file);

/* Reads with the default when the key is missing. Returns the length; a
 * value longer than the field is cut to it (size - 1 characters). */
int settings_read_string(LPCSTR section, LPCSTR key, LPCSTR def, char *out, int size, LPCSTR file);
int settings_read_number(LPCSTR section, LPCSTR key, LPCSTR def, LPCSTR file);
/* 1 when the section has the key (even with an empty value). */
int settings_key_present(LPCSTR section, LPCSTR key, LPCSTR file);

/* ---- Finding the settings file ------------------------------------------- */

/* Fills programDirectory (unless already set), settingsFile, colourFile,
 * iniFile and language: "plovan.ini" of the Windows directory when it has
 * [TERM] ModemSetup, else of the program directory; INIFILE of that file
 * redirects settingsFile; LANGUAGE is read from the file chosen before the
 * redirection. */
int settings_find_file(SettingsBlock *block);
/* The directory of a program path, cut after its last "/"; the current
 * directory and "/" when there is none. Returns 0 when it does not fit. */
int settings_program_directory(const char *programPath, char *out, int size);

/* ---- Program settings ---------------------------------------------------- */

/* [TERM] and [UserFonts] of the settings file, and the colour index map. */
void settings_read_program(SettingsBlock *block);
/* The shut-down writes into [TERM] in their fixed order, in two halves: the
 * shell finishes a pending print between them. Return 1 when every write
 * landed. */
int settings_save_program_first(const SettingsBlock *block);
int settings_save_program_second(const SettingsBlock *block);
int settings_save_program(const SettingsBlock *block);

/* ---- Entries ------------------------------------------------------------- */

/* Loads currentEntry from the connection file when one is in use, else from
 * the settings file. screenWidth picks the [TERM] font preset when the entry
 * has no FONT; verticalDpi sizes the derived 132-column font. Display steps
 * (title, brushes, key sets) are the caller's. */
void settings_load_entry(SettingsBlock *block, int screenWidth, int verticalDpi);
/* Writes the entry into its section of the settings file in the fixed
 * order. Returns 1 when every write landed. */
int settings_save_entry(const SettingsBlock *block);
int settings_save_font(const SettingsBlock *block);
int settings_save_position(const SettingsBlock *block);

/* ---- The command line's host --------------------------------------------- */

/* Stores what the command line named (host, port and script may be null or
 * empty): a host that names an entry (its section has "emulation") becomes
 * currentEntry and only a given port is written, as its TELNETPORT; any
 * other host becomes Phone of "Telnet Default" (port default 23). When that
 * write fails (read-only settings) commandLineHostFallback is set and the
 * host kept in targetHost for the entry's load. A script goes to the
 * entry's SCRIPT; the entry's name to HOST of [TERM]. */
void settings_store_command_line_target(SettingsBlock *block, const char *host, const char *port,
                                        const char *script);

/* ---- Connection files ---------------------------------------------------- */

/* The values of [SCRIPTFILE] of the connection file, in key order, each
 * followed by CR LF, written into a new private temporary file whose name
 * goes to the block's script. */
int settings_extract_connection_script(SettingsBlock *block);

#endif
