/* KERNEL: global and local memory, modules and instances, tasks, strings.
 *
 * Values are the documented Windows 3.1 ones.
 *
 * Memory. Every block this layer hands out is zero-filled, whatever the
 * flags: GMEM_ZEROINIT is honoured by doing it always, and the part a
 * GlobalReAlloc/LocalReAlloc adds is zero-filled too. A GMEM_FIXED block's
 * handle is its address (as in Win32, so both GlobalLock(h) and using h as a
 * pointer work); a moveable block has a handle that is not an address and
 * must be locked. Handles are checked: a freed or made-up handle gives the
 * documented failure (NULL, 0, GMEM_INVALID_HANDLE) and nothing is touched.
 * Moveable handles are never reused, so a stale one stays invalid; a fixed
 * block's address can of course come back from a later allocation.
 *
 * Local memory: each module (the program and every shared library) has its
 * own local heap: LocalAlloc puts the block in the heap of the module whose
 * code called it (found from the return address), and the heap is released
 * with everything in it when the module is unloaded. A local handle works
 * from any module: a compiler's tail call can make the caller's caller look
 * like the allocating module, so refusing other modules would break sound
 * programs.
 *
 * Modules. HMODULE == HINSTANCE == the module's handle; the program's own
 * instance is GetModuleHandle(NULL). LoadLibrary maps a Windows name
 * ("english.dll", "WINSOCK.DLL", "QRXVT100") to lib<lower-case stem>.so, then
 * <lower-case stem>.so, then the name as given, in the program directory (the
 * directory of the executable). A name with a "/" is a path: an absolute path
 * is taken as the caller gave it (same mapping in its directory); a relative
 * path is taken below the program directory and must not leave it (".."
 * components are refused). Errors are Windows 3.1's small values below
 * HINSTANCE_ERROR.
 */
#ifndef WIN_KERNEL_H
#define WIN_KERNEL_H

#include <stdarg.h>

#include "types.h"

WIN_BEGIN_DECLS

DWORD GetVersion(void);

/* ---- Global memory ----------------------------------------------------- */

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_LOWER GMEM_NOT_BANKED
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_NOTIFY 0x4000
#define GMEM_VALID_FLAGS 0x7F72
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

/* GlobalFlags results */
#define GMEM_DISCARDED 0x4000
#define GMEM_LOCKCOUNT 0x00FF
#define GMEM_INVALID_HANDLE 0x8000

HGLOBAL GlobalAlloc(UINT fuAlloc, DWORD cbAlloc);
/* Grows or shrinks a block. A locked moveable block, or a fixed block, only
 * moves when GMEM_MOVEABLE is given (a fixed block then gets a new handle, its
 * new address); otherwise growing it past its place fails with NULL and the
 * block is left as it was. Size 0 with GMEM_MOVEABLE discards an unlocked
 * moveable block. GMEM_MODIFY changes GMEM_DISCARDABLE only. */
HGLOBAL GlobalReAlloc(HGLOBAL hglb, DWORD cbNewSize, UINT fuAlloc);
/* NULL on success, the handle when it could not be freed. */
HGLOBAL GlobalFree(HGLOBAL hglb);
/* Counted; NULL for an invalid or discarded block. */
void *GlobalLock(HGLOBAL hglb);
/* TRUE while the block stays locked, FALSE once the count reaches 0 (or it
 * was not locked, or the handle is invalid). */
BOOL GlobalUnlock(HGLOBAL hglb);
DWORD GlobalSize(HGLOBAL hglb);
/* The handle of the block that starts at this address (a locked pointer). */
HGLOBAL GlobalHandle(LPCVOID pMem);
UINT GlobalFlags(HGLOBAL hglb);
DWORD GlobalCompact(DWORD dwMinFree);
#define GlobalDiscard(h) GlobalReAlloc((h), 0L, GMEM_MOVEABLE)

/* ---- Local memory ------------------------------------------------------ */

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_DISCARDABLE 0x0F00
#define LMEM_VALID_FLAGS 0x0F72
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define NONZEROLHND LMEM_MOVEABLE
#define NONZEROLPTR LMEM_FIXED

/* LocalFlags results */
#define LMEM_DISCARDED 0x4000
#define LMEM_LOCKCOUNT 0x00FF
#define LMEM_INVALID_HANDLE 0x8000

HLOCAL LocalAlloc(UINT fuAllocFlags, UINT fuAlloc);
HLOCAL LocalReAlloc(HLOCAL hloc, UINT fuNewSize, UINT fuFlags);
HLOCAL LocalFree(HLOCAL hloc);
void *LocalLock(HLOCAL hloc);
BOOL LocalUnlock(HLOCAL hloc);
UINT LocalSize(HLOCAL hloc);
HLOCAL LocalHandle(LPCVOID pMem);
UINT LocalFlags(HLOCAL hloc);
UINT LocalCompact(UINT uMinFree);
#define LocalDiscard(h) LocalReAlloc((h), 0, LMEM_MOVEABLE)

/* ---- Modules and instances --------------------------------------------- */

/* A module handle below this value is an error code (Windows 3.1). */
#define HINSTANCE_ERROR 32
/* Error codes of LoadLibrary (and of the program loader), as Windows 3.1. */
#define LOAD_ERROR_OUT_OF_MEMORY 0
#define LOAD_ERROR_FILE_NOT_FOUND 2
#define LOAD_ERROR_PATH_NOT_FOUND 3
/* The file exists but is no loadable library here (dlopen refused it, also
 * when one of its own dependencies is missing). */
#define LOAD_ERROR_BAD_FORMAT 11

HINSTANCE LoadLibrary(LPCSTR lpszLibFileName);
/* Reference counted; the library is unloaded (and its local heap released)
 * when the count reaches 0. Libraries linked at build time are never unloaded. */
void FreeLibrary(HINSTANCE hinst);
/* By name only: an ordinal (MAKEINTRESOURCE) gives NULL, ordinals have no
 * meaning here. Only names defined by that module itself are found. A module
 * whose Windows names are also the C library's (the sockets library's
 * "socket", "send" ...) exports them as LAYER_EXPORT_PREFIX + name, so that
 * they do not take the place of the C library's in the whole process; the
 * plain name finds them. */
#define LAYER_EXPORT_PREFIX "win_"
FARPROC GetProcAddress(HINSTANCE hinst, LPCSTR lpszProcName);
/* NULL: the program. A name is mapped as by LoadLibrary and matched against
 * every loaded module, also those the dynamic linker loaded at start. */
HMODULE GetModuleHandle(LPCSTR lpszModuleName);
/* The module's real path (NULL: the program's); truncated to cbFileName - 1
 * characters. Returns the number of characters copied, 0 for an invalid
 * handle. */
int GetModuleFileName(HINSTANCE hinst, LPSTR lpszFileName, int cbFileName);
/* LoadLibrary count, plus one for a module linked at build time. */
int GetModuleUsage(HINSTANCE hinst);
/* Procedure instances mean nothing here: the procedure itself comes back. */
FARPROC MakeProcInstance(FARPROC lpProc, HINSTANCE hinst);
void FreeProcInstance(FARPROC lpProc);

/* The program's entry point, defined by the program. The winmain library's
 * main() calls it with the program's instance, no previous instance (every
 * copy is a process of its own), the arguments as one command line and the
 * show state. */
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

/* ---- Tasks ------------------------------------------------------------- */

/* HTASK is the process id. */
HTASK GetCurrentTask(void);
/* TRUE while the process is alive. */
BOOL IsTask(HTASK htask);
/* The tasks of this layer that this process knows of: itself. */
UINT GetNumTasks(void);

/* ---- Strings ----------------------------------------------------------- */

/* NULL arguments give NULL (lstrcpy, lstrcat) or 0 (lstrlen) instead of a crash. */
LPSTR lstrcpy(LPSTR lpszString1, LPCSTR lpszString2);
/* Copies at most cchCopy - 1 characters and always terminates. */
LPSTR lstrcpyn(LPSTR lpszString1, LPCSTR lpszString2, int cchCopy);
LPSTR lstrcat(LPSTR lpszString1, LPCSTR lpszString2);
int lstrlen(LPCSTR lpszString);
/* Alphabetic order as Windows' language driver compares (not byte order):
 * letters compare case-blind first, then a lower-case letter sorts before its
 * upper-case form ("a" < "A" < "b"). Windows-1252 letters fold as Latin-1. */
int lstrcmp(LPCSTR lpszString1, LPCSTR lpszString2);
int lstrcmpi(LPCSTR lpszString1, LPCSTR lpszString2);

/* Windows' format subset: %[-][#][0][width][.precision][h|l]type with types
 * d i u x X c s and p (pointer, as upper-case hex); %% is a percent sign. %d
 * and %ld both take a 32-bit int/LONG (h takes it as 16-bit). No floating
 * point and no '*' width, as in Windows: an unknown type letter is copied as
 * it stands. A NULL %s gives "(null)". Like Windows, never writes more than
 * WSPRINTF_MAX bytes (the terminating zero included); the result is the
 * number of characters written, without the zero. */
#define WSPRINTF_MAX 1024
int wsprintf(LPSTR lpszOut, LPCSTR lpszFmt, ...);
int wvsprintf(LPSTR lpszOut, LPCSTR lpszFmt, va_list arglist);

WIN_END_DECLS

#endif
