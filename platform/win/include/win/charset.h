/* Character sets: the byte-to-Unicode rule of fonts and the ANSI/OEM
 * conversions of the keyboard driver.
 *
 * ANSI (and DEFAULT) is Windows-1252, its five undefined bytes as the C1
 * code points of the same value. OEM is code page 437 as the display shows
 * it: the glyphs of 0x01-0x1F and 0x7F (smileys, arrows, house), 0x00 blank.
 * SYMBOL is the layout of the line-drawing face: DEC special graphics at
 * 0x5F-0x7E; single-line box drawing at 128-138 (horizontal, vertical, the
 * corners down-right, down-left, up-right, up-left, the tees right, left,
 * down, up, the crossing) with <= and >= at 152 and 153; Windows-1252 at the
 * other bytes. Other character sets read as ANSI.
 */
#ifndef WIN_CHARSET_H
#define WIN_CHARSET_H

#include "types.h"

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255

WIN_BEGIN_DECLS

/* The Unicode code point that shows byte ch of a font in the given character
 * set. */
unsigned LayerCharToUnicode(BYTE charset, BYTE ch);

/* The byte of the character set that shows the code point, or -1 when none
 * does. Where several bytes show the same character the printable one
 * (0x20 and above, lowest first) is given. */
int LayerUnicodeToChar(BYTE charset, unsigned codepoint);

/* Windows-1252 <-> code page 437 with Windows' best fit for characters the
 * other set lacks. Source and destination may be the same buffer. AnsiToOem
 * and OemToAnsi stop at the terminating zero and return -1 as Windows 3.1
 * does (FALSE for a NULL pointer); the Buff forms convert exactly len bytes
 * (0 converts nothing, where Windows 3.1 would have meant 64 KB). */
BOOL AnsiToOem(LPCSTR src, LPSTR dst);
BOOL OemToAnsi(LPCSTR src, LPSTR dst);
void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT len);
void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT len);

WIN_END_DECLS

#endif
