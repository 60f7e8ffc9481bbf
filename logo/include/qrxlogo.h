/* QRXLOGO: a Windows bitmap file shown as the terminal window's logo and as
 * the picture of the about boxes.
 *
 * A caller fills a logo record (file name, background and mask colours,
 * place) with pictureBlock and logoPalette 0 and hands it to DOLOGO, which
 * loads the picture into one moveable global block: the 40-byte information
 * header, the colour table (RGBQUAD entries) and the pixel rows. CLOSELOGODIB
 * frees it again. No call frees a block the caller owns.
 */
#ifndef QRXLOGO_H
#define QRXLOGO_H

#include "windows.h"

WIN_BEGIN_DECLS

#define LOGO_FILENAME_SIZE 516
#define ABOUT_TEXT_SIZE 256

/* Colours are COLORREFs: in memory red, green, blue and a zero byte. */
typedef struct logoRecord {
    COLORREF backColor;    /* palette entry 0, painted in place of maskColor */
    COLORREF maskColor;    /* the picture colour painted as backColor */
    HGLOBAL pictureBlock;  /* the loaded picture, or 0 */
    HPALETTE logoPalette;  /* its logical palette, or 0 */
    WORD reserved;
    WORD width;            /* set when the picture loads */
    WORD height;
    SHORT x;               /* left edge; 0 or less: centred */
    SHORT y;               /* top edge below the top offset; 0 or less: centred */
    WORD logoShown;        /* the caller's flag; not used here */
    char fileName[LOGO_FILENAME_SIZE];
} logoRecord;

/* What SHOWABOUT needs; the record stays the caller's. */
typedef struct aboutParams {
    HINSTANCE instance;    /* module with the dialog template */
    logoRecord logo;       /* the box's picture; backColor, fileName used */
    HWND parent;           /* owner of the dialog */
    WORD pictureControl;   /* control whose top edge is the picture's top */
    char versionText[ABOUT_TEXT_SIZE];
    char aboutText[ABOUT_TEXT_SIZE];
    WORD versionControl;   /* shows versionText */
    WORD aboutControl;     /* shows aboutText */
} aboutParams;

/* Results of LOADLOGODIB: why a file was refused. */
#define LOGO_OK 1
#define LOGO_ERR_OPEN (-1)       /* the file cannot be opened */
#define LOGO_ERR_SHORT (-2)      /* the file ends before its header, colours or bits */
#define LOGO_ERR_SIGNATURE (-3)  /* no "BM" at the start */
#define LOGO_ERR_OLD_HEADER (-4) /* the 12-byte header of OS/2 bitmaps */
#define LOGO_ERR_FORMAT (-5)     /* a header no picture can have: size, planes, depth, colours, sizes */
#define LOGO_ERR_COMPRESSED (-6) /* run-length or bit-field pictures */
#define LOGO_ERR_TOO_BIG (-7)    /* more pixel bytes than a logo may take */
#define LOGO_ERR_MEMORY (-8)

/* Largest pixel data a picture may have (bytes). */
#define LOGO_MAX_IMAGE_BYTES (64L * 1024 * 1024)

/* Loads the file (a bare name is searched as OpenFile searches) into a new
 * picture block and stores its handle in *block; on failure *block is 0 and
 * the result is one of the LOGO_ERR_ codes. Shows the wait cursor meanwhile. */
int LOADLOGODIB(LPCSTR fileName, HGLOBAL *block);

/* Frees the record's picture and palette, loads fileName, sets width and
 * height and builds the palette. Returns the palette, or 0 when the file
 * could not be loaded or has no colour table (24 bits a pixel). */
HPALETTE DOLOGO(HWND window, logoRecord *logo);

/* Paints the picture into the window's client area between topOffset pixels
 * from the top and bottomOffset pixels from the bottom, with maskColor shown
 * as backColor. Nothing when no picture is loaded. */
void LOGOPAINT(HWND window, HDC hdc, logoRecord *logo, int topOffset, int bottomOffset);

/* Frees the picture and the palette and sets both handles to 0. */
void CLOSELOGODIB(logoRecord *logo);

/* Bytes of colour table behind a header: colours x 4 for the 40-byte header,
 * colours x 3 for the 12-byte one; 0 for no header. */
DWORD LOGOPALETTESIZE(const void *header);

/* The about box: runs templateName of params->instance as a modal dialog
 * owned by params->parent with ABOUT as its procedure. Returns the dialog's
 * result (0 when closed, -1 when the dialog could not be made). */
int SHOWABOUT(aboutParams *params, LPCSTR templateName);
BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

WIN_END_DECLS

#endif
