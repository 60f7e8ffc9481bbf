// Find and replace in the log view.
#include "app.h"


namespace ferrix {

namespace {

std::string view_text(const App &a)
{
    int n = GetWindowTextLength(a.logView);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    GetWindowText(a.logView, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}

void select(const App &a, size_t from, size_t to)
{
    SendMessage(a.logView, EM_SETSEL, 0, MAKELPARAM(from, to));
}

// Selects the next match; false (and message 3805) when there is none, and
// the next search starts from the top again.
bool search(App &a, bool quiet)
{
    std::string what = a.findText;
    size_t at = find_in(view_text(a), what, a.findFrom);
    if (at == std::string::npos) {
        a.findFrom = 0;
        if (!quiet)
            message_box(kTxtNotFound, std::string(), MB_ICONEXCLAMATION);
        return false;
    }
    select(a, at, at + what.size());
    a.findFrom = at + what.size();
    return true;
}

void replace_selection(App &a)
{
    SendMessage(a.logView, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(a.replaceText));
    DWORD sel = static_cast<DWORD>(SendMessage(a.logView, EM_GETSEL, 0, 0));
    a.findFrom = HIWORD(sel);
}

// One pass from the top: each search goes on behind the text just put in, so
// a replacement that holds the search text cannot repeat for ever.
void replace_all(App &a)
{
    a.findFrom = 0;
    if (!search(a, false))
        return;
    do
        replace_selection(a);
    while (search(a, true));
}

} // namespace

size_t find_in(const std::string &text, const std::string &what, size_t from)
{
    if (what.empty() || from > text.size())
        return std::string::npos;
    return text.find(what, from);
}

void find_open(App &a, bool replace)
{
    if (a.findDialog)
        return;
    if (!a.findMessage)
        a.findMessage = RegisterWindowMessage(FINDMSGSTRING);
    a.find = FINDREPLACE{};
    a.find.lStructSize = sizeof a.find;
    a.find.hwndOwner = a.window;
    a.find.Flags = FR_DOWN | FR_HIDEUPDOWN | FR_HIDEMATCHCASE | FR_HIDEWHOLEWORD;
    a.find.lpstrFindWhat = a.findText;
    a.find.wFindWhatLen = sizeof a.findText;
    a.find.lpstrReplaceWith = a.replaceText;
    a.find.wReplaceWithLen = sizeof a.replaceText;
    a.findDialog = replace ? ReplaceText(&a.find) : FindText(&a.find);
}

void find_next(App &a)
{
    if (a.findText[0])
        search(a, false);
    else
        find_open(a, false);
}

void find_message(App &a, FINDREPLACE *fr)
{
    if (!fr)
        return;
    if (fr->Flags & FR_DIALOGTERM) {
        a.findDialog = nullptr;
        return;
    }
    if (fr->Flags & FR_REPLACEALL)
        replace_all(a);
    else if (fr->Flags & FR_REPLACE) {
        if (search(a, false))
            replace_selection(a);
    } else if (fr->Flags & FR_FINDNEXT)
        search(a, false);
}

} // namespace ferrix
