// What the logo library's files share: the picture reader over any source
// (a file here, a byte buffer in the fuzz target) and the palette builder.
#pragma once

#include "qrxlogo.h"

// A source of bytes: read gives the count it read (short at the end), seek
// moves to an offset from the start and fails only when it cannot.
struct LogoSource {
    void *context;
    UINT (*read)(void *context, void *buffer, UINT count);
    BOOL (*seek)(void *context, DWORD offset);
};

// Reads a whole picture into a new moveable block (header, colours, bits);
// LOGO_OK, or a LOGO_ERR_ code with *block 0.
int logo_read_picture(const LogoSource &source, HGLOBAL *block);

// The block's header, colour table and bits, while it is locked.
struct LogoPicture {
    BITMAPINFOHEADER *header;
    RGBQUAD *colours; // header->biClrUsed entries
    BYTE *bits;
};
bool logo_lock(HGLOBAL block, LogoPicture *out);

// Entry 0 the background, then the picture's colours; 0 for a picture
// without a colour table or when the palette cannot be made.
HPALETTE logo_make_palette(HGLOBAL block, COLORREF backColor);

// Draws the picture with its top-left corner at (x, y), the palette
// selected and realised for the call only. mask and back: the colour-table
// entries equal to mask are drawn as back (replace false: as they are).
void logo_draw(HDC hdc, HGLOBAL block, HPALETTE palette, int x, int y, bool replace, COLORREF mask,
               COLORREF back);
