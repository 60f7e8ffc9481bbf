// main() for programs that define WinMain.
//
// hInstance is the program's module (GetModuleHandle(NULL)). hPrevInstance
// is always NULL: every copy is a process of its own with its own window
// classes, so each copy must register them, which is what a Windows 3.1
// program does when it sees no previous instance. Copies find each other
// through their windows instead (FindWindow works across processes).
//
// lpCmdLine is the arguments after the program name joined with single
// blanks; an argument that is empty or holds a blank or a tab is put in
// double quotes, so that a Windows-style parser splits the text back into
// the same arguments. (A double quote inside an argument is passed on as it
// is; Windows 3.1 command lines have no way to escape one either.)
//
// nCmdShow is SW_SHOWNORMAL, or the show state a starting program left in
// $PLOVAN_CMDSHOW (the program loader passes WinExec's nCmdShow that way).
#include "windows.h"

#include <cstdlib>
#include <string>

namespace {

constexpr int SHOW_STATE_MAX = 10; // SW_SHOWDEFAULT

std::string command_line(int argc, char **argv)
{
    std::string cmd;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (i > 1)
            cmd += ' ';
        if (a.empty() || a.find_first_of(" \t") != std::string::npos)
            cmd += '"' + a + '"';
        else
            cmd += a;
    }
    return cmd;
}

int show_state()
{
    const char *env = getenv("PLOVAN_CMDSHOW");
    if (!env || !*env)
        return SW_SHOWNORMAL;
    char *end = nullptr;
    long v = strtol(env, &end, 10);
    if (*end != '\0' || v < 0 || v > SHOW_STATE_MAX)
        return SW_SHOWNORMAL;
    return int(v);
}

} // namespace

int main(int argc, char **argv)
{
    // The program may keep the pointer for its whole life.
    static std::string cmd = command_line(argc, argv);
    int show = show_state();
    // Programs it starts get their own show state, not this one.
    unsetenv("PLOVAN_CMDSHOW");
    return WinMain(GetModuleHandle(nullptr), nullptr, cmd.data(), show);
}
