// A program with WinMain: prints what its entry point was given and ends
// with exit code 7.
#include "windows.h"

#include <cstdio>

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    printf("instance=%s prev=%s show=%d cmd=[%s]\n", hInstance == GetModuleHandle(NULL) ? "program" : "other",
           hPrevInstance ? "set" : "null", nCmdShow, lpCmdLine);
    return 7;
}
