// The system clipboard's text, as the Qt side offers it (UTF-8).
#pragma once

#include <string>

bool clip_system_set_text(const std::string &utf8);
// False when the system clipboard holds no text.
bool clip_system_get_text(std::string *utf8);
bool clip_system_has_text();
