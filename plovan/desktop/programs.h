/* Running other programs through the system's program loader, and watching
 * and closing them. */
#ifndef PLOVAN_DESKTOP_PROGRAMS_H
#define PLOVAN_DESKTOP_PROGRAMS_H

#include <windows.h>

WIN_BEGIN_DECLS

typedef struct RunningProgram {
    HINSTANCE instance; /* 0: nothing started */
    HWND window;        /* its main window when it is a layer program */
    HTASK task;
} RunningProgram;

/* Starts "program arguments" (program prefixed by the program directory
 * when inProgramDirectory). A loader result below 32 shows message 3134
 * with the command line as a warning; results 2 and 3 count as not
 * started. Returns 1 started, 0 not. */
int programs_run(HWND window, const char *program, const char *arguments, int inProgramDirectory, int show,
                 RunningProgram *out);
/* 1 while it runs. */
int programs_running(const RunningProgram *program);
/* Closes its window, or ends it. */
void programs_close(RunningProgram *program);
/* The user's editor ("notepad.exe" stands for it) on a file, or none. */
int programs_edit(HWND window, const char *file);

WIN_END_DECLS

#endif
