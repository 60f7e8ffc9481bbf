// Global and local memory blocks with checked handles.
//
// One table holds every block. A fixed block's handle is its address; a
// moveable block's handle is a serial number placed above the user address
// range, so it is never an address and never comes back after a free. Local
// blocks belong to the heap of the module whose code allocated them, and go
// when it is unloaded. The owner comes from the return address, which a
// compiler's tail call can move to the caller's caller; so a local handle is
// accepted from any module, and only the release follows the owner.
#include "windows.h"

#include "memory_internal.h"

#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Moveable handles: bit 56 set, the serial above the low 4 bits, tag 6.
constexpr uintptr_t MOVEABLE_BASE = uintptr_t(1) << 56;
constexpr uintptr_t MOVEABLE_TAG = 0x6;
constexpr unsigned REPORTED_LOCKS_MAX = 0xFF;

enum class Kind { Global, Local };

struct Block {
    uintptr_t handle = 0;
    char *mem = nullptr; // nullptr while discarded
    size_t size = 0;
    size_t capacity = 0;
    bool moveable = false;
    bool discardable = false;
    unsigned locks = 0;
    Kind kind = Kind::Global;
    const void *heap = nullptr; // module of a local block
};

struct MemoryState {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::unique_ptr<Block>> blocks;
    std::unordered_map<const void *, Block *> byAddress;
    uintptr_t serial = 0;
};

// Never destroyed: blocks a program still holds at exit live until the process
// ends, as in Windows, and no static destructor frees them under a late user.
MemoryState &state()
{
    static MemoryState *s = new MemoryState;
    return *s;
}

// calloc never returns NULL for a size of 0 here: a 0-byte fixed block still
// needs an address to be its handle.
char *zeroed(size_t n) { return static_cast<char *>(calloc(n ? n : 1, 1)); }

// What the allocator really gave: a fixed block can grow into it in place.
size_t usable(char *mem, size_t asked)
{
    size_t n = malloc_usable_size(mem);
    return n > asked ? n : asked;
}

Block *find(MemoryState &s, const void *h, Kind kind)
{
    auto it = s.blocks.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.blocks.end())
        return nullptr;
    Block *b = it->second.get();
    return b->kind == kind ? b : nullptr;
}

HANDLE alloc_block(UINT flags, size_t size, Kind kind, const void *heap)
{
    MemoryState &s = state();
    auto b = std::make_unique<Block>();
    b->kind = kind;
    b->heap = heap;
    b->moveable = (flags & GMEM_MOVEABLE) != 0;
    b->discardable = b->moveable && (flags & (kind == Kind::Global ? GMEM_DISCARDABLE : LMEM_DISCARDABLE));
    // A moveable block of 0 bytes is born discarded (Windows does the same).
    if (!(b->moveable && size == 0)) {
        b->mem = zeroed(size);
        if (!b->mem)
            return nullptr;
        b->size = size;
        b->capacity = usable(b->mem, size);
    }
    std::lock_guard<std::mutex> g(s.lock);
    if (b->moveable)
        b->handle = MOVEABLE_BASE | (++s.serial << 4) | MOVEABLE_TAG;
    else
        b->handle = reinterpret_cast<uintptr_t>(b->mem);
    if (b->mem)
        s.byAddress[b->mem] = b.get();
    HANDLE h = reinterpret_cast<HANDLE>(b->handle);
    s.blocks[b->handle] = std::move(b);
    return h;
}

void release(MemoryState &s, Block *b)
{
    if (b->mem)
        s.byAddress.erase(b->mem);
    free(b->mem);
    s.blocks.erase(b->handle);
}

HANDLE free_block(HANDLE h, Kind kind)
{
    MemoryState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    Block *b = find(s, h, kind);
    if (!b)
        return h;
    // Windows frees a locked block too; the caller owns the consequences.
    release(s, b);
    return nullptr;
}

void *lock_block(HANDLE h, Kind kind)
{
    MemoryState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    Block *b = find(s, h, kind);
    if (!b || !b->mem)
        return nullptr;
    b->locks++;
    return b->mem;
}

BOOL unlock_block(HANDLE h, Kind kind)
{
    MemoryState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    Block *b = find(s, h, kind);
    if (!b || b->locks == 0)
        return FALSE;
    b->locks--;
    return b->locks > 0;
}

size_t size_of_block(HANDLE h, Kind kind)
{
    MemoryState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    Block *b = find(s, h, kind);
    return b ? b->size : 0;
}

UINT flags_of_block(HANDLE h, Kind kind)
{
    MemoryState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    Block *b = find(s, h, kind);
    if (!b)
        return GMEM_INVALID_HANDLE;
    UINT f = b->locks < REPORTED_LOCKS_MAX ? b->locks : REPORTED_LOCKS_MAX;
    if (b->discardable)
        f |= kind == Kind::Global ? GMEM_DISCARDABLE : LMEM_DISCARDABLE;
    if (b->moveable && !b->mem)
        f |= GMEM_DISCARDED;
    return f;
}

HANDLE handle_of_address(const void *p, Kind kind)
{
    MemoryState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.byAddress.find(p);
    if (it == s.byAddress.end() || it->second->kind != kind)
        return nullptr;
    return reinterpret_cast<HANDLE>(it->second->handle);
}

// Moves the block to a new place of newSize bytes; a fixed block's handle
// follows its address.
bool move_block(MemoryState &s, Block *b, size_t newSize)
{
    char *mem = zeroed(newSize);
    if (!mem)
        return false;
    if (b->mem) {
        memcpy(mem, b->mem, b->size < newSize ? b->size : newSize);
        s.byAddress.erase(b->mem);
        free(b->mem);
    }
    b->mem = mem;
    b->size = newSize;
    b->capacity = usable(mem, newSize);
    s.byAddress[mem] = b;
    if (!b->moveable) {
        auto node = s.blocks.extract(b->handle);
        b->handle = reinterpret_cast<uintptr_t>(mem);
        node.key() = b->handle;
        s.blocks.insert(std::move(node));
    }
    return true;
}

HANDLE realloc_block(HANDLE h, size_t newSize, UINT flags, Kind kind)
{
    MemoryState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    Block *b = find(s, h, kind);
    if (!b)
        return nullptr;
    if (flags & GMEM_MODIFY) {
        UINT discardFlag = kind == Kind::Global ? GMEM_DISCARDABLE : LMEM_DISCARDABLE;
        b->discardable = b->moveable && (flags & discardFlag);
        return h;
    }
    if (newSize == 0 && b->moveable && (flags & GMEM_MOVEABLE)) {
        // Discard: only an unlocked block can lose its memory.
        if (b->locks > 0)
            return nullptr;
        if (b->mem) {
            s.byAddress.erase(b->mem);
            free(b->mem);
        }
        b->mem = nullptr;
        b->size = b->capacity = 0;
        return h;
    }
    if (b->mem && newSize <= b->capacity) {
        // In place. The bytes between the old and the new end may hold what
        // a shrink left behind: a grown part must read as zeros.
        if (newSize > b->size)
            memset(b->mem + b->size, 0, newSize - b->size);
        b->size = newSize;
        return reinterpret_cast<HANDLE>(b->handle);
    }
    bool mayMove = (b->moveable && b->locks == 0) || (flags & GMEM_MOVEABLE) || !b->mem;
    if (!mayMove || !move_block(s, b, newSize))
        return nullptr;
    return reinterpret_cast<HANDLE>(b->handle);
}

// The module whose code is at this address: the key of its local heap.
const void *module_at(const void *code)
{
    Dl_info info;
    void *map = nullptr;
    if (dladdr1(code, &info, &map, RTLD_DL_LINKMAP) && map)
        return map;
    return nullptr;
}

} // namespace

void memory_release_heap(const void *module)
{
    if (!module)
        return;
    MemoryState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    for (auto it = s.blocks.begin(); it != s.blocks.end();) {
        Block *b = it->second.get();
        if (b->kind == Kind::Local && b->heap == module) {
            if (b->mem)
                s.byAddress.erase(b->mem);
            free(b->mem);
            it = s.blocks.erase(it);
        } else {
            ++it;
        }
    }
}

size_t memory_heap_block_count(const void *module)
{
    MemoryState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    size_t n = 0;
    for (auto &entry : s.blocks)
        n += entry.second->kind == Kind::Local && entry.second->heap == module;
    return n;
}

// ---- Global ---------------------------------------------------------------

HGLOBAL GlobalAlloc(UINT fuAlloc, DWORD cbAlloc) { return alloc_block(fuAlloc, cbAlloc, Kind::Global, nullptr); }

HGLOBAL GlobalReAlloc(HGLOBAL hglb, DWORD cbNewSize, UINT fuAlloc)
{
    return realloc_block(hglb, cbNewSize, fuAlloc, Kind::Global);
}

HGLOBAL GlobalFree(HGLOBAL hglb) { return free_block(hglb, Kind::Global); }
void *GlobalLock(HGLOBAL hglb) { return lock_block(hglb, Kind::Global); }
BOOL GlobalUnlock(HGLOBAL hglb) { return unlock_block(hglb, Kind::Global); }
DWORD GlobalSize(HGLOBAL hglb) { return (DWORD)size_of_block(hglb, Kind::Global); }
HGLOBAL GlobalHandle(LPCVOID pMem) { return handle_of_address(pMem, Kind::Global); }
UINT GlobalFlags(HGLOBAL hglb) { return flags_of_block(hglb, Kind::Global); }

DWORD GlobalCompact(DWORD dwMinFree)
{
    // Windows answers with the largest free block: here, the free memory.
    unsigned long long avail = (unsigned long long)sysconf(_SC_AVPHYS_PAGES) * (unsigned long long)sysconf(_SC_PAGESIZE);
    return avail > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)avail;
}

// ---- Local: an allocation finds its heap from the address it returns to ---

HLOCAL LocalAlloc(UINT fuAllocFlags, UINT fuAlloc)
{
    return alloc_block(fuAllocFlags, fuAlloc, Kind::Local, module_at(__builtin_return_address(0)));
}

HLOCAL LocalReAlloc(HLOCAL hloc, UINT fuNewSize, UINT fuFlags)
{
    return realloc_block(hloc, fuNewSize, fuFlags, Kind::Local);
}

HLOCAL LocalFree(HLOCAL hloc) { return free_block(hloc, Kind::Local); }
void *LocalLock(HLOCAL hloc) { return lock_block(hloc, Kind::Local); }
BOOL LocalUnlock(HLOCAL hloc) { return unlock_block(hloc, Kind::Local); }

UINT LocalSize(HLOCAL hloc)
{
    return (UINT)size_of_block(hloc, Kind::Local);
}

HLOCAL LocalHandle(LPCVOID pMem)
{
    return handle_of_address(pMem, Kind::Local);
}

UINT LocalFlags(HLOCAL hloc) { return flags_of_block(hloc, Kind::Local); }

UINT LocalCompact(UINT uMinFree)
{
    // The 64 KB of a Windows 3.1 local heap no longer bound anything.
    return 0xFFFF;
}
