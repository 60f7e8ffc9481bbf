#include "desktop/programs.h"

int programs_run(HWND, const char *, const char *, int, int, RunningProgram *) { return 0; }
int programs_running(const RunningProgram *) { return 0; }
void programs_close(RunningProgram *) {}
int programs_edit(HWND, const char *) { return 0; }
