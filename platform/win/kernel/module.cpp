// Modules: Windows library names mapped to this platform's shared objects.
//
// A module handle is the dynamic linker's link map of the object (what
// dladdr reports for its code), so the program, the libraries the dynamic
// linker loaded at start and those loaded here are all handles of one kind.
// Handles are checked against the linker's list before anything uses them.
#include "windows.h"

#include "memory_internal.h"
#include "module_internal.h"
#include "resource_internal.h"

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

struct ModuleState {
    std::mutex lock;
    void *programHandle = nullptr; // dlopen(NULL)
    link_map *program = nullptr;
    std::string programPath;
    std::string programDir;
    // Objects present before any LoadLibrary: linked at build time.
    std::set<const void *> linkedAtStart;
    // LoadLibrary counts of the modules loaded here.
    std::map<const void *, int> loads;

    ModuleState()
    {
        programHandle = dlopen(nullptr, RTLD_NOW);
        if (programHandle)
            dlinfo(programHandle, RTLD_DI_LINKMAP, &program);
        char buf[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) {
            programPath.assign(buf, size_t(n));
            programDir = programPath.substr(0, programPath.rfind('/'));
            if (programDir.empty())
                programDir = "/";
        }
        for (link_map *m = program; m; m = m->l_next)
            linkedAtStart.insert(m);
    }
};

// Made when KERNEL is loaded, before the program can call LoadLibrary, so
// that the snapshot of the objects linked at start is right.
ModuleState g_modules;

std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

std::string base_name(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stem_of(const std::string &file)
{
    size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// The platform's file names for a Windows library file name, best first.
std::vector<std::string> platform_names(const std::string &file)
{
    std::string stem = lower(stem_of(file));
    return {"lib" + stem + ".so", stem + ".so"};
}

bool has_parent_step(const std::string &path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// Candidate files for a LoadLibrary name, or a LOAD_ERROR_ code.
int candidates(const std::string &name, std::vector<std::string> &out)
{
    if (name.empty() || name == "." || name == "..")
        return LOAD_ERROR_FILE_NOT_FOUND;
    // A Windows path ("C:\\WINDOWS\\X.DLL") names a directory that does not
    // exist here; taking only its last part could load something else.
    if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos)
        return LOAD_ERROR_PATH_NOT_FOUND;
    if (name.find('/') == std::string::npos) {
        for (const std::string &f : platform_names(name))
            out.push_back(g_modules.programDir + "/" + f);
        out.push_back(g_modules.programDir + "/" + name);
        return 0;
    }
    std::string path = name;
    if (path[0] != '/') {
        // Relative paths stay below the program directory.
        if (has_parent_step(path))
            return LOAD_ERROR_PATH_NOT_FOUND;
        path = g_modules.programDir + "/" + path;
    }
    std::string dir = path.substr(0, path.rfind('/'));
    if (dir.empty())
        dir = "/";
    if (access(dir.c_str(), F_OK) != 0)
        return LOAD_ERROR_PATH_NOT_FOUND;
    out.push_back(path);
    for (const std::string &f : platform_names(base_name(path)))
        out.push_back(dir + "/" + f);
    return 0;
}

link_map *map_of(void *dlHandle)
{
    link_map *m = nullptr;
    if (dlinfo(dlHandle, RTLD_DI_LINKMAP, &m) != 0)
        return nullptr;
    return m;
}

link_map *find_map(const void *h)
{
    if (!h)
        return nullptr;
    for (link_map *m = g_modules.program; m; m = m->l_next)
        if (m == h)
            return m;
    return nullptr;
}

std::string path_of(link_map *m)
{
    if (m == g_modules.program)
        return g_modules.programPath;
    char real[PATH_MAX];
    if (m->l_name && realpath(m->l_name, real))
        return real;
    return m->l_name ? m->l_name : "";
}

bool names_match(const std::string &file, const std::vector<std::string> &wanted)
{
    for (const std::string &w : wanted)
        if (strcasecmp(file.c_str(), w.c_str()) == 0)
            return true;
    return false;
}

HINSTANCE error_handle(int code) { return reinterpret_cast<HINSTANCE>(uintptr_t(code)); }

} // namespace

// ---- For the rest of KERNEL -----------------------------------------------

bool module_valid(const void *h)
{
    std::lock_guard<std::mutex> g(g_modules.lock);
    return find_map(h) != nullptr;
}

const void *module_program() { return g_modules.program; }

const std::string &module_program_directory() { return g_modules.programDir; }

void *module_own_symbol(const void *h, const char *name)
{
    void *dl = nullptr;
    {
        std::lock_guard<std::mutex> g(g_modules.lock);
        link_map *m = find_map(h);
        if (!m)
            return nullptr;
        if (m == g_modules.program)
            dl = g_modules.programHandle;
        else
            dl = dlopen(m->l_name, RTLD_NOW | RTLD_NOLOAD);
    }
    if (!dl)
        return nullptr;
    void *sym = dlsym(dl, name);
    if (dl != g_modules.programHandle)
        dlclose(dl);
    if (!sym)
        return nullptr;
    // dlsym also searches what the module depends on; only its own counts.
    Dl_info info;
    void *owner = nullptr;
    if (!dladdr1(sym, &info, &owner, RTLD_DL_LINKMAP) || owner != h)
        return nullptr;
    return sym;
}

// ---- Windows calls -------------------------------------------------------------

HINSTANCE LoadLibrary(LPCSTR lpszLibFileName)
{
    if (!lpszLibFileName)
        return error_handle(LOAD_ERROR_FILE_NOT_FOUND);
    std::vector<std::string> files;
    int err = candidates(lpszLibFileName, files);
    if (err)
        return error_handle(err);
    bool found = false;
    for (const std::string &f : files) {
        if (access(f.c_str(), F_OK) != 0)
            continue;
        found = true;
        void *dl = dlopen(f.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!dl)
            continue;
        link_map *m = map_of(dl);
        if (!m) {
            dlclose(dl);
            continue;
        }
        std::lock_guard<std::mutex> g(g_modules.lock);
        g_modules.loads[m]++;
        return reinterpret_cast<HINSTANCE>(m);
    }
    return error_handle(found ? LOAD_ERROR_BAD_FORMAT : LOAD_ERROR_FILE_NOT_FOUND);
}

void FreeLibrary(HINSTANCE hinst)
{
    std::string path;
    {
        std::lock_guard<std::mutex> g(g_modules.lock);
        auto it = g_modules.loads.find(hinst);
        if (it == g_modules.loads.end() || !find_map(hinst))
            return; // not loaded here: Windows 3.1 ignores it as well
        link_map *m = find_map(hinst);
        path = m->l_name;
        void *dl = dlopen(m->l_name, RTLD_NOW | RTLD_NOLOAD);
        if (!dl)
            return;
        dlclose(dl); // the reference just taken
        if (--it->second == 0)
            g_modules.loads.erase(it);
        dlclose(dl); // the reference LoadLibrary took
    }
    void *still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (still) {
        dlclose(still);
        return;
    }
    // Gone: what was kept for it goes too, so a module loaded later at the
    // same place starts empty.
    memory_release_heap(hinst);
    resource_forget_module(hinst);
}

FARPROC GetProcAddress(HINSTANCE hinst, LPCSTR lpszProcName)
{
    if (!lpszProcName || IS_INTRESOURCE(lpszProcName))
        return nullptr;
    if (void *sym = module_own_symbol(hinst, lpszProcName))
        return reinterpret_cast<FARPROC>(sym);
    // A name the C library also defines (socket, send ...) is exported as
    // "win_<name>": ELF has one name space per process, Windows one per module.
    std::string prefixed = std::string(LAYER_EXPORT_PREFIX) + lpszProcName;
    return reinterpret_cast<FARPROC>(module_own_symbol(hinst, prefixed.c_str()));
}

HMODULE GetModuleHandle(LPCSTR lpszModuleName)
{
    if (!lpszModuleName)
        return reinterpret_cast<HMODULE>(g_modules.program);
    std::string file = base_name(lpszModuleName);
    if (file.empty())
        return nullptr;
    std::vector<std::string> wanted = platform_names(file);
    wanted.push_back(file);
    std::lock_guard<std::mutex> g(g_modules.lock);
    // The program by its own name, with or without ".exe".
    std::string program = base_name(g_modules.programPath);
    if (strcasecmp(program.c_str(), file.c_str()) == 0 || strcasecmp(program.c_str(), stem_of(file).c_str()) == 0)
        return reinterpret_cast<HMODULE>(g_modules.program);
    for (link_map *m = g_modules.program ? g_modules.program->l_next : nullptr; m; m = m->l_next)
        if (m->l_name && names_match(base_name(m->l_name), wanted))
            return reinterpret_cast<HMODULE>(m);
    return nullptr;
}

int GetModuleFileName(HINSTANCE hinst, LPSTR lpszFileName, int cbFileName)
{
    if (!lpszFileName || cbFileName <= 0)
        return 0;
    std::string path;
    {
        std::lock_guard<std::mutex> g(g_modules.lock);
        // NULL is the program, as in Win32.
        link_map *m = hinst ? find_map(hinst) : g_modules.program;
        if (!m)
            return 0;
        path = path_of(m);
    }
    size_t n = path.size() < size_t(cbFileName - 1) ? path.size() : size_t(cbFileName - 1);
    memcpy(lpszFileName, path.data(), n);
    lpszFileName[n] = '\0';
    return int(n);
}

int GetModuleUsage(HINSTANCE hinst)
{
    std::lock_guard<std::mutex> g(g_modules.lock);
    if (!find_map(hinst))
        return 0;
    auto it = g_modules.loads.find(hinst);
    int n = it == g_modules.loads.end() ? 0 : it->second;
    return n + (g_modules.linkedAtStart.count(hinst) ? 1 : 0);
}

FARPROC MakeProcInstance(FARPROC lpProc, HINSTANCE hinst) { return lpProc; }

void FreeProcInstance(FARPROC lpProc) {}
