// Between memory and the module code of KERNEL.
#pragma once

#include <cstddef>

// Frees every block of a module's local heap (the module was unloaded). The
// key is the module's handle, which is also what identifies its code.
void memory_release_heap(const void *module);
// Blocks in a module's local heap.
size_t memory_heap_block_count(const void *module);
