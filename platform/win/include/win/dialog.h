/* The dialog manager (USER): dialogs from templates, their keyboard
 * interface, and the helpers that work on dialog items.
 *
 * Values are the documented Windows 3.1 ones. The dialog window class is
 * "#32770" (MessageBox windows are of it too). A dialog's window extra bytes
 * are DLGWINDOWEXTRA long: DWL_MSGRESULT, DWL_DLGPROC and DWL_USER hold
 * pointer-sized values here.
 */
#ifndef WIN_DIALOG_H
#define WIN_DIALOG_H

#include "types.h"
#include "user.h"
#include "controls.h"

WIN_BEGIN_DECLS

typedef BOOL (*DLGPROC)(HWND hwndDlg, UINT msg, WPARAM wParam, LPARAM lParam);

/* Dialog styles */
#define DS_ABSALIGN 0x0001L
#define DS_SYSMODAL 0x0002L
#define DS_LOCALEDIT 0x0020L
#define DS_SETFONT 0x0040L
#define DS_MODALFRAME 0x0080L
#define DS_NOIDLEMSG 0x0100L

/* Dialog messages */
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

/* WM_GETDLGCODE answers are in controls.h. */

/* Window extra bytes of the dialog class */
#define DLGWINDOWEXTRA 30
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8

/* WM_ENTERIDLE wParam */
#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2

/* Dialog boxes. A template name is a string or MAKEINTRESOURCE(n). The
 * modal calls return -1 when the dialog could not be made (no template, a
 * template that does not parse, a control class that does not exist). */
int DialogBox(HINSTANCE hinst, LPCSTR lpszTemplate, HWND hwndOwner, DLGPROC dlgprc);
int DialogBoxParam(HINSTANCE hinst, LPCSTR lpszTemplate, HWND hwndOwner, DLGPROC dlgprc, LPARAM lParamInit);
HWND CreateDialog(HINSTANCE hinst, LPCSTR lpszTemplate, HWND hwndOwner, DLGPROC dlgprc);
HWND CreateDialogParam(HINSTANCE hinst, LPCSTR lpszTemplate, HWND hwndOwner, DLGPROC dlgprc, LPARAM lParamInit);
/* FALSE for a window that is no dialog. A modeless dialog is hidden, not
 * destroyed, as Windows. */
BOOL EndDialog(HWND hwndDlg, int nResult);
LRESULT DefDlgProc(HWND hwndDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND hwndDlg, MSG *lpmsg);
/* Dialog units to pixels by the dialog's font; FALSE for no dialog. */
BOOL MapDialogRect(HWND hwndDlg, RECT *lprc);
/* LOWORD: width unit, HIWORD: height unit of the system font. */
DWORD GetDialogBaseUnits(void);

HWND GetNextDlgTabItem(HWND hwndDlg, HWND hwndCtrl, BOOL fPrevious);
HWND GetNextDlgGroupItem(HWND hwndDlg, HWND hwndCtrl, BOOL fPrevious);
void CheckDlgButton(HWND hwndDlg, int idButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hwndDlg, int idButton);
void CheckRadioButton(HWND hwndDlg, int idFirstButton, int idLastButton, int idCheckButton);

WIN_END_DECLS

#endif
