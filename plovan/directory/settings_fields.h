/* Descriptors of the settings block's fields by key, so that the fixed read
 * and save orders are tables rather than long runs of calls. */
#ifndef PLOVAN_DIRECTORY_SETTINGS_FIELDS_H
#define PLOVAN_DIRECTORY_SETTINGS_FIELDS_H

#include "settings.h"

#include <cstddef>

enum SettingsFieldKind { FIELD_INT, FIELD_LONG, FIELD_TEXT, FIELD_COLOUR };

struct SettingsField {
    const char *key;
    SettingsFieldKind kind;
    size_t offset;
    size_t size; /* of a text field, with its zero */
    const char *def;
};

#define SETTINGS_INT(key, member, def) {key, FIELD_INT, offsetof(SettingsBlock, member), 0, def}
#define SETTINGS_LONG(key, member, def) {key, FIELD_LONG, offsetof(SettingsBlock, member), 0, def}
#define SETTINGS_TEXT(key, member, def) \
    {key, FIELD_TEXT, offsetof(SettingsBlock, member), sizeof(((SettingsBlock *)nullptr)->member), def}
#define SETTINGS_COLOUR(key, member, def) {key, FIELD_COLOUR, offsetof(SettingsBlock, member), 0, def}

/* Reads one field from section of file, with its default. */
void settings_field_read(SettingsBlock *block, const SettingsField &field, LPCSTR section, LPCSTR file);
/* Writes one field; 1 when it landed. */
int settings_field_write(const SettingsBlock *block, const SettingsField &field, LPCSTR section, LPCSTR file);
/* Writes the fields in table order; 1 when every write landed (all are
 * attempted either way). */
int settings_fields_write(const SettingsBlock *block, const SettingsField *fields, size_t count, LPCSTR section,
                          LPCSTR file);

#endif
