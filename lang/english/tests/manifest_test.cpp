// Every resource the programs take from the English library, checked against
// the manifests beside this test (*.manifest, one resource a line):
//   string N[-M] ...              strings that must exist and not be empty
//   filter N ...                  file-dialog filters: "text|pattern|" pairs
//   menu NAME ID ...              commands reachable in the menu (any depth)
//   popup NAME POS ID ...         commands inside the pop-up at position POS
//   dialog NAME ID:KIND ...       controls with their kinds: a class name
//                                 (EDIT, LISTBOX, COMBOBOX, STATIC, ...) or
//                                 a button kind (PUSH, CHECK, RADIO, GROUP)
// Failures name the manifest's file and line.
#include "english_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Line {
    std::string file;
    int number;
    std::string kind;
    std::vector<std::string> words;
};

std::vector<Line> read_manifests()
{
    std::vector<std::string> files;
    if (DIR *d = opendir(ENGLISH_MANIFEST_DIR)) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 9 && n.compare(n.size() - 9, 9, ".manifest") == 0)
                files.push_back(std::string(ENGLISH_MANIFEST_DIR) + "/" + n);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    std::vector<Line> lines;
    for (const std::string &f : files) {
        std::ifstream in(f);
        std::string text;
        for (int n = 1; std::getline(in, text); ++n) {
            text = text.substr(0, text.find('#'));
            std::istringstream words(text);
            Line l{f, n, "", {}};
            if (!(words >> l.kind))
                continue;
            for (std::string w; words >> w;)
                l.words.push_back(w);
            lines.push_back(l);
        }
    }
    return lines;
}

// A resource name as the manifest writes it: a number or a name.
LPCSTR res_name(const std::string &w)
{
    char *end = nullptr;
    long n = strtol(w.c_str(), &end, 10);
    return *end ? w.c_str() : MAKEINTRESOURCE(n);
}

std::string load_string(int id)
{
    char buf[1024] = "";
    LoadString(english::library(), id, buf, sizeof buf);
    return buf;
}

#define FAIL_AT(l, what) ADD_FAILURE_AT((l).file.c_str(), (l).number) << what

void check_strings(const Line &l)
{
    for (const std::string &w : l.words) {
        int first = 0, last = 0;
        if (sscanf(w.c_str(), "%d-%d", &first, &last) < 2)
            last = first;
        for (int id = first; id <= last; ++id)
            if (load_string(id).empty())
                FAIL_AT(l, "string " << id << " is missing");
    }
}

// "Text files (*.txt)|*.txt|All files (*.*)|*.*|": pairs, each part non-empty.
void check_filters(const Line &l)
{
    for (const std::string &w : l.words) {
        std::string s = load_string(atoi(w.c_str()));
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t bar; (bar = s.find('|', start)) != std::string::npos; start = bar + 1)
            parts.push_back(s.substr(start, bar - start));
        bool ok = !parts.empty() && parts.size() % 2 == 0 && start == s.size();
        for (const std::string &p : parts)
            ok &= !p.empty();
        if (!ok)
            FAIL_AT(l, "filter " << w << " is not \"text|pattern|\" pairs: \"" << s << "\"");
    }
}

void collect_commands(HMENU m, std::set<int> &ids)
{
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
        if (HMENU sub = GetSubMenu(m, i))
            collect_commands(sub, ids);
        else
            ids.insert(int(GetMenuItemID(m, i)));
    }
}

void check_menu(const Line &l, bool popup)
{
    if (l.words.empty())
        return FAIL_AT(l, "menu line without a name");
    HMENU menu = LoadMenu(english::library(), res_name(l.words[0]));
    if (!menu)
        return FAIL_AT(l, "menu " << l.words[0] << " is missing");
    size_t first = 1;
    HMENU where = menu;
    if (popup) {
        int pos = l.words.size() > 1 ? atoi(l.words[1].c_str()) : -1;
        where = GetSubMenu(menu, pos);
        first = 2;
        if (!where) {
            DestroyMenu(menu);
            return FAIL_AT(l, "menu " << l.words[0] << " has no pop-up at position " << pos);
        }
    }
    std::set<int> ids;
    collect_commands(where, ids);
    for (size_t i = first; i < l.words.size(); ++i)
        if (!ids.count(atoi(l.words[i].c_str())))
            FAIL_AT(l, "menu " << l.words[0] << " has no item " << l.words[i]);
    DestroyMenu(menu);
}

std::string kind_of(const LAYER_DIALOG_ITEM &item)
{
    std::string cls = IS_INTRESOURCE(item.className) ? "?" : item.className;
    for (char &c : cls)
        c = char(toupper((unsigned char)c));
    if (cls != "BUTTON")
        return cls;
    switch (item.style & 0x0F) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: return "PUSH";
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return "CHECK";
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return "RADIO";
    case BS_GROUPBOX: return "GROUP";
    default: return "BUTTON";
    }
}

void check_dialog(const Line &l)
{
    if (l.words.empty())
        return FAIL_AT(l, "dialog line without a name");
    DWORD size = 0;
    const void *data = LayerFindResourceData(english::library(), l.words[0].c_str(), RT_DIALOG, &size);
    static LAYER_DIALOG d;
    if (!data || !LayerParseDialogTemplate(data, size, &d))
        return FAIL_AT(l, "dialog " << l.words[0] << " is missing");
    for (size_t i = 1; i < l.words.size(); ++i) {
        const std::string &w = l.words[i];
        size_t colon = w.find(':');
        int id = atoi(w.substr(0, colon).c_str());
        std::string want = colon == std::string::npos ? "" : w.substr(colon + 1);
        const LAYER_DIALOG_ITEM *found = nullptr;
        for (int k = 0; k < d.itemCount && !found; ++k)
            if (d.items[k].id == id)
                found = &d.items[k];
        if (!found)
            FAIL_AT(l, "dialog " << l.words[0] << " has no control " << id);
        else if (!want.empty() && kind_of(*found) != want)
            FAIL_AT(l, "dialog " << l.words[0] << " control " << id << " is " << kind_of(*found) << ", not " << want);
    }
}

TEST(EnglishLibrary, ManifestsAreMet)
{
    ASSERT_TRUE(english::library()) << "english.dll does not load";
    std::vector<Line> lines = read_manifests();
    ASSERT_FALSE(lines.empty()) << "no manifests in " << ENGLISH_MANIFEST_DIR;
    for (const Line &l : lines) {
        if (l.kind == "string")
            check_strings(l);
        else if (l.kind == "filter")
            check_filters(l);
        else if (l.kind == "menu")
            check_menu(l, false);
        else if (l.kind == "popup")
            check_menu(l, true);
        else if (l.kind == "dialog")
            check_dialog(l);
        else
            FAIL_AT(l, "unknown kind \"" << l.kind << "\"");
    }
}

// Control numbers must be unique within a dialog, or GetDlgItem finds the
// wrong one; static labels (-1) may repeat.
TEST(EnglishLibrary, ControlNumbersAreUniqueInEveryManifestDialog)
{
    for (const Line &l : read_manifests()) {
        if (l.kind != "dialog" || l.words.empty())
            continue;
        DWORD size = 0;
        const void *data = LayerFindResourceData(english::library(), l.words[0].c_str(), RT_DIALOG, &size);
        static LAYER_DIALOG d;
        if (!data || !LayerParseDialogTemplate(data, size, &d))
            continue; // reported by the test above
        std::set<int> seen;
        for (int k = 0; k < d.itemCount; ++k)
            if (d.items[k].id != 0xFFFF && !seen.insert(d.items[k].id).second)
                FAIL_AT(l, "dialog " << l.words[0] << " has control " << d.items[k].id << " twice");
    }
}

// The letter after '&' ("&&" is a plain ampersand), 0 when there is none.
char mnemonic(const char *text)
{
    for (const char *p = text; p && *p; ++p)
        if (*p == '&') {
            if (p[1] != '&')
                return char(tolower((unsigned char)p[1]));
            ++p;
        }
    return 0;
}

void check_menu_mnemonics(const Line &l, HMENU m, const std::string &where)
{
    std::map<char, std::string> seen;
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
        char text[256] = "";
        GetMenuString(m, UINT(i), text, sizeof text, MF_BYPOSITION);
        if (char c = mnemonic(text)) {
            auto [it, fresh] = seen.emplace(c, text);
            if (!fresh)
                FAIL_AT(l, where << ": \"" << text << "\" and \"" << it->second << "\" share '" << c << "'");
        }
        if (HMENU sub = GetSubMenu(m, i))
            check_menu_mnemonics(l, sub, where + " > " + text);
    }
}

// Alt and a letter must lead to one place in a dialog or a menu. The
// directory's kind labels change with the kind; each set is checked with the
// dialog's fixed texts.
TEST(EnglishLibrary, MnemonicsAreUniqueInEveryManifestDialogAndMenu)
{
    std::set<std::string> done;
    for (const Line &l : read_manifests()) {
        if (l.words.empty() || !done.insert(l.kind + " " + l.words[0]).second)
            continue;
        if (l.kind == "menu") {
            if (HMENU m = LoadMenu(english::library(), res_name(l.words[0]))) {
                check_menu_mnemonics(l, m, "menu " + l.words[0]);
                DestroyMenu(m);
            }
            continue;
        }
        if (l.kind != "dialog")
            continue;
        DWORD size = 0;
        const void *data = LayerFindResourceData(english::library(), l.words[0].c_str(), RT_DIALOG, &size);
        static LAYER_DIALOG d;
        if (!data || !LayerParseDialogTemplate(data, size, &d))
            continue;
        std::vector<std::pair<int, std::string>> texts;
        for (int k = 0; k < d.itemCount; ++k)
            if (d.items[k].text && !IS_INTRESOURCE(d.items[k].text) && !(d.items[k].style & WS_DISABLED) &&
                (d.items[k].style & WS_VISIBLE))
                texts.push_back({d.items[k].id, d.items[k].text});
        bool directory = l.words[0] == "PHONEDIR";
        for (int kind = 0; kind < (directory ? 2 : 1); ++kind) {
            std::vector<std::pair<int, std::string>> shown = texts;
            if (directory)
                for (int i = 0; i < 3; ++i) {
                    int label[] = {523, 524, 527};
                    for (auto &t : shown)
                        if (t.first == label[i])
                            t.second = load_string((kind ? 3403 : 3400) + i);
                }
            std::map<char, std::string> seen;
            for (const auto &t : shown)
                if (char c = mnemonic(t.second.c_str())) {
                    auto [it, fresh] = seen.emplace(c, t.second);
                    if (!fresh)
                        FAIL_AT(l, "dialog " << l.words[0] << ": \"" << t.second << "\" and \"" << it->second
                                              << "\" share '" << c << "'");
                }
        }
    }
}

} // namespace
