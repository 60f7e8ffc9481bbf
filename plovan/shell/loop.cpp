// The entry point's work: the window class, the main window, the message
// loop with the Edit accelerators, and the two message pumps.
#include "shell.h"

namespace {

// Windows 3.1: a hidden show state with a command line shows normally.
int show_state(int requested, const char *commandLine)
{
    if (requested == SW_HIDE && commandLine && commandLine[0])
        return SW_SHOWNORMAL;
    return requested;
}

} // namespace

int shell_register_class(HINSTANCE instance)
{
    WNDCLASS wc = {};
    wc.style = 0;
    wc.lpfnWndProc = PLOVANPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = SHELL_WINDOW_EXTRA;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(SHELL_ICON));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = SHELL_CLASS;
    return RegisterClass(&wc) ? 1 : 0;
}

HWND shell_create_main_window(HINSTANCE instance, int showState)
{
    ShellProcess *p = shell_process();
    p->instanceHandle = instance;
    p->startShowState = showState;
    HWND window = CreateWindow(SHELL_CLASS, SHELL_TITLE, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                               CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, nullptr);
    p->mainWindow = window;
    if (!window || p->shuttingDown)
        return window;
    // A copy that start-up refused closes again without being seen.
    SettingsBlock *block = shell_settings(window);
    if (block && block->closeWithoutAsking)
        return window;
    ShowWindow(window, show_state(showState, p->commandLineText));
    UpdateWindow(window);
    return window;
}

int shell_message_loop(void)
{
    ShellProcess *p = shell_process();
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        if (p->shuttingDown || !shell_tty(p->mainWindow))
            return 0;
        SettingsBlock *block = shell_settings(p->mainWindow);
        if (block->accelerators && p->editAccelerators &&
            TranslateAccelerator(p->mainWindow, p->editAccelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return int(msg.wParam);
}

int shell_run(HINSTANCE instance, const char *commandLine, int showState)
{
    ShellProcess *p = shell_process();
    p->instanceHandle = instance;
    p->commandLineText = commandLine ? commandLine : "";
    p->commandLineConnect = p->commandLineText[0] ? 1 : 0;
    p->editAccelerators = LoadAccelerators(instance, SHELL_EDIT_ACCELERATORS);
    if (!shell_register_class(instance))
        return 0;
    HWND window = shell_create_main_window(instance, showState);
    int result = window ? shell_message_loop() : 0;
    if (p->exitCode)
        result = p->exitCode;
    // The blocks outlive the window: freed once nothing can reach them.
    shell_free_blocks(p->terminal);
    p->terminal = nullptr;
    return result;
}

int pumpMessages(void)
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT)
            return 1; // left queued for the main loop
        PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

int pumpKeyboardMessages(void)
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}
