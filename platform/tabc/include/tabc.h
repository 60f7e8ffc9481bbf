/* The tab control kit ("tabc.dll", libtabc.so here): a notebook control of
 * the class TABC_CLASS that a dialog template names. Loading the library
 * registers the class; freeing it unregisters it.
 *
 * Pages come from dialog templates: their controls become children of the
 * dialog that holds the tab control (so GetDlgItem, the dialog's commands
 * and its keyboard interface work as on one dialog), placed inside the tab
 * control by the dialog's units and shown only while their page is current.
 * A page's tab shows its template's caption.
 *
 * The control tells its parent of a change made by the user with WM_COMMAND
 * (wParam its id, lParam MAKELPARAM(low word of its handle, code)):
 * TABCN_CHANGING before the change, where a result of 0 keeps the page (a
 * dialog procedure gives the result in DWL_MSGRESULT), then TABCN_CHANGED.
 * A change by TABC_SETCURSEL tells nothing.
 */
#ifndef TABC_H
#define TABC_H

#include "windows.h"

#define TABC_CLASS "TabCtrl"

/* wParam: the module of the template, lParam: its name. The new page's
 * number, or -1 when the template cannot be read or its controls made. The
 * first page added becomes the current one. */
#define TABC_ADDPAGE (WM_USER + 0)
/* The current page's number, -1 when there are no pages. */
#define TABC_GETCURSEL (WM_USER + 4)
/* wParam: the page to make current. The page that was current, or -1 for a
 * number that names no page. */
#define TABC_SETCURSEL (WM_USER + 5)

#define TABCN_CHANGED 1036
#define TABCN_CHANGING 1037

#endif
