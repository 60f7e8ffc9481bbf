/* The clipboard (USER).
 *
 * CF_TEXT is the system's clipboard text: bytes in Windows-1252 with CR LF
 * line ends here, Unicode with LF line ends on the system side, so text
 * copied in a program of this system pastes into any desktop program and
 * back. A character that Windows-1252 cannot show reads as '?'. CF_OEMTEXT
 * is made from it (code page 437). Other formats stay within the process
 * that set them. SetClipboardData with a NULL handle promises a format: the
 * owner gets WM_RENDERFORMAT when it is read (promised text: when any
 * program pastes it) and WM_RENDERALLFORMATS before it is destroyed; while
 * rendering it calls SetClipboardData without opening the clipboard.
 */
#ifndef WIN_CLIPBOARD_H
#define WIN_CLIPBOARD_H

#include "types.h"

WIN_BEGIN_DECLS

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

/* FALSE when the clipboard is open already. */
BOOL OpenClipboard(HWND hwnd);
BOOL CloseClipboard(void);
/* The clipboard must be open; the opener becomes the owner. */
BOOL EmptyClipboard(void);
/* The clipboard must be open. It takes the global memory block; the caller
 * must not use or free it afterwards. Returns the handle, NULL on failure. */
HANDLE SetClipboardData(UINT uFormat, HANDLE hData);
/* The clipboard must be open. The block belongs to the clipboard: read it,
 * do not free it; it lasts until the clipboard changes or is read again. */
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT uFormat);
int CountClipboardFormats(void);
UINT EnumClipboardFormats(UINT uFormat);
HWND GetClipboardOwner(void);
HWND GetOpenClipboardWindow(void);
/* A format number shared with RegisterWindowMessage's names (0xC000 and up). */
UINT RegisterClipboardFormat(LPCSTR lpszFormat);
int GetClipboardFormatName(UINT uFormat, LPSTR lpszFormatName, int cchMaxCount);

WIN_END_DECLS

#endif
