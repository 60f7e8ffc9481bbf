// The Open and Save As dialogs: their record and the pieces that work on
// the file system without a window.
#pragma once

#include "windows.h"

#include <string>
#include <vector>

// One entry of the file types box: the text shown and its patterns.
struct FileFilter {
    std::string description;
    std::string patterns; // "*.txt;*.log"
};

struct FileDialog {
    OPENFILENAME *ofn = nullptr;
    bool save = false;
    bool multi = false;
    std::string dir;     // current directory: absolute, no trailing "/" but the root
    std::string pattern; // the patterns the file list shows
    std::vector<FileFilter> filters;
    std::vector<std::string> places; // the places box, by item data
    int dir_item = 0;                // the current directory's item in the directories list
    std::string listed_selection;    // what a selection in the file list put in the name box
    bool too_small = false;          // the answer did not fit the caller's buffer
};

// ---- File system (commdlg_file_fs.cpp) ------------------------------------

// The filter pairs of a caller's record; an empty list when it has none.
std::vector<FileFilter> fd_parse_filters(LPCSTR filter);
// TRUE when the name matches one of the ';'-separated patterns, case-blind;
// "*.*" matches every name, with or without a dot, as in Windows.
bool fd_matches(const std::string &name, const std::string &patterns);
bool fd_has_wildcard(const std::string &s);
// Without the blanks at either end.
std::string fd_trimmed(const std::string &s);
bool fd_is_directory(const std::string &path);
bool fd_exists(const std::string &path);
// Windows' read-only attribute: no write bit at all, or no write access.
bool fd_write_protected(const std::string &path);
// The visible files of a directory that match, and its visible
// subdirectories, each sorted case-blind. FALSE when it cannot be read.
bool fd_list(const std::string &dir, const std::string &patterns, std::vector<std::string> *files,
             std::vector<std::string> *subdirs);
// The path made absolute against dir, with "." and ".." and repeated
// slashes resolved by name.
std::string fd_resolve(const std::string &dir, const std::string &typed);
// The directory and the name of a path ("/" keeps its slash).
std::string fd_dir_part(const std::string &path);
std::string fd_name_part(const std::string &path);
// The components of an absolute path: "/" then each name.
std::vector<std::string> fd_components(const std::string &path);
std::string fd_join(const std::string &dir, const std::string &name);
// The process's current directory, "/" when it cannot be read.
std::string fd_current_directory();

// ---- The dialog (commdlg_file_dlg.cpp, commdlg_file_lists.cpp) ------------

BOOL CALLBACK fd_dialog_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Fills the directories list, the places box and the file list for d.dir.
void fd_fill_lists(HWND dlg, FileDialog *d);
// Draws an owner-drawn item of the directories list or the places box.
void fd_draw_item(HWND dlg, FileDialog *d, const DRAWITEMSTRUCT *di);
// The directory the directories list's item stands for.
std::string fd_dir_of_item(FileDialog *d, HWND list, int item);

// ---- Results (commdlg_file.cpp) -------------------------------------------

// Writes the answer into the caller's record: the path (or, for several
// names, the directory and the names separated by blanks), the offsets and
// the title. FALSE with FNERR_BUFFERTOOSMALL set when it does not fit.
bool fd_write_result(FileDialog *d, const std::string &dir, const std::vector<std::string> &names);
