// Entry point of the terminal program.
#include "shell.h"

int PASCAL WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
