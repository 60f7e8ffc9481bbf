// The key table: the built-in definitions, the lookup of the definition in
// force for a key and its modifiers, and the caret notation.
#include "keyboard/keys.h"

#include "qrxvt100.h"

#include <cctype>
#include <cstring>

namespace {

struct BuiltIn {
    const char *name;
    WORD code;
    const char *definition;
};

// Named keys and what they send until a key set says otherwise.
const BuiltIn kBuiltIn[KEY_COUNT] = {
    {"R-Ctrl", KEY_RIGHT_CTRL, ""}, {"Print", VK_SNAPSHOT, ""}, {"Scroll", VK_SCROLL, ""},
    {"Pause", VK_PAUSE, ""}, {"Esc", VK_ESCAPE, "^["}, {"NumLock", VK_NUMLOCK, ""},
    {"BS", VK_BACK, "^H"}, {"Tab", VK_TAB, "^I|^I"}, {"Enter", VK_RETURN, "^M"},
    {"Home", VK_HOME, "^A"}, {"PgUp", VK_PRIOR, "^[v||^[<"}, {"PgDn", VK_NEXT, "^V||^[>"},
    {"End", VK_END, "^E"}, {"Ins", VK_INSERT, "^[@"}, {"Del", VK_DELETE, "^d"},
    {"Up", VK_UP, "^[[A"}, {"Down", VK_DOWN, "^[[B"}, {"Left", VK_LEFT, "^[[D"},
    {"Right", VK_RIGHT, "^[[C"}, {"KP0", VK_NUMPAD0, "^[@|0|0|0"}, {"KP1", VK_NUMPAD1, "^E|1|^[>|1"},
    {"KP2", VK_NUMPAD2, "^[OB|2|^X/|2"}, {"KP3", VK_NUMPAD3, "^V|3|^V|3"},
    {"KP4", VK_NUMPAD4, "^[OD|4|^X^F|4"}, {"KP5", VK_NUMPAD5, "^d|5|5|5"},
    {"KP6", VK_NUMPAD6, "^[OC|6|^X^Y|6"}, {"KP7", VK_NUMPAD7, "^A|7|^[<|7"},
    {"KP8", VK_NUMPAD8, "^[OA|8|^X^@|8"}, {"KP9", VK_NUMPAD9, "^[v|9|^Z|9"},
    {"*", VK_MULTIPLY, "*|*|*|*"}, {"+", VK_ADD, "+|+|+|+"}, {"-", VK_SUBTRACT, "-|-|^X^C|-"},
    {"KP.", VK_DECIMAL, "^d|.|.|."}, {"/", VK_DIVIDE, "/|/|/|/"}, {"KPENT", KEY_KEYPAD_ENTER, "^M|^M|^M|^M"},
    {"f1", VK_F1, "^[OP"}, {"f2", VK_F2, "^[OQ"}, {"f3", VK_F3, "^[OR|^[[25|^[[5"},
    {"f4", VK_F4, "^[OS|^[[26|^[[6"}, {"f5", VK_F5, "^[Ot|^[[28|^[[1"}, {"f6", VK_F6, "^[Ou|^[[29|^[[2"},
    {"f7", VK_F7, "^[Ov|^[[31|^[[3"}, {"f8", VK_F8, "^[Ol|^[[32|^[[4"}, {"f9", VK_F9, "^[Ow|^[[33"},
    {"f10", VK_F10, "^[Ox|^[[34"}, {"f11", VK_F11, "^[Oy"}, {"f12", VK_F12, "^[Oz"},
    {"f13", VK_F13, "^[[25~"}, {"f14", VK_F14, "^[[26~"}, {"f15", VK_F15, "^[[28~"},
    {"f16", VK_F16, "^[[29~"}, {"f17", VK_F17, "^[[31~"}, {"f18", VK_F18, "^[[32~"},
    {"f19", VK_F19, "^[[33~"}, {"f20", VK_F20, "^[[34~"}, {"f21", VK_F21, ""},
    {"f22", VK_F22, ""}, {"f23", VK_F23, ""}, {"f24", VK_F24, ""}, {"Cut", 146, "^[[35~"},
};

struct KeyTableRecord {
    int filled;
    KeyRecord keys[KEY_COUNT];
};

KeyTableRecord table;

void fill_table()
{
    for (int i = 0; i < KEY_COUNT; i++) {
        KeyRecord &k = table.keys[i];
        std::memset(&k, 0, sizeof k);
        std::strncpy(k.name, kBuiltIn[i].name, KEY_NAME_SIZE);
        k.code = kBuiltIn[i].code;
        std::strncpy(k.default_definition, kBuiltIn[i].definition, KEY_DEFAULT_SIZE - 1);
        std::strncpy(k.definition, kBuiltIn[i].definition, KEY_DEFINITION_MAX);
    }
    table.filled = 1;
}

// Alternative n of a definition (its caret text, "\|" kept as is) into out.
int alternative(const char *definition, int n, char *out, int size)
{
    int index = 0, length = 0;
    for (const char *p = definition; *p; p++) {
        if (*p == '\\' && p[1]) {
            if (index == n && length + 2 < size) {
                out[length++] = p[0];
                out[length++] = p[1];
            }
            p++;
            continue;
        }
        if (*p == '|') {
            if (index == n)
                break;
            index++;
            continue;
        }
        if (index == n && length + 1 < size)
            out[length++] = *p;
    }
    out[length] = 0;
    return length;
}

int pick(const KeyState *s)
{
    if (s->shift && s->ctrl)
        return KEY_ALT_SHIFT_CTRL;
    if (s->shift)
        return KEY_ALT_SHIFT;
    if (s->ctrl)
        return KEY_ALT_CTRL;
    if (s->numeric)
        return KEY_ALT_NUMERIC;
    if (s->alt)
        return KEY_ALT_ALT;
    return KEY_ALT_PLAIN;
}

int set_text(char *out, int size, const char *text)
{
    int n = (int)std::strlen(text);
    if (n >= size)
        n = size - 1;
    std::memcpy(out, text, (size_t)n);
    out[n] = 0;
    return n;
}

int is_keypad_digit(int code) { return code >= VK_NUMPAD0 && code <= VK_NUMPAD9; }
int is_arrow(int code) { return code == VK_UP || code == VK_DOWN || code == VK_LEFT || code == VK_RIGHT; }

// The adjustments for the emulator's modes of a key no key set defined.
int adjust(int code, const KeyState *s, const EmulatorState *emu, const SettingsBlock *block, char *out, int size,
           int length)
{
    const int noAppMode = block && block->noAppMode;
    const int vt52 = emu && emu->vt52_mode;
    const int keypadApp = emu && emu->keypad_app;
    const int plain = !s->ctrl && !s->shift && !s->alt;
    char text[8] = {0};
    if (keypadApp && !noAppMode && s->kind == KEY_KIND_VT && plain &&
        (is_keypad_digit(code) || code == VK_DECIMAL)) {
        const char last = code == VK_DECIMAL ? 'n' : char('p' + (code - VK_NUMPAD0));
        text[0] = '^', text[1] = '[', text[2] = vt52 ? '?' : 'O', text[3] = last;
        return set_text(out, size, text);
    }
    if (keypadApp && !noAppMode && s->kind != KEY_KIND_PLAIN &&
        (code == KEY_KEYPAD_ENTER || code == VK_ADD || code == VK_SUBTRACT)) {
        const char last = code == KEY_KEYPAD_ENTER ? 'M' : code == VK_ADD ? 'l' : 'm';
        text[0] = '^', text[1] = '[', text[2] = vt52 ? '?' : 'O', text[3] = last;
        return set_text(out, size, text);
    }
    if (vt52 && code >= VK_F1 && code <= VK_F4) {
        text[0] = '^', text[1] = '[', text[2] = char('P' + (code - VK_F1));
        return set_text(out, size, text);
    }
    if (code == VK_DELETE)
        return set_text(out, size, "^?");
    if (is_arrow(code) && length >= 4 && std::strncmp(out, "^[", 2) == 0) {
        if (vt52) {
            // ESC A: the bracket goes.
            std::memmove(out + 2, out + 3, (size_t)(length - 2));
            return length - 1;
        }
        out[2] = emu && emu->cursor_keys_app ? 'O' : '[';
    }
    return length;
}

} // namespace

KeyRecord *keys_table(void)
{
    if (!table.filled)
        fill_table();
    return table.keys;
}

void keys_reset_definitions(void)
{
    KeyRecord *keys = keys_table();
    for (int i = 0; i < KEY_COUNT; i++) {
        std::strncpy(keys[i].definition, keys[i].default_definition, KEY_DEFINITION_MAX);
        keys[i].defined = 0;
    }
}

KeyRecord *keys_find(int code)
{
    KeyRecord *keys = keys_table();
    for (int i = 0; i < KEY_COUNT; i++)
        if (keys[i].code == code)
            return &keys[i];
    return nullptr;
}

int keys_lookup(int code, const KeyState *state, const EmulatorState *emu, const SettingsBlock *block, char *out,
                int size)
{
    if (!out || size <= 0)
        return -1;
    out[0] = 0;
    const KeyRecord *key = keys_find(code);
    if (!key || !state)
        return -1;
    const int chosen = pick(state);
    int length = alternative(key->definition, chosen, out, size);
    if (length == 0 && chosen != KEY_ALT_PLAIN) {
        if (chosen == KEY_ALT_ALT)
            return -1;
        length = alternative(key->definition, KEY_ALT_PLAIN, out, size);
    }
    if (!(key->defined & 1))
        length = adjust(code, state, emu, block, out, size, length);
    return length;
}

int keys_decode(const char *definition, BYTE *out, int size)
{
    int n = 0;
    for (const char *p = definition; p && *p && n < size; p++) {
        if (*p == '\\' && p[1]) {
            out[n++] = (BYTE)*++p;
        } else if (*p == '^' && p[1]) {
            const int x = std::toupper((unsigned char)*++p);
            out[n++] = x == '?' ? 127 : (BYTE)(x - 64);
        } else {
            out[n++] = (BYTE)*p;
        }
    }
    return n;
}
