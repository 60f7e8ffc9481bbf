// FindWindow, EnumWindows, EnumTaskWindows and GetWindowTask over the
// top-level windows of this process and of the other layer processes of the
// user. The system's order here: processes by start, the most recent first;
// within a process, its z-order.
#include "remote.h"
#include "remote_endpoint.h"

#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace {

struct TopWindow {
    HWND hwnd;
    bool local;
    std::string class_name; // remote windows only: local ones are asked live
    std::string title;
};

std::vector<TopWindow> local_windows()
{
    std::vector<TopWindow> out;
    for (HWND hwnd : user_local_top_windows())
        out.push_back({hwnd, true, std::string(), std::string()});
    return out;
}

std::vector<TopWindow> all_top_windows()
{
    std::vector<RemoteWindow> others = remote_windows();
    unsigned long long mine = remote::process_start_time(getpid());
    std::vector<TopWindow> out;
    bool placed = false;
    for (const RemoteWindow &w : others) {
        pid_t pid = pid_t((uintptr_t)w.task);
        // Others come most recent first; this process goes before the first
        // one that started earlier than it.
        if (!placed && remote::process_start_time(pid) < mine) {
            for (TopWindow &t : local_windows())
                out.push_back(t);
            placed = true;
        }
        out.push_back({w.hwnd, false, w.class_name, w.title});
    }
    if (!placed)
        for (TopWindow &t : local_windows())
            out.push_back(t);
    return out;
}

bool matches(const TopWindow &w, LPCSTR class_name, LPCSTR title)
{
    if (w.local) {
        if (!IsWindow(w.hwnd))
            return false;
        char buf[256];
        if (class_name) {
            buf[0] = 0;
            GetClassName(w.hwnd, buf, sizeof buf);
            if (strcasecmp(buf, class_name) != 0)
                return false;
        }
        if (title) {
            buf[0] = 0;
            GetWindowText(w.hwnd, buf, sizeof buf);
            if (strcmp(buf, title) != 0)
                return false;
        }
        return true;
    }
    return (!class_name || strcasecmp(w.class_name.c_str(), class_name) == 0) &&
           (!title || w.title == title);
}

BOOL walk(const std::vector<TopWindow> &windows, WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc)
        return FALSE;
    for (const TopWindow &w : windows)
        if (!proc(w.hwnd, lParam))
            return FALSE;
    return TRUE;
}

} // namespace

HWND FindWindow(LPCSTR lpClassName, LPCSTR lpWindowName)
{
    // A class atom cannot be compared across processes.
    if (lpClassName && IS_INTRESOURCE(lpClassName))
        return nullptr;
    for (const TopWindow &w : all_top_windows())
        if (matches(w, lpClassName, lpWindowName))
            return w.hwnd;
    return nullptr;
}

BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) { return walk(all_top_windows(), lpEnumFunc, lParam); }

BOOL EnumTaskWindows(HTASK hTask, WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    pid_t pid = pid_t((uintptr_t)hTask);
    if (pid <= 0)
        return FALSE;
    if (pid == getpid())
        return walk(local_windows(), lpEnumFunc, lParam);
    remote::Request q;
    q.kind = remote::KIND_LIST;
    remote::Reply p;
    if (!remote::call(pid, q, &p))
        return FALSE;
    std::vector<TopWindow> windows;
    for (const remote::WindowEntry &e : p.windows)
        if (LayerWindowProcess((HWND)(uintptr_t)e.hwnd) == pid)
            windows.push_back({(HWND)(uintptr_t)e.hwnd, false, e.class_name, e.title});
    return walk(windows, lpEnumFunc, lParam);
}

HTASK GetWindowTask(HWND hwnd)
{
    int pid = LayerWindowProcess(hwnd);
    if (pid <= 0)
        return nullptr;
    if (pid == getpid())
        return IsWindow(hwnd) ? (HTASK)(uintptr_t)pid : nullptr;
    return remote_is_window(hwnd) ? (HTASK)(uintptr_t)pid : nullptr;
}
