// Other programs: started by the program loader, found by their window,
// watched and closed.
#include "desktop/programs.h"

#include "shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <strings.h>

namespace {

constexpr UINT kLoaderFailure = 32;
constexpr char kEditorStandIn[] = "notepad";
constexpr char kDesktopOpener[] = "xdg-open";

struct WindowSearch {
    HINSTANCE instance;
    HWND found;
};

BOOL CALLBACK find_by_instance(HWND hwnd, LPARAM lParam)
{
    WindowSearch *search = reinterpret_cast<WindowSearch *>(lParam);
    if ((HINSTANCE)GetWindowWord(hwnd, GWW_HINSTANCE) != search->instance)
        return TRUE;
    HWND parent = GetParent(hwnd);
    search->found = parent ? parent : hwnd;
    return FALSE;
}

// The window still belongs to the program that was started.
int owns_window(const RunningProgram *p)
{
    return p->window && IsWindow(p->window) && GetWindowTask(p->window) == p->task &&
           (HINSTANCE)GetWindowWord(p->window, GWW_HINSTANCE) == p->instance;
}

int is_editor_stand_in(const char *name)
{
    const size_t n = sizeof kEditorStandIn - 1;
    return strncasecmp(name, kEditorStandIn, n) == 0 && (name[n] == 0 || strcasecmp(name + n, ".exe") == 0);
}

} // namespace

int programs_quote(const char *argument, char *out, int size)
{
    if (!argument || !out || size <= 0)
        return 0;
    const int plain = argument[0] && !std::strpbrk(argument, " \t\"");
    int n = 0;
    auto put = [&](char c) {
        if (n + 1 >= size)
            return false;
        out[n++] = c;
        return true;
    };
    if (plain) {
        for (const char *p = argument; *p; p++)
            if (!put(*p))
                return 0;
        out[n] = 0;
        return 1;
    }
    // The Windows C runtime's rules: backslashes count only before a quote.
    if (!put('"'))
        return 0;
    int slashes = 0;
    for (const char *p = argument; *p; p++) {
        if (*p == '\\') {
            slashes++;
        } else if (*p == '"') {
            for (int i = 0; i < slashes + 1; i++)
                if (!put('\\'))
                    return 0;
            slashes = 0;
        } else {
            slashes = 0;
        }
        if (!put(*p))
            return 0;
    }
    for (int i = 0; i < slashes; i++)
        if (!put('\\'))
            return 0;
    if (!put('"'))
        return 0;
    out[n] = 0;
    return 1;
}

int programs_run_line(HWND window, const char *commandLine, int show, RunningProgram *out)
{
    RunningProgram scratch;
    RunningProgram *p = out ? out : &scratch;
    std::memset(p, 0, sizeof *p);
    p->startResult = PROGRAM_NOT_FOUND;
    if (!commandLine || !commandLine[0] || std::strcmp(commandLine, " ") == 0)
        return 0;
    const UINT result = WinExec(commandLine, (UINT)show);
    if (result < kLoaderFailure) {
        if (window)
            shell_message(window, MSG_PROGRAM_NOT_STARTED, commandLine, MB_ICONEXCLAMATION);
        p->startResult = result == LOADER_FILE_NOT_FOUND || result == LOADER_PATH_NOT_FOUND ? PROGRAM_NOT_FOUND
                                                                                           : PROGRAM_FAILED;
        return 0;
    }
    p->instance = (HINSTANCE)(UINT_PTR)result;
    p->task = LayerInstanceTask(p->instance);
    p->startResult = PROGRAM_STARTED;
    programs_find_window(p);
    return 1;
}

int programs_run(HWND window, const char *program, const char *arguments, int inProgramDirectory, int show,
                 RunningProgram *out)
{
    char path[SETTINGS_PATH_MAX * 2];
    const SettingsBlock *block = shell_settings(window);
    std::snprintf(path, sizeof path, "%s%s", inProgramDirectory && block ? block->programDirectory : "",
                  program ? program : "");
    char line[SETTINGS_PATH_MAX * 6];
    char quoted[SETTINGS_PATH_MAX * 4];
    if (path[0] && !programs_quote(path, quoted, (int)sizeof quoted))
        quoted[0] = 0;
    if (!path[0])
        quoted[0] = 0;
    const int n = std::snprintf(line, sizeof line, "%s %s", quoted, arguments ? arguments : "");
    if (n < 0 || n >= (int)sizeof line) {
        // A command line cut short would run something else.
        if (out) {
            std::memset(out, 0, sizeof *out);
            out->startResult = PROGRAM_FAILED;
        }
        shell_message(window, MSG_PROGRAM_NOT_STARTED, path, MB_ICONEXCLAMATION);
        return 0;
    }
    return programs_run_line(window, line, show, out);
}

HWND programs_find_window(RunningProgram *program)
{
    if (!program || !program->instance)
        return nullptr;
    if (program->window)
        return program->window;
    WindowSearch search{program->instance, nullptr};
    EnumWindows(find_by_instance, reinterpret_cast<LPARAM>(&search));
    if (search.found && GetWindowTask(search.found) == program->task)
        program->window = search.found;
    return program->window;
}

int programs_running(const RunningProgram *program)
{
    if (!program || !program->instance)
        return 0;
    if (program->window)
        return owns_window(program);
    // Not a layer program (or its window is still to come): the process.
    // A record that kept only the instance still names its task.
    const HTASK task = program->task ? program->task : LayerInstanceTask(program->instance);
    return task && IsTask(task);
}

void programs_close(RunningProgram *program)
{
    if (!program || !program->instance)
        return;
    programs_find_window(program);
    if (owns_window(program)) {
        PostMessage(program->window, WM_CLOSE, 0, 0);
        HWND parent = GetParent(program->window);
        if (parent)
            PostMessage(parent, WM_CLOSE, 0, 0);
    } else if (!program->window && program->task && IsTask(program->task)) {
        kill((pid_t)(UINT_PTR)program->task, SIGTERM);
    }
}

void programs_editor(HWND window, char *out, int size)
{
    const SettingsBlock *block = shell_settings(window);
    const char *editor = block && block->editor[0] && !is_editor_stand_in(block->editor) ? block->editor : nullptr;
    if (!editor) {
        const char *visual = std::getenv("VISUAL");
        const char *plain = std::getenv("EDITOR");
        editor = visual && visual[0] ? visual : plain && plain[0] ? plain : kDesktopOpener;
    }
    std::snprintf(out, (size_t)size, "%s", editor);
}

int programs_edit(HWND window, const char *file)
{
    char editor[SETTINGS_PATH_MAX];
    programs_editor(window, editor, (int)sizeof editor);
    char quoted[SETTINGS_PATH_MAX * 4] = "";
    if (file && file[0] && !programs_quote(file, quoted, (int)sizeof quoted))
        return 0;
    char line[SETTINGS_PATH_MAX * 5];
    const int n = std::snprintf(line, sizeof line, "%s %s", editor, quoted);
    if (n < 0 || n >= (int)sizeof line)
        return 0;
    return programs_run_line(window, line, SW_SHOWNORMAL, nullptr);
}
