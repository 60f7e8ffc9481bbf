// Ferrix's entry point: start-up and the message loop.
#include "app.h"

#include <winsock.h>

using namespace ferrix;

namespace {

const char kFallbackLibrary[] = "english.dll";
const char kAccelerators[] = "FERRIX";

// The one optional argument, without the quotes the command line may hold.
std::string argument(LPSTR cmdLine)
{
    std::string arg = cmdLine ? cmdLine : "";
    while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t'))
        arg.pop_back();
    while (!arg.empty() && (arg.front() == ' ' || arg.front() == '\t'))
        arg.erase(0, 1);
    if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"')
        arg = arg.substr(1, arg.size() - 2);
    return arg;
}

HINSTANCE load_language(const std::string &name)
{
    HINSTANCE lib = LoadLibrary(name.c_str());
    if (reinterpret_cast<uintptr_t>(lib) < HINSTANCE_ERROR)
        lib = LoadLibrary(kFallbackLibrary);
    return reinterpret_cast<uintptr_t>(lib) < HINSTANCE_ERROR ? nullptr : lib;
}

int run_loop(App &a)
{
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        if (a.findDialog && IsDialogMessage(a.findDialog, &msg))
            continue;
        if (a.accelerators && TranslateAccelerator(a.window, a.accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}

} // namespace

int PASCAL WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int show)
{
    App &a = app();
    a.instance = instance;
    a.programDir = program_directory(instance);
    std::string ini = find_settings_file(argument(cmdLine), a.programDir);
    if (ini.empty()) {
        a.strings = load_language(kFallbackLibrary);
        message_box(kTxtNoWindowsDir, std::string(), MB_ICONSTOP);
        return 1;
    }
    a.settings = read_settings(ini, a.programDir);
    a.noLog = a.settings.logFile.empty();
    a.strings = load_language(a.settings.language);
    if (!a.strings)
        return kExitNoLanguage;
    if (!register_class(instance) || !create_main_window(instance))
        return 1;
    a.accelerators = LoadAccelerators(instance, kAccelerators);
    ShowWindow(a.window, show);
    UpdateWindow(a.window);
    WSADATA wsa;
    a.networkUp = WSAStartup(MAKEWORD(1, 1), &wsa) == 0;
    if (!a.networkUp)
        message_box(kTxtNoNetwork, std::string(), MB_ICONSTOP);
    else
        server_start(a);
    int rc = run_loop(a);
    FreeLibrary(a.strings);
    a.strings = nullptr;
    return rc;
}
