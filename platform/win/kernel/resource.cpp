// Finding resources in a module's image (see win/resource.h for the layout).
//
// The image is the module's own exported LAYER_RES_SYMBOL array. It is
// checked once, when it is first used, against the size the linker gives the
// symbol, so a damaged image is never read past its end; it is then kept per
// module until the module is unloaded.
#include "windows.h"

#include "module_internal.h"
#include "resource_internal.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <strings.h>

#include <cstring>
#include <map>
#include <mutex>
#include <iterator>

namespace {

struct Image {
    const unsigned char *base = nullptr; // nullptr: the module has no resources
    uint32_t size = 0;
    const LAYER_RES_ENTRY *entries = nullptr;
    uint32_t count = 0;
};

struct ResourceState {
    std::mutex lock;
    std::map<const void *, Image> images;
    std::map<const void *, const void *> loaded; // data LoadResource gave -> module
};

ResourceState &state()
{
    static ResourceState s;
    return s;
}

bool name_ok(const unsigned char *base, uint32_t size, uint32_t field)
{
    if (!(field & LAYER_RES_STRING))
        return field < 0x10000;
    uint32_t off = field & ~LAYER_RES_STRING;
    return off < size && memchr(base + off, 0, size - off) != nullptr;
}

Image check_image(const void *sym)
{
    Image img;
    Dl_info info;
    const ElfW(Sym) *entry = nullptr;
    if (!dladdr1(sym, &info, (void **)&entry, RTLD_DL_SYMENT) || !entry)
        return img;
    size_t symSize = entry->st_size;
    if (symSize < sizeof(LAYER_RES_HEADER))
        return img;
    LAYER_RES_HEADER h;
    memcpy(&h, sym, sizeof h);
    if (memcmp(h.magic, LAYER_RES_MAGIC, 4) != 0 || h.version != LAYER_RES_VERSION || h.size > symSize)
        return img;
    const unsigned char *base = static_cast<const unsigned char *>(sym);
    if ((uint64_t)sizeof h + (uint64_t)h.count * sizeof(LAYER_RES_ENTRY) > h.size)
        return img;
    auto entries = reinterpret_cast<const LAYER_RES_ENTRY *>(base + sizeof h);
    for (uint32_t i = 0; i < h.count; i++) {
        const LAYER_RES_ENTRY &e = entries[i];
        if ((uint64_t)e.offset + e.size > h.size || !name_ok(base, h.size, e.type) || !name_ok(base, h.size, e.name))
            return img;
    }
    img.base = base;
    img.size = h.size;
    img.entries = entries;
    img.count = h.count;
    return img;
}

const void *resolve(HINSTANCE hinst) { return hinst ? (const void *)hinst : module_program(); }

// Called with the lock held.
const Image *image_of(ResourceState &s, const void *module)
{
    auto it = s.images.find(module);
    if (it != s.images.end())
        return &it->second;
    if (!module_valid(module))
        return nullptr;
    Image img;
    if (const void *sym = module_own_symbol(module, LAYER_RES_SYMBOL))
        img = check_image(sym);
    return &(s.images[module] = img);
}

bool parse_number(const char *s, uint32_t &out)
{
    if (!*s)
        return false;
    uint32_t v = 0;
    for (; *s; s++) {
        if (*s < '0' || *s > '9' || v > 0xFFFF)
            return false;
        v = v * 10 + uint32_t(*s - '0');
    }
    if (v > 0xFFFF)
        return false;
    out = v;
    return true;
}

bool matches(const Image &img, uint32_t field, LPCSTR want)
{
    if (IS_INTRESOURCE(want))
        return !(field & LAYER_RES_STRING) && field == (uint32_t)(uintptr_t)want;
    uint32_t number;
    if (want[0] == '#' && parse_number(want + 1, number))
        return !(field & LAYER_RES_STRING) && field == number;
    if (!(field & LAYER_RES_STRING))
        return false;
    return strcasecmp(reinterpret_cast<const char *>(img.base + (field & ~LAYER_RES_STRING)), want) == 0;
}

const LAYER_RES_ENTRY *find_entry(const Image &img, LPCSTR name, LPCSTR type)
{
    if (!name || !type)
        return nullptr;
    for (uint32_t i = 0; i < img.count; i++)
        if (matches(img, img.entries[i].type, type) && matches(img, img.entries[i].name, name))
            return &img.entries[i];
    return nullptr;
}

// The entry an HRSRC stands for, if it is one of this image's.
const LAYER_RES_ENTRY *entry_of(const Image &img, HRSRC hrsrc)
{
    auto e = reinterpret_cast<const LAYER_RES_ENTRY *>(hrsrc);
    if (!img.entries || e < img.entries || e >= img.entries + img.count)
        return nullptr;
    if ((reinterpret_cast<uintptr_t>(e) - reinterpret_cast<uintptr_t>(img.entries)) % sizeof *e != 0)
        return nullptr;
    return e;
}

} // namespace

void resource_forget_module(const void *module)
{
    ResourceState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // The image itself is gone with the module: only what was kept of it is
    // touched here.
    s.images.erase(module);
    for (auto it = s.loaded.begin(); it != s.loaded.end();)
        it = it->second == module ? s.loaded.erase(it) : std::next(it);
}

HRSRC FindResource(HINSTANCE hinst, LPCSTR lpszName, LPCSTR lpszType)
{
    ResourceState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    const Image *img = image_of(s, resolve(hinst));
    if (!img)
        return nullptr;
    return reinterpret_cast<HRSRC>(const_cast<LAYER_RES_ENTRY *>(find_entry(*img, lpszName, lpszType)));
}

HGLOBAL LoadResource(HINSTANCE hinst, HRSRC hrsrc)
{
    ResourceState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    const void *module = resolve(hinst);
    const Image *img = image_of(s, module);
    const LAYER_RES_ENTRY *e = img ? entry_of(*img, hrsrc) : nullptr;
    if (!e)
        return nullptr;
    const void *data = img->base + e->offset;
    s.loaded[data] = module;
    return const_cast<void *>(data);
}

void *LockResource(HGLOBAL hglb)
{
    ResourceState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.loaded.count(hglb) ? hglb : nullptr;
}

BOOL FreeResource(HGLOBAL hglb)
{
    ResourceState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.loaded.count(hglb) ? FALSE : TRUE;
}

DWORD SizeofResource(HINSTANCE hinst, HRSRC hrsrc)
{
    ResourceState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    const Image *img = image_of(s, resolve(hinst));
    const LAYER_RES_ENTRY *e = img ? entry_of(*img, hrsrc) : nullptr;
    return e ? e->size : 0;
}

const void *LayerFindResourceData(HINSTANCE hinst, LPCSTR lpszName, LPCSTR lpszType, DWORD *size)
{
    ResourceState &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    const Image *img = image_of(s, resolve(hinst));
    const LAYER_RES_ENTRY *e = img ? find_entry(*img, lpszName, lpszType) : nullptr;
    if (size)
        *size = e ? e->size : 0;
    return e ? img->base + e->offset : nullptr;
}

int LoadString(HINSTANCE hinst, UINT idResource, LPSTR lpszBuffer, int cbBuffer)
{
    if (!lpszBuffer || cbBuffer <= 0)
        return 0;
    lpszBuffer[0] = '\0';
    if (idResource > 0xFFFF)
        return 0;
    DWORD size = 0;
    UINT block = (idResource / LAYER_STRINGS_PER_BLOCK) + 1;
    auto p = static_cast<const unsigned char *>(LayerFindResourceData(hinst, MAKEINTRESOURCE(block), RT_STRING, &size));
    if (!p)
        return 0;
    const unsigned char *end = p + size;
    for (UINT i = 0;; i++) {
        if (end - p < 2)
            return 0;
        size_t len = size_t(p[0]) | (size_t(p[1]) << 8);
        p += 2;
        if (size_t(end - p) < len)
            return 0;
        if (i == idResource % LAYER_STRINGS_PER_BLOCK) {
            size_t n = len < size_t(cbBuffer - 1) ? len : size_t(cbBuffer - 1);
            memcpy(lpszBuffer, p, n);
            lpszBuffer[n] = '\0';
            return int(n);
        }
        p += len;
    }
}
