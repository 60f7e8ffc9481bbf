// A stand-in for one copy of the terminal program:
//   shell_instance_probe SETTINGS REPORT
// Makes a main window of the program's class, counts the running copies,
// applies MAXINSTANCE of SETTINGS, and writes "COUNT allowed" or
// "COUNT refused" into REPORT. A refused copy ends at once with exit code
// PROBE_REFUSED; an allowed one runs until its window is closed.
#include "cmdline.h"
#include "directory/settings.h"

#include <cstdio>

namespace {

const int PROBE_REFUSED = 3;
const int PROBE_FAILED = 1;

LRESULT CALLBACK probe_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

bool report(const char *path, int count, const char *verdict)
{
    FILE *out = std::fopen(path, "w");
    if (!out)
        return false;
    std::fprintf(out, "%d %s\n", count, verdict);
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return PROBE_FAILED;
    WNDCLASS wc{};
    wc.lpfnWndProc = probe_proc;
    wc.lpszClassName = PLOVAN_WINDOW_CLASS;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    if (!RegisterClass(&wc))
        return PROBE_FAILED;
    HWND hwnd = CreateWindow(PLOVAN_WINDOW_CLASS, "Plovan", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 100,
                             100, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd)
        return PROBE_FAILED;

    static SettingsBlock block{};
    std::snprintf(block.settingsFile, sizeof block.settingsFile, "%s", argv[1]);
    block.maxInstancePresent = settings_key_present(SETTINGS_TERM_SECTION, "MAXINSTANCE", argv[1]);
    block.maxInstance = settings_read_number(SETTINGS_TERM_SECTION, "MAXINSTANCE", "", argv[1]);
    int count = instances_count();
    if (instances_check(&block, count) == INSTANCES_REFUSED) {
        DestroyWindow(hwnd);
        return report(argv[2], count, "refused") ? PROBE_REFUSED : PROBE_FAILED;
    }
    if (!report(argv[2], count, "allowed"))
        return PROBE_FAILED;
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}
