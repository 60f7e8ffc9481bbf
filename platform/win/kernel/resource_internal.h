// Between the resource code and the module code of KERNEL.
#pragma once

// Drops what was read of a module's resources (the module was unloaded).
void resource_forget_module(const void *module);
