// The machinery every common dialog shares (see commdlg_internal.h).
#include "commdlg_internal.h"
#include "userstate.h"

#include <dlfcn.h>
#include <link.h>

#include <map>
#include <memory>

namespace {

struct Running {
    CommonDialogSpec spec;
    bool initialised = false; // the hook sees messages only after WM_INITDIALOG
    bool modeless = false;    // owned by the state, freed with the window
};

struct CommonDialogState {
    std::map<HWND, Running *> by_window;
    // The record of the dialog being made: its first messages arrive before
    // WM_INITDIALOG carries it.
    Running *pending = nullptr;
    DWORD error = 0;
    bool registered = false;
    CommonDialogMessages messages;
};

CommonDialogState &state()
{
    static CommonDialogState s;
    return s;
}

Running *running_of(HWND dlg)
{
    auto &s = state();
    auto it = s.by_window.find(dlg);
    if (it != s.by_window.end())
        return it->second;
    if (!s.pending)
        return nullptr;
    Running *r = s.pending;
    s.pending = nullptr;
    s.by_window[dlg] = r;
    return r;
}

void forget(HWND dlg, Running *r)
{
    state().by_window.erase(dlg);
    if (r->modeless)
        delete r;
}

BOOL CALLBACK dispatch(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    Running *r = running_of(dlg);
    if (!r)
        return FALSE;
    const CommonDialogSpec &spec = r->spec;
    if (msg == WM_INITDIALOG) {
        BOOL answer = spec.proc(dlg, msg, wp, (LPARAM)spec.data);
        r->initialised = true;
        if (spec.hook && IsWindow(dlg))
            answer = BOOL(spec.hook(dlg, msg, wp, spec.hook_param));
        return answer;
    }
    if (msg == WM_NCDESTROY) {
        if (spec.hook && r->initialised)
            spec.hook(dlg, msg, wp, lp);
        BOOL answer = spec.proc(dlg, msg, wp, lp);
        forget(dlg, r);
        return answer;
    }
    if (spec.hook && r->initialised) {
        if (UINT handled = spec.hook(dlg, msg, wp, lp))
            return BOOL(handled);
        if (!IsWindow(dlg))
            return TRUE;
    }
    return spec.proc(dlg, msg, wp, lp);
}

// Where the template is, or NULL with the extended error set.
bool template_of(const CommonDialogSpec &spec, HINSTANCE *module, LPCSTR *name)
{
    if (!spec.proc) {
        cd_set_error(CDERR_INITIALIZATION);
        return false;
    }
    if (spec.caller_template) {
        if (!spec.caller_module) {
            cd_set_error(CDERR_NOHINSTANCE);
            return false;
        }
        if (!spec.caller_template_name) {
            cd_set_error(CDERR_NOTEMPLATE);
            return false;
        }
        *module = spec.caller_module;
        *name = spec.caller_template_name;
    } else {
        *module = cd_layer_instance();
        *name = spec.layer_template;
    }
    if (!LayerFindResourceData(*module, *name, RT_DIALOG, nullptr)) {
        cd_set_error(CDERR_FINDRESFAILURE);
        return false;
    }
    return true;
}

} // namespace

HINSTANCE cd_layer_instance()
{
    // A module handle is the dynamic linker's map of the object.
    static HINSTANCE self = [] {
        Dl_info info;
        void *map = nullptr;
        if (!dladdr1((const void *)&cd_layer_instance, &info, &map, RTLD_DL_LINKMAP))
            return HINSTANCE(nullptr);
        return HINSTANCE(map);
    }();
    return self;
}

int cd_run_modal(const CommonDialogSpec &spec)
{
    user_start();
    cd_set_error(0);
    HINSTANCE module;
    LPCSTR name;
    if (!template_of(spec, &module, &name))
        return -1;
    Running r;
    r.spec = spec;
    Running *outer = state().pending;
    state().pending = &r;
    int result = DialogBoxParam(module, name, spec.owner, dispatch, 0);
    // A dialog that failed before its first message leaves the slot set.
    state().pending = outer;
    for (auto it = state().by_window.begin(); it != state().by_window.end();)
        it = it->second == &r ? state().by_window.erase(it) : std::next(it);
    if (result == -1 && !state().error)
        cd_set_error(CDERR_DIALOGFAILURE);
    return result;
}

HWND cd_create_modeless(const CommonDialogSpec &spec)
{
    user_start();
    cd_set_error(0);
    HINSTANCE module;
    LPCSTR name;
    if (!template_of(spec, &module, &name))
        return nullptr;
    auto r = std::make_unique<Running>();
    r->spec = spec;
    r->modeless = true;
    Running *raw = r.get();
    Running *outer = state().pending;
    state().pending = raw;
    HWND dlg = CreateDialogParam(module, name, spec.owner, dispatch, 0);
    state().pending = outer;
    if (dlg && IsWindow(dlg)) {
        r.release(); // freed at WM_NCDESTROY
        return dlg;
    }
    for (auto it = state().by_window.begin(); it != state().by_window.end();)
        it = it->second == raw ? state().by_window.erase(it) : std::next(it);
    cd_set_error(CDERR_DIALOGFAILURE);
    return nullptr;
}

void *cd_data(HWND dlg)
{
    auto &s = state();
    auto it = s.by_window.find(dlg);
    return it == s.by_window.end() ? nullptr : it->second->spec.data;
}

bool cd_has_hook(HWND dlg)
{
    auto &s = state();
    auto it = s.by_window.find(dlg);
    return it != s.by_window.end() && it->second->spec.hook && it->second->initialised;
}

UINT cd_call_hook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!cd_has_hook(dlg))
        return 0;
    return state().by_window[dlg]->spec.hook(dlg, msg, wp, lp);
}

bool cd_check_template_and_hook(bool template_handle, bool hook_flag, const void *hook)
{
    if (template_handle) {
        cd_set_error(CDERR_NOTEMPLATE);
        return false;
    }
    if (hook_flag && !hook) {
        cd_set_error(CDERR_NOHOOK);
        return false;
    }
    return true;
}

void cd_set_error(DWORD code) { state().error = code; }

const CommonDialogMessages &cd_messages()
{
    auto &s = state();
    if (!s.registered) {
        s.messages.lbselch = RegisterWindowMessage(LBSELCHSTRING);
        s.messages.sharevi = RegisterWindowMessage(SHAREVISTRING);
        s.messages.fileok = RegisterWindowMessage(FILEOKSTRING);
        s.messages.colorok = RegisterWindowMessage(COLOROKSTRING);
        s.messages.setrgb = RegisterWindowMessage(SETRGBSTRING);
        s.messages.findmsg = RegisterWindowMessage(FINDMSGSTRING);
        s.messages.help = RegisterWindowMessage(HELPMSGSTRING);
        s.registered = true;
    }
    return s.messages;
}

DWORD CommDlgExtendedError(void) { return state().error; }
