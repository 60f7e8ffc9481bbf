// What the module code of KERNEL offers the rest of KERNEL.
#pragma once

#include <string>

// TRUE for the handle of a loaded module (the program or a shared object).
bool module_valid(const void *module);
// The program's module handle.
const void *module_program();
// The directory of the executable, without a trailing "/".
const std::string &module_program_directory();
// The address of a symbol that the module itself defines (not one of the
// objects it depends on), or nullptr.
void *module_own_symbol(const void *module, const char *name);
