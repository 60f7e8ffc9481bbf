/* Files dropped from the desktop's file manager (SHELL).
 *
 * A window that called DragAcceptFiles (or any window inside it) gets
 * WM_DROPFILES with wParam an HDROP when files are dropped on it; the names
 * are the system's own path names, as the file calls take them. The HDROP
 * is the receiver's to free with DragFinish.
 */
#ifndef WIN_SHELLAPI_H
#define WIN_SHELLAPI_H

#include "types.h"

WIN_BEGIN_DECLS

DECLARE_HANDLE(HDROP);

void DragAcceptFiles(HWND hwnd, BOOL fAccept);
/* iFile 0xFFFF (or -1): the number of files. lpszFile NULL: the length of
 * that name without its zero. Otherwise copies at most cb - 1 characters
 * and a zero and returns the number copied; 0 for no such file. */
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cb);
/* The drop point in the client coordinates of the window that got the
 * files; TRUE when it was in the client area. */
BOOL DragQueryPoint(HDROP hDrop, POINT *lppt);
void DragFinish(HDROP hDrop);

WIN_END_DECLS

#endif
