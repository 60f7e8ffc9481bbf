/* Resources: finding a module's resources, strings, dialog templates.
 *
 * A module's resources are one image that the resource compiler (plovan-rc)
 * makes from a resource script and that the build links into the module as
 * the exported byte array LAYER_RES_SYMBOL. FindResource looks it up in the
 * module itself (never in a library the module depends on), so a program, a
 * library and a resource-only library (the language library) each have their
 * own. Resource names and types are numbers (MAKEINTRESOURCE) or strings;
 * strings compare case-blind, as Windows, and "#123" means the number 123.
 *
 * Resource data is read-only and stays where it is while the module is
 * loaded: LoadResource gives a handle that LockResource turns into the
 * address of the data (no copy is made), FreeResource has nothing to release.
 *
 * Layout of the image (all numbers little-endian, data 8-byte aligned):
 *   LAYER_RES_HEADER, then header.count LAYER_RES_ENTRY records, then the
 *   names and the data they point to. An entry's type and name are a number
 *   (below 0x10000) or LAYER_RES_STRING | offset of a zero-terminated
 *   upper-case name in the image.
 *
 * Layouts of the resource types:
 *   RT_STRING      string id n is in block (n >> 4) + 1, position n & 15; a
 *                  block holds 16 strings, each a WORD length and that many
 *                  bytes (no terminating zero); length 0 is a missing string.
 *   RT_MENU        the Windows 3.1 menu template: a MENUITEMTEMPLATEHEADER
 *                  (version 0, offset 0) and the items, each a WORD of MF_
 *                  flags, a WORD id unless MF_POPUP, and a zero-terminated
 *                  text; the items of a pop-up follow it; MF_END marks the
 *                  last item of each level. A separator is MF_SEPARATOR.
 *   RT_ACCELERATOR the Windows 3.1 table: 5-byte entries (BYTE flags FVIRTKEY
 *                  FNOINVERT FSHIFT FCONTROL FALT, WORD key, WORD command),
 *                  the last one with 0x80 in its flags.
 *   RT_DIALOG      our own layout, read with LayerParseDialogTemplate:
 *                    DWORD style, DWORD exstyle, SHORT x, y, cx, cy,
 *                    WORD item count, NAME menu, NAME class, STR caption,
 *                    WORD point size (0: no FONT), STR face,
 *                  then per item
 *                    DWORD style, DWORD exstyle, SHORT x, y, cx, cy, WORD id,
 *                    NAME class, NAME text, WORD n, n bytes of creation data.
 *                  NAME is a tag byte: 0 none, 1 followed by a WORD number,
 *                  2 followed by a STR. STR is bytes ended by a zero. Class
 *                  numbers 0x80..0x85 are BUTTON, EDIT, STATIC, LISTBOX,
 *                  SCROLLBAR, COMBOBOX. No padding anywhere.
 *   RT_BITMAP      a packed DIB, exactly as Windows: the .bmp file without its
 *                  14-byte BITMAPFILEHEADER.
 *   RT_GROUP_ICON  the whole .ico file (one resource per icon; there are no
 *                  separate RT_ICON images here).
 *   RT_RCDATA and types of the script's own: the bytes as given.
 */
#ifndef WIN_RESOURCE_H
#define WIN_RESOURCE_H

#include "types.h"

WIN_BEGIN_DECLS

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

/* Numbers of the types, for code that needs them as integers. */
#define RT_CURSOR_ID 1
#define RT_BITMAP_ID 2
#define RT_ICON_ID 3
#define RT_MENU_ID 4
#define RT_DIALOG_ID 5
#define RT_STRING_ID 6
#define RT_FONTDIR_ID 7
#define RT_FONT_ID 8
#define RT_ACCELERATOR_ID 9
#define RT_RCDATA_ID 10
#define RT_GROUP_CURSOR_ID 12
#define RT_GROUP_ICON_ID 14

/* NULL when the module has no such resource (or is not a module). */
HRSRC FindResource(HINSTANCE hinst, LPCSTR lpszName, LPCSTR lpszType);
HGLOBAL LoadResource(HINSTANCE hinst, HRSRC hrsrc);
void *LockResource(HGLOBAL hglb);
/* FALSE: done (there is nothing to release). */
BOOL FreeResource(HGLOBAL hglb);
DWORD SizeofResource(HINSTANCE hinst, HRSRC hrsrc);

/* As Windows: copies at most cchBuffer - 1 characters and a zero, returns the
 * number of characters copied; 0 (and an empty buffer) when the string is
 * missing. */
int LoadString(HINSTANCE hinst, UINT idResource, LPSTR lpszBuffer, int cbBuffer);

/* ---- Layer calls ------------------------------------------------------- */

/* FindResource + LockResource + SizeofResource in one: the read-only data of
 * a resource, or NULL. *size may be NULL. */
const void *LayerFindResourceData(HINSTANCE hinst, LPCSTR lpszName, LPCSTR lpszType, DWORD *size);

/* A dialog template, read. Text pointers point into the template's data and
 * live as long as it does. A "name" (menu, class, item text) is NULL when the
 * template has none, MAKEINTRESOURCE(n) for a number (IS_INTRESOURCE), else a
 * string. Predefined control classes come back as their names ("BUTTON",
 * "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"). */
#define LAYER_DIALOG_MAX_ITEMS 255

typedef struct tagLAYER_DIALOG_ITEM {
    DWORD style;
    DWORD exStyle;
    int x, y, cx, cy; /* dialog units */
    WORD id;
    LPCSTR className;
    LPCSTR text; /* the text, or an ICON control's resource name */
    const BYTE *creationData;
    WORD creationDataSize;
} LAYER_DIALOG_ITEM;

typedef struct tagLAYER_DIALOG {
    DWORD style;
    DWORD exStyle;
    int x, y, cx, cy; /* dialog units */
    LPCSTR menuName;
    LPCSTR className; /* NULL: the standard dialog class */
    LPCSTR caption;   /* "" when there is none */
    WORD pointSize;   /* 0 when the template gives no font */
    LPCSTR faceName;  /* "" when the template gives no font */
    int itemCount;
    LAYER_DIALOG_ITEM items[LAYER_DIALOG_MAX_ITEMS];
} LAYER_DIALOG;

/* FALSE (and *out cleared) when the data is not a whole, well-formed
 * template of that size. */
BOOL LayerParseDialogTemplate(const void *data, DWORD size, LAYER_DIALOG *out);

/* ---- The image, shared by the compiler and the loader ------------------ */

#define LAYER_RES_SYMBOL "plovan_resources"
#define LAYER_RES_MAGIC "PLRS"
#define LAYER_RES_VERSION 1
#define LAYER_RES_STRING 0x80000000u
#define LAYER_RES_ALIGN 8

typedef struct tagLAYER_RES_HEADER {
    char magic[4];
    uint32_t version;
    uint32_t size; /* of the whole image */
    uint32_t count;
} LAYER_RES_HEADER;

typedef struct tagLAYER_RES_ENTRY {
    uint32_t type;
    uint32_t name;
    uint32_t offset; /* of the data, from the start of the image */
    uint32_t size;
} LAYER_RES_ENTRY;

/* Tags of a NAME in a dialog template. */
#define LAYER_DLGNAME_NONE 0
#define LAYER_DLGNAME_NUMBER 1
#define LAYER_DLGNAME_STRING 2

/* Predefined control classes as numbers in a dialog template. */
#define LAYER_DLGCLASS_BUTTON 0x80
#define LAYER_DLGCLASS_EDIT 0x81
#define LAYER_DLGCLASS_STATIC 0x82
#define LAYER_DLGCLASS_LISTBOX 0x83
#define LAYER_DLGCLASS_SCROLLBAR 0x84
#define LAYER_DLGCLASS_COMBOBOX 0x85

/* Strings per RT_STRING block. */
#define LAYER_STRINGS_PER_BLOCK 16

WIN_END_DECLS

#endif
