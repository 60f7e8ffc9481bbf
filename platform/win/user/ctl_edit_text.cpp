// The EDIT control's text: line starts kept near each change, replacing the
// selection under the limit, the one-step undo, word movement.
#include "ctl_edit.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int NO_MORE = -1;

bool is_break(const std::string &t, size_t i) { return i + 1 < t.size() && t[i] == '\r' && t[i + 1] == '\n'; }

// Where the line starting at start ends and the next begins (NO_MORE: it is the last).
int next_start(const Edit *e, int start, int width)
{
    const std::string &t = e->text;
    int n = int(t.size());
    if (!edit_wraps(e)) {
        size_t at = t.find("\r\n", size_t(start));
        return at == std::string::npos ? NO_MORE : int(at) + 2;
    }
    int x = 0, last_space_end = -1;
    for (int i = start; i < n; ++i) {
        if (is_break(t, size_t(i)))
            return i + 2;
        int next = edit_advance(e, x, t[size_t(i)]);
        if (t[size_t(i)] == ' ') {
            // Spaces hang past the edge, as Windows lets them.
            last_space_end = i + 1;
            x = next;
            continue;
        }
        if (next > width && i > start) {
            if (last_space_end > start)
                return last_space_end;
            return i;
        }
        x = next;
    }
    return NO_MORE;
}

int wrap_width(HWND h, const Edit *e)
{
    RECT r = edit_format_rect(h, e);
    return std::max(int(r.right - r.left), e->avg_width);
}

} // namespace

int edit_line_of(const Edit *e, int pos)
{
    auto it = std::upper_bound(e->lines.begin(), e->lines.end(), pos);
    int line = int(it - e->lines.begin()) - 1;
    return std::max(0, line);
}

int edit_line_end(const Edit *e, int line)
{
    if (line + 1 < int(e->lines.size())) {
        int next = e->lines[size_t(line) + 1];
        if (next >= 2 && is_break(e->text, size_t(next - 2)))
            return next - 2;
        return next;
    }
    return int(e->text.size());
}

void edit_layout_all(HWND h, Edit *e)
{
    e->lines.assign(1, 0);
    if (!edit_multi(e))
        return;
    int width = wrap_width(h, e);
    for (int s = 0; (s = next_start(e, s, width)) != NO_MORE;)
        e->lines.push_back(s);
}

// The lines from the one before the change are laid out again until a line
// starts where an old one (after the change) did: from there on only the
// starts shift.
void edit_relayout(HWND h, Edit *e, int pos, int removed, int inserted)
{
    if (!edit_multi(e)) {
        e->lines.assign(1, 0);
        return;
    }
    std::vector<int> old;
    old.swap(e->lines);
    int delta = inserted - removed;
    int k = 0;
    {
        auto it = std::upper_bound(old.begin(), old.end(), pos);
        k = std::max(0, int(it - old.begin()) - 1);
        if (edit_wraps(e) && k > 0)
            --k; // a shorter first word may now fit on the line before
    }
    e->lines.assign(old.begin(), old.begin() + k + 1);
    int width = wrap_width(h, e);
    int changed_end = pos + inserted;
    for (int s = e->lines.back(); (s = next_start(e, s, width)) != NO_MORE;) {
        e->lines.push_back(s);
        if (s > changed_end) {
            auto it = std::lower_bound(old.begin(), old.end(), s - delta);
            if (it != old.end() && *it == s - delta && *it > pos + removed) {
                for (++it; it != old.end(); ++it)
                    e->lines.push_back(*it + delta);
                return;
            }
        }
    }
}

namespace {

void notify_change(HWND h)
{
    ctl_notify(h, EN_UPDATE);
    ctl_notify(h, EN_CHANGE);
}

// The one edit of the text all changes go through.
void splice(HWND h, Edit *e, int pos, int count, const std::string &s)
{
    e->text.replace(size_t(pos), size_t(count), s);
    edit_relayout(h, e, pos, count, int(s.size()));
    e->anchor = e->caret = pos + int(s.size());
    e->modified = true;
}

} // namespace

bool edit_replace_sel(HWND h, Edit *e, const std::string &in, bool typing, bool can_undo)
{
    int a = std::min(e->anchor, e->caret), b = std::max(e->anchor, e->caret);
    std::string s = in;
    if (!edit_multi(e)) {
        // One line: what follows a line break is left out.
        size_t cut = s.find_first_of("\r\n");
        if (cut != std::string::npos)
            s.resize(cut);
    }
    if (e->style & ES_UPPERCASE)
        std::transform(s.begin(), s.end(), s.begin(), [](char c) { return char(toupper((unsigned char)c)); });
    else if (e->style & ES_LOWERCASE)
        std::transform(s.begin(), s.end(), s.begin(), [](char c) { return char(tolower((unsigned char)c)); });
    long room = long(e->limit) - long(e->text.size() - size_t(b - a));
    bool cut_short = false;
    if (long(s.size()) > room) {
        s.resize(size_t(std::max(0L, room)));
        if (s.size() >= 1 && s.back() == '\r')
            s.pop_back(); // never half a line break
        cut_short = true;
    }
    if (!edit_multi(e) && !(e->style & ES_AUTOHSCROLL) && !s.empty()) {
        // Without ES_AUTOHSCROLL the text must fit the box.
        RECT r = edit_format_rect(h, e);
        std::string next = e->text;
        next.replace(size_t(a), size_t(b - a), s);
        int w = 0;
        for (char c : next)
            w += e->password ? e->widths[(unsigned char)e->password] : e->widths[(unsigned char)c];
        if (w > r.right - r.left) {
            MessageBeep(0);
            return false;
        }
    }
    if (s.empty() && a == b) {
        if (cut_short)
            ctl_notify(h, EN_MAXTEXT);
        return false;
    }
    if (can_undo) {
        EditUndo &u = e->undo;
        bool merge = typing && u.valid && u.typing && a == b && u.pos + u.inserted == a;
        if (merge) {
            u.inserted += int(s.size());
        } else {
            u.pos = a;
            u.inserted = int(s.size());
            u.removed = e->text.substr(size_t(a), size_t(b - a));
            u.typing = typing;
            u.valid = true;
        }
    }
    splice(h, e, a, b - a, s);
    edit_scroll_to_caret(h, e);
    InvalidateRect(h, nullptr, TRUE);
    notify_change(h);
    if (cut_short && (e = ctl_record<Edit>(h)))
        ctl_notify(h, EN_MAXTEXT);
    return true;
}

void edit_set_text(HWND h, Edit *e, const char *s)
{
    std::string t = s ? s : "";
    if (!edit_multi(e)) {
        size_t cut = t.find_first_of("\r\n");
        if (cut != std::string::npos)
            t.resize(cut);
    } else {
        // CR CR LF marks a soft break (EM_FMTLINES): the wrapping makes it again.
        for (size_t at; (at = t.find("\r\r\n")) != std::string::npos;)
            t.erase(at, 3);
    }
    e->text = t;
    edit_layout_all(h, e);
    e->anchor = e->caret = 0;
    e->top = 0;
    e->xoff = 0;
    e->modified = false;
    e->undo = EditUndo{};
    edit_scroll_to_caret(h, e);
    InvalidateRect(h, nullptr, TRUE);
    notify_change(h);
}

// Undo puts back what the last change removed; the step becomes its own
// opposite, so a second undo redoes it (Windows 3.1's one-level undo).
bool edit_undo(HWND h, Edit *e)
{
    EditUndo u = e->undo;
    if (!u.valid)
        return false;
    int pos = std::min(u.pos, int(e->text.size()));
    int count = std::min(u.inserted, int(e->text.size()) - pos);
    EditUndo back;
    back.pos = pos;
    back.inserted = int(u.removed.size());
    back.removed = e->text.substr(size_t(pos), size_t(count));
    back.valid = true;
    splice(h, e, pos, count, u.removed);
    e->anchor = pos;
    e->caret = pos + int(u.removed.size());
    e->undo = back;
    edit_scroll_to_caret(h, e);
    InvalidateRect(h, nullptr, TRUE);
    notify_change(h);
    return true;
}

namespace {

bool word_char(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

} // namespace

int edit_word_left(const Edit *e, int pos)
{
    const std::string &t = e->text;
    while (pos > 0 && !word_char(t[size_t(pos - 1)]))
        --pos;
    while (pos > 0 && word_char(t[size_t(pos - 1)]))
        --pos;
    return pos;
}

int edit_word_right(const Edit *e, int pos)
{
    const std::string &t = e->text;
    int n = int(t.size());
    if (pos < n && (t[size_t(pos)] == '\r' || t[size_t(pos)] == '\n')) {
        while (pos < n && (t[size_t(pos)] == '\r' || t[size_t(pos)] == '\n'))
            ++pos;
        return pos;
    }
    while (pos < n && word_char(t[size_t(pos)]))
        ++pos;
    while (pos < n && (t[size_t(pos)] == ' ' || t[size_t(pos)] == '\t'))
        ++pos;
    return pos;
}
