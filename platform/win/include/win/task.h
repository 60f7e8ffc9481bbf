/* Other programs: finding the top-level windows of every layer process of
 * the user, and starting programs.
 *
 * A task is a process: HTASK is the process id. The instance handle that the
 * program loader returns for a started program identifies its task (see
 * LayerTaskInstance); windows of another process report that same instance.
 */
#ifndef WIN_TASK_H
#define WIN_TASK_H

#include "types.h"
#include "user.h"

WIN_BEGIN_DECLS

/* Either name may be NULL (matches any). The class is compared without regard
 * to case, the title exactly. Windows of other processes are included. */
HWND FindWindow(LPCSTR lpClassName, LPCSTR lpWindowName);
/* Top-level windows of this and of the other processes, until proc returns
 * FALSE. Returns FALSE when proc stopped the walk. */
BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL EnumTaskWindows(HTASK hTask, WNDENUMPROC lpEnumFunc, LPARAM lParam);
/* The task of a window, NULL when it is not a window. */
HTASK GetWindowTask(HWND hwnd);

/* Results of WinExec and LoadModule below 32 (Windows 3.1 values). */
#define LOADER_OUT_OF_MEMORY 0
#define LOADER_FILE_NOT_FOUND 2
#define LOADER_PATH_NOT_FOUND 3
#define LOADER_INVALID_EXE 11

/* Starts a program: the first word of the command line names it (in quotes
 * when it has blanks), the rest are its arguments, split by the Windows C
 * runtime's rules (no shell is involved). A name without "/" is looked up in
 * the program directory (a ".exe" ending dropped: "ferrix.exe" runs
 * "ferrix"), then on PATH. The program finds nCmdShow in $PLOVAN_CMDSHOW.
 * Returns the instance handle (above 31) or a LOADER_ code. */
UINT WinExec(LPCSTR lpCmdLine, UINT nCmdShow);

/* The parameter block of LoadModule. The command line is a counted string:
 * its first byte is the length of the arguments that follow it. lpShow points
 * to two words: 2, then the show state. segEnv is ignored (the caller's
 * environment is passed on). */
typedef struct tagLOADPARMS {
    WORD segEnv;
    LPSTR lpszCmdLine;
    WORD FAR *lpShow;
    WORD FAR *lpReserved;
} LOADPARMS, FAR *LPLOADPARMS;

/* Starts the program lpModuleName (a name or a path, not split at blanks)
 * with the parameter block (LOADPARMS, or NULL for no arguments and a normal
 * window). Returns the instance handle or a LOADER_ code, as WinExec. */
HINSTANCE LoadModule(LPCSTR lpModuleName, LPVOID lpParameterBlock);

/* The instance handle that stands for a task across processes. Its low word
 * has bit 15 set and the low 15 bits of the process id, so a 16-bit copy of it
 * is above 31 and tells neighbouring processes apart; the whole value fits 32
 * bits (WinExec's UINT) and maps back to the task exactly. */
HINSTANCE LayerTaskInstance(HTASK hTask);
/* The task of such an instance handle; NULL when the value is not one. */
HTASK LayerInstanceTask(HINSTANCE hInstance);

WIN_END_DECLS

#endif
