// The system clipboard's text, as the Qt side offers it (UTF-8).
#pragma once

#include <string>

bool clip_system_set_text(const std::string &utf8);
// False when the system clipboard holds no text.
bool clip_system_get_text(std::string *utf8);
bool clip_system_has_text();
// Puts text on the system clipboard that is made only when asked for: the
// system side then calls clip_render_text (false: there is none after all).
void clip_system_set_lazy_text();
bool clip_render_text(std::string *utf8);
// Another program has put something on the system clipboard: what this
// process held there is gone, and its owner is told.
void clip_system_taken();
// Whether the system clipboard still holds that promise (no one has copied since).
bool clip_system_holds_lazy_text();
