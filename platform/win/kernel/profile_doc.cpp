#include "profile_doc.h"

#include <stddef.h>

#include <algorithm>

namespace profile {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII folding only: bytes are bytes, and the names the programs use are ASCII.
bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

size_t leading_blanks(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && is_blank(s[i]))
        ++i;
    return i;
}

bool is_blank_line(const Line &line) { return leading_blanks(line.text) == line.text.size(); }

NameRef make_ref(size_t line, std::string_view text, size_t from, size_t to)
{
    std::string_view part = text.substr(from, to - from);
    size_t lead = leading_blanks(part);
    std::string_view name = trim(part);
    return NameRef{line, static_cast<uint32_t>(from + lead), static_cast<uint32_t>(name.size())};
}

}  // namespace

std::string_view trim(std::string_view s)
{
    size_t b = leading_blanks(s);
    size_t e = s.size();
    while (e > b && is_blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = fold(c);
    return out;
}

std::string_view value_of(const Line &line)
{
    std::string_view text = line.text;
    size_t eq = text.find('=');
    if (eq == std::string_view::npos)
        return {};
    std::string_view v = trim(text.substr(eq + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    return v;
}

void Doc::parse(std::string_view bytes)
{
    lines_.clear();
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        size_t end = nl == std::string_view::npos ? bytes.size() : nl;
        Line line;
        line.text.assign(bytes.substr(pos, end - pos));
        if (nl != std::string_view::npos && !line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.crlf = true;
        }
        lines_.push_back(std::move(line));
        pos = nl == std::string_view::npos ? bytes.size() : nl + 1;
    }
    reindex();
}

std::string Doc::serialize() const
{
    std::string out;
    size_t total = 0;
    for (const Line &l : lines_)
        total += l.text.size() + 2;
    out.reserve(total);
    for (const Line &l : lines_) {
        out += l.text;
        out += l.crlf ? "\r\n" : "\n";
    }
    return out;
}

void Doc::reindex()
{
    sections_.clear();
    by_name_.clear();
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string_view text = lines_[i].text;
        size_t lead = leading_blanks(text);
        if (lead < text.size() && text[lead] == '[') {
            size_t close = text.rfind(']');
            if (close != std::string_view::npos && close > lead) {
                if (!sections_.empty())
                    sections_.back().end = i;
                Section s;
                s.name = make_ref(i, text, lead + 1, close);
                s.end = lines_.size();
                by_name_[lower(name(s.name))].push_back(sections_.size());
                sections_.push_back(std::move(s));
            }
            continue;  // a '[' line without ']' is neither section nor key
        }
        if (sections_.empty() || lead == text.size() || text[lead] == ';')
            continue;
        size_t eq = text.find('=');
        if (eq == std::string_view::npos)
            continue;  // kept in the file, but not a key
        NameRef key = make_ref(i, text, 0, eq);
        if (key.length > 0)
            sections_.back().keys.push_back(key);
    }
}

std::string_view Doc::name(const NameRef &ref) const
{
    return std::string_view(lines_[ref.line].text).substr(ref.begin, ref.length);
}

const std::vector<size_t> *Doc::sections_named(std::string_view section) const
{
    auto it = by_name_.find(lower(trim(section)));
    return it == by_name_.end() ? nullptr : &it->second;
}

const NameRef *Doc::find_key(std::string_view section, std::string_view key) const
{
    const std::vector<size_t> *found = sections_named(section);
    if (!found)
        return nullptr;
    key = trim(key);
    for (size_t s : *found)
        for (const NameRef &k : sections_[s].keys)
            if (same_name(name(k), key))
                return &k;
    return nullptr;
}

const Line *Doc::find(std::string_view section, std::string_view key) const
{
    const NameRef *k = find_key(section, key);
    return k ? &lines_[k->line] : nullptr;
}

bool Doc::has_section(std::string_view section) const { return sections_named(section) != nullptr; }

std::vector<std::string_view> Doc::section_names() const
{
    std::vector<std::string_view> out;
    for (const Section &s : sections_) {
        std::string_view n = name(s.name);
        if (n.empty())
            continue;
        // The first section of each name stands for all of them.
        const std::vector<size_t> &same = by_name_.at(lower(n));
        if (&sections_[same.front()] == &s)
            out.push_back(n);
    }
    return out;
}

std::vector<std::string_view> Doc::key_names(std::string_view section) const
{
    std::vector<std::string_view> out;
    const std::vector<size_t> *found = sections_named(section);
    if (!found)
        return out;
    for (size_t s : *found)
        for (const NameRef &k : sections_[s].keys) {
            std::string_view n = name(k);
            bool seen = std::any_of(out.begin(), out.end(), [&](std::string_view o) { return same_name(o, n); });
            if (!seen)
                out.push_back(n);
        }
    return out;
}

bool Doc::crlf_for_new_lines() const { return !lines_.empty() && lines_.front().crlf; }

bool Doc::set(std::string_view section, std::string_view key, std::string_view value)
{
    section = trim(section);
    key = trim(key);
    bool crlf = crlf_for_new_lines();
    if (const NameRef *k = find_key(section, key)) {
        Line &line = lines_[k->line];
        size_t eq = line.text.find('=');
        if (trim(std::string_view(line.text).substr(eq + 1)) == value)
            return false;
        // Keep the key's own spelling and indentation.
        line.text.resize(k->begin + k->length);
        line.text += '=';
        line.text += value;
        reindex();
        return true;
    }
    std::string entry = std::string(key) + "=" + std::string(value);
    if (const std::vector<size_t> *found = sections_named(section)) {
        const Section &s = sections_[found->front()];
        size_t at = s.end;
        while (at > s.name.line + 1 && is_blank_line(lines_[at - 1]))
            --at;
        lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(at), Line{std::move(entry), crlf});
    } else {
        if (!lines_.empty() && !is_blank_line(lines_.back()))
            lines_.push_back(Line{std::string(), crlf});
        lines_.push_back(Line{"[" + std::string(section) + "]", crlf});
        lines_.push_back(Line{std::move(entry), crlf});
    }
    reindex();
    return true;
}

bool Doc::remove_key(std::string_view section, std::string_view key)
{
    const std::vector<size_t> *found = sections_named(section);
    if (!found)
        return false;
    key = trim(key);
    std::vector<size_t> doomed;
    for (size_t s : *found)
        for (const NameRef &k : sections_[s].keys)
            if (same_name(name(k), key))
                doomed.push_back(k.line);
    if (doomed.empty())
        return false;
    // Every line of that name goes, or a duplicate would come back to life.
    std::sort(doomed.rbegin(), doomed.rend());
    for (size_t line : doomed)
        lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(line));
    reindex();
    return true;
}

bool Doc::remove_section(std::string_view section)
{
    const std::vector<size_t> *found = sections_named(section);
    if (!found)
        return false;
    std::vector<size_t> order(found->rbegin(), found->rend());
    for (size_t s : order) {
        const Section &sec = sections_[s];
        lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(sec.name.line),
                     lines_.begin() + static_cast<ptrdiff_t>(sec.end));
    }
    reindex();
    return true;
}

}  // namespace profile
