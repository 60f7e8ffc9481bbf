// The parsed form of one profile file: its lines as they are, plus an index of
// sections and keys. Edits change the lines, so that everything the program
// does not touch (comments, blank lines, order, spelling, line ends) is
// written back unchanged.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace profile {

struct Line {
    std::string text;  // without its line end
    bool crlf = false;
};

// A name inside a line (offsets, so that copies of a Doc stay valid).
struct NameRef {
    size_t line;
    uint32_t begin;
    uint32_t length;
};

struct Section {
    NameRef name;  // trimmed, as spelled in the file; name.line is the header
    size_t end;    // one past its last line
    std::vector<NameRef> keys;
};

class Doc {
public:
    void parse(std::string_view bytes);
    std::string serialize() const;

    // The key line: the first key of that name in the sections of that name.
    const Line *find(std::string_view section, std::string_view key) const;
    bool has_section(std::string_view section) const;
    // Each name once, in file order; empty names are left out (an empty
    // string would end the list early).
    std::vector<std::string_view> section_names() const;
    std::vector<std::string_view> key_names(std::string_view section) const;

    // Edits; each returns whether the lines changed.
    bool set(std::string_view section, std::string_view key, std::string_view value);
    bool remove_key(std::string_view section, std::string_view key);
    bool remove_section(std::string_view section);

private:
    void reindex();
    std::string_view name(const NameRef &ref) const;
    const std::vector<size_t> *sections_named(std::string_view section) const;
    const NameRef *find_key(std::string_view section, std::string_view key) const;
    bool crlf_for_new_lines() const;

    std::vector<Line> lines_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::vector<size_t>> by_name_;  // lower-case name -> sections
};

// The value of a key line: after the first '=', blanks trimmed, one pair of
// enclosing double quotes removed.
std::string_view value_of(const Line &line);
std::string_view trim(std::string_view s);
std::string lower(std::string_view s);

}  // namespace profile
