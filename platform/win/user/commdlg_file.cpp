// GetOpenFileName, GetSaveFileName and GetFileTitle: the caller's record
// checked, the dialog run, the answer written back.
#include "commdlg_file_internal.h"
#include "commdlg_internal.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int RESULT_OK = 1;
constexpr short TITLE_INVALID = -1; // GetFileTitle's "not a file name"

// The caller's record as the dialog can use it; FALSE with the extended
// error set when it cannot.
bool record_usable(const OPENFILENAME *o)
{
    if (!o) {
        cd_set_error(CDERR_INITIALIZATION);
        return false;
    }
    if (o->lStructSize != sizeof(OPENFILENAME)) {
        cd_set_error(CDERR_STRUCTSIZE);
        return false;
    }
    if (!cd_check_template_and_hook(o->Flags & OFN_ENABLETEMPLATEHANDLE, o->Flags & OFN_ENABLEHOOK,
                                    reinterpret_cast<const void *>(o->lpfnHook)))
        return false;
    if (!o->lpstrFile || o->nMaxFile == 0) {
        cd_set_error(CDERR_INITIALIZATION);
        return false;
    }
    return true;
}

BOOL run_file_dialog(OPENFILENAME *o, bool save)
{
    cd_set_error(0);
    if (!record_usable(o))
        return FALSE;
    FileDialog d;
    d.ofn = o;
    d.save = save;
    d.multi = (o->Flags & OFN_ALLOWMULTISELECT) != 0;
    CommonDialogSpec spec;
    spec.owner = o->hwndOwner && IsWindow(o->hwndOwner) ? o->hwndOwner : nullptr;
    spec.caller_template = (o->Flags & OFN_ENABLETEMPLATE) != 0;
    spec.caller_module = o->hInstance;
    spec.caller_template_name = o->lpTemplateName;
    spec.layer_template = MAKEINTRESOURCE(d.multi ? MULTIFILEOPENORD : FILEOPENORD);
    spec.hook = (o->Flags & OFN_ENABLEHOOK) ? o->lpfnHook : nullptr;
    spec.proc = fd_dialog_proc;
    spec.data = &d;
    spec.hook_param = (LPARAM)o;
    int result = cd_run_modal(spec);
    if (result != RESULT_OK) {
        if (d.too_small)
            cd_set_error(FNERR_BUFFERTOOSMALL);
        return FALSE;
    }
    if (!(o->Flags & OFN_NOCHANGEDIR) && !d.dir.empty()) {
        // Windows leaves the process in the directory the user ended in; one
        // that went away meanwhile leaves the old one, and the answer stands.
        int ignored = chdir(d.dir.c_str());
        (void)ignored;
    }
    return TRUE;
}

UINT ext_offset(const std::string &path, size_t name_at)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < name_at)
        return UINT(path.size()); // no extension: the terminating NUL
    return UINT(dot + 1);
}

void store_needed_size(OPENFILENAME *o, size_t need)
{
    // Documented: the first two bytes of the buffer hold the size needed.
    if (o->nMaxFile >= sizeof(WORD)) {
        WORD w = need > 0xFFFF ? WORD(0xFFFF) : WORD(need);
        memcpy(o->lpstrFile, &w, sizeof w);
    }
}

} // namespace

bool fd_write_result(FileDialog *d, const std::string &dir, const std::vector<std::string> &names)
{
    OPENFILENAME *o = d->ofn;
    std::string answer;
    size_t name_at;
    if (names.size() == 1) {
        answer = fd_join(dir, names[0]);
        name_at = answer.size() - names[0].size();
    } else {
        // Windows 3.1's form: the directory, then the names, blank-separated.
        answer = dir;
        name_at = dir.size() + 1;
        for (const std::string &n : names)
            answer += " " + n;
    }
    std::string title = names.empty() ? "" : names[0];
    bool title_fits = !o->lpstrFileTitle || o->nMaxFileTitle == 0 || title.size() < o->nMaxFileTitle;
    if (answer.size() + 1 > o->nMaxFile || !title_fits) {
        if (answer.size() + 1 > o->nMaxFile)
            store_needed_size(o, answer.size() + 1);
        cd_set_error(FNERR_BUFFERTOOSMALL);
        return false;
    }
    memcpy(o->lpstrFile, answer.c_str(), answer.size() + 1);
    o->nFileOffset = UINT(name_at);
    o->nFileExtension = names.size() == 1 ? ext_offset(answer, name_at) : 0;
    if (o->lpstrFileTitle && o->nMaxFileTitle > 0)
        memcpy(o->lpstrFileTitle, title.c_str(), title.size() + 1);
    LPCSTR def = o->lpstrDefExt;
    if (def && *def && names.size() == 1) {
        const char *ext = answer.c_str() + o->nFileExtension;
        if (strcasecmp(ext, def) != 0)
            o->Flags |= OFN_EXTENSIONDIFFERENT;
        else
            o->Flags &= ~DWORD(OFN_EXTENSIONDIFFERENT);
    }
    return true;
}

BOOL GetOpenFileName(OPENFILENAME *lpofn) { return run_file_dialog(lpofn, false); }

BOOL GetSaveFileName(OPENFILENAME *lpofn) { return run_file_dialog(lpofn, true); }

short GetFileTitle(LPCSTR lpszFile, LPSTR lpszTitle, WORD cbBuf)
{
    if (!lpszFile)
        return TITLE_INVALID;
    std::string name = fd_name_part(lpszFile);
    if (name.empty() || name == "." || name == ".." || fd_has_wildcard(name))
        return TITLE_INVALID;
    if (!lpszTitle || name.size() + 1 > cbBuf)
        return short(name.size() + 1);
    memcpy(lpszTitle, name.c_str(), name.size() + 1);
    return 0;
}
