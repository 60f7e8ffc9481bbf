// Entry point of the terminal program.
#include "shell.h"

int PASCAL WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showState)
{
    return shell_run(instance, commandLine, showState);
}
