/* Running other programs through the system's program loader, and watching
 * and closing them. */
#ifndef PLOVAN_DESKTOP_PROGRAMS_H
#define PLOVAN_DESKTOP_PROGRAMS_H

#include <windows.h>

WIN_BEGIN_DECLS

/* startResult values. */
#define PROGRAM_STARTED 1
#define PROGRAM_NOT_FOUND (-1) /* nothing to run, or file or path not found */
#define PROGRAM_FAILED (-2)    /* any other loader failure */

/* Warning shown when the loader refuses a command line. */
#define MSG_PROGRAM_NOT_STARTED 3134

typedef struct RunningProgram {
    HINSTANCE instance; /* 0: nothing started */
    HWND window;        /* its main window when it is a layer program */
    HTASK task;
    int startResult;    /* PROGRAM_ */
} RunningProgram;

/* Starts "program arguments" (program prefixed by the program directory
 * when inProgramDirectory). A loader result below 32 shows message 3134
 * with the command line as a warning; results 2 and 3 count as not
 * started. Returns 1 started, 0 not. */
int programs_run(HWND window, const char *program, const char *arguments, int inProgramDirectory, int show,
                 RunningProgram *out);
/* The same with the command line made already (no warning window when
 * window is null). */
int programs_run_line(HWND window, const char *commandLine, int show, RunningProgram *out);
/* Looks for the program's top-level window when none was found yet;
 * returns it or 0. */
HWND programs_find_window(RunningProgram *program);
/* 1 while it runs. */
int programs_running(const RunningProgram *program);
/* Closes its window, or ends it. */
void programs_close(RunningProgram *program);
/* The user's editor ("notepad.exe" stands for it) on a file, or none. */
int programs_edit(HWND window, const char *file);
/* The command of the user's editor: EDITOR of the settings unless it is
 * empty or "notepad", else $VISUAL, $EDITOR or xdg-open. */
void programs_editor(HWND window, char *out, int size);
/* One argument quoted for the loader's splitting (blanks, quotes and
 * backslashes before them survive). Returns 0 when it does not fit. */
int programs_quote(const char *argument, char *out, int size);

WIN_END_DECLS

#endif
