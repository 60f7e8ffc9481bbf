#include "settings_fields.h"

#include <cstdio>

namespace {

template <typename T> T *member(SettingsBlock *block, const SettingsField &field)
{
    return reinterpret_cast<T *>(reinterpret_cast<char *>(block) + field.offset);
}

template <typename T> const T *member(const SettingsBlock *block, const SettingsField &field)
{
    return reinterpret_cast<const T *>(reinterpret_cast<const char *>(block) + field.offset);
}

} // namespace

void settings_field_read(SettingsBlock *block, const SettingsField &field, LPCSTR section, LPCSTR file)
{
    switch (field.kind) {
    case FIELD_INT:
        *member<int>(block, field) = settings_read_number(section, field.key, field.def, file);
        break;
    case FIELD_LONG:
        *member<long>(block, field) = settings_read_number(section, field.key, field.def, file);
        break;
    case FIELD_TEXT:
        settings_read_string(section, field.key, field.def, member<char>(block, field), (int)field.size, file);
        break;
    case FIELD_COLOUR: {
        char text[64];
        settings_read_string(section, field.key, field.def, text, sizeof text, file);
        *member<COLORREF>(block, field) = settings_parse_colour(text);
        break;
    }
    }
}

int settings_field_write(const SettingsBlock *block, const SettingsField &field, LPCSTR section, LPCSTR file)
{
    switch (field.kind) {
    case FIELD_INT:
        return settings_write_number(block, section, field.key, *member<int>(block, field), file);
    case FIELD_LONG:
        return settings_write_number(block, section, field.key, *member<long>(block, field), file);
    case FIELD_TEXT:
        return settings_write(block, section, field.key, member<char>(block, field), file);
    case FIELD_COLOUR:
        return settings_write_colour(block, section, field.key, *member<COLORREF>(block, field), file);
    }
    return 0;
}

int settings_fields_write(const SettingsBlock *block, const SettingsField *fields, size_t count, LPCSTR section,
                          LPCSTR file)
{
    int all = 1;
    for (size_t i = 0; i < count; ++i)
        if (!settings_field_write(block, fields[i], section, file))
            all = 0;
    return all;
}
