/* Menus and accelerator tables (USER): the objects and their logic.
 *
 * Values are the documented Windows 3.1 ones. Where Windows 3.1 passes a
 * pop-up menu's handle in the UINT id of AppendMenu/InsertMenu/ModifyMenu,
 * the id is pointer-sized here (UINT_PTR) so the handle fits.
 *
 * MF_BYCOMMAND finds the first item with that id in the menu or, depth
 * first, in its pop-ups, as Windows does. DestroyMenu and DeleteMenu destroy
 * the pop-ups they take away; RemoveMenu does not.
 */
#ifndef WIN_MENU_H
#define WIN_MENU_H

#include "types.h"
#include "user.h"

WIN_BEGIN_DECLS

#define MF_INSERT 0x0000
#define MF_CHANGE 0x0080
#define MF_APPEND 0x0100
#define MF_DELETE 0x0200
#define MF_REMOVE 0x1000

#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400

#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_USECHECKBITMAPS 0x0200
#define MF_STRING 0x0000
#define MF_BITMAP 0x0004
#define MF_OWNERDRAW 0x0100
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_UNHILITE 0x0000
#define MF_HILITE 0x0080
#define MF_SYSMENU 0x2000
#define MF_HELP 0x4000
#define MF_MOUSESELECT 0x8000
/* Last item of a level in a menu template. */
#define MF_END 0x0080

/* GetMenuState, CheckMenuItem and EnableMenuItem give this for no such item. */
#define MENU_NO_ITEM ((UINT)-1)

typedef struct tagMENUITEMTEMPLATEHEADER {
    WORD versionNumber;
    WORD offset;
} MENUITEMTEMPLATEHEADER;

HMENU CreateMenu(void);
HMENU CreatePopupMenu(void);
BOOL DestroyMenu(HMENU hmenu);
BOOL IsMenu(HMENU hmenu);
BOOL AppendMenu(HMENU hmenu, UINT fuFlags, UINT_PTR idNewItem, LPCSTR lpNewItem);
/* uPosition (UINT)-1 with MF_BYPOSITION appends. */
BOOL InsertMenu(HMENU hmenu, UINT uPosition, UINT fuFlags, UINT_PTR idNewItem, LPCSTR lpNewItem);
BOOL ModifyMenu(HMENU hmenu, UINT uPosition, UINT fuFlags, UINT_PTR idNewItem, LPCSTR lpNewItem);
BOOL DeleteMenu(HMENU hmenu, UINT uPosition, UINT fuFlags);
BOOL RemoveMenu(HMENU hmenu, UINT uPosition, UINT fuFlags);
HMENU GetSubMenu(HMENU hmenu, int nPos);
/* -1 for an invalid menu. */
int GetMenuItemCount(HMENU hmenu);
/* (UINT)-1 for a pop-up or no item; 0 for a separator. */
UINT GetMenuItemID(HMENU hmenu, int pos);
/* Copies at most cchMax - 1 characters; returns the number copied. */
int GetMenuString(HMENU hmenu, UINT idItem, LPSTR lpsz, int cchMax, UINT fuFlags);
/* The item's MF_ flags; for a pop-up, its item count in the high byte. */
UINT GetMenuState(HMENU hmenu, UINT idItem, UINT fuFlags);
/* Previous MF_CHECKED/MF_UNCHECKED state, or MENU_NO_ITEM. */
DWORD CheckMenuItem(HMENU hmenu, UINT idCheckItem, UINT uCheck);
/* Previous MF_ENABLED/MF_GRAYED/MF_DISABLED state, or MENU_NO_ITEM. */
BOOL EnableMenuItem(HMENU hmenu, UINT idEnableItem, UINT uEnable);
HMENU LoadMenu(HINSTANCE hinst, LPCSTR lpszMenuName);
/* A menu template as described in win/resource.h (Windows 3.1 layout). */
HMENU LoadMenuIndirect(const void *lpmt);

/* TrackPopupMenu: the menu's left edge, centre or right edge at x; with
 * TPM_RIGHTBUTTON the right button chooses too. The chosen command is posted
 * to hwnd as WM_COMMAND. FALSE when the menu or window is not valid, or a
 * menu is being tracked already. */
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
BOOL TrackPopupMenu(HMENU hmenu, UINT fuFlags, int x, int y, int nReserved, HWND hwnd, const RECT *lprc);
/* The window's system menu as a copy the program may change (its items reach
   the window as WM_SYSCOMMAND); bRevert TRUE gives the default back (NULL). */
HMENU GetSystemMenu(HWND hwnd, BOOL bRevert);

/* ---- Layer calls ------------------------------------------------------- */

/* LoadMenuIndirect with the template's size known: NULL for a template that
 * is cut short or malformed, instead of reading past it. */
HMENU LayerLoadMenuTemplate(const void *data, DWORD size);

/* ---- Accelerators ------------------------------------------------------ */

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
/* Last entry of an accelerator table resource. */
#define FACCEL_END 0x80

typedef struct tagACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
} ACCEL;

HACCEL LoadAccelerators(HINSTANCE hinst, LPCSTR lpszTableName);
/* Key-down (WM_KEYDOWN, WM_SYSKEYDOWN) messages match FVIRTKEY entries with
 * the Shift, Ctrl and Alt state of the moment; character messages (WM_CHAR,
 * WM_SYSCHAR for FALT entries) match the others. A match sends hwnd
 * WM_COMMAND (wParam the command, lParam MAKELPARAM(0, 1)) and returns
 * nonzero; 0 when nothing matched. */
int TranslateAccelerator(HWND hwnd, HACCEL haccl, const MSG *lpmsg);
/* Tables made at run time; a table from LoadAccelerators lives as long as
 * the process. */
HACCEL CreateAcceleratorTable(const ACCEL *lpaccl, int cEntries);
BOOL DestroyAcceleratorTable(HACCEL haccel);

WIN_END_DECLS

#endif
