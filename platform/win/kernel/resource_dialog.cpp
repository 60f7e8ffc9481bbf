// Reading dialog templates (layout in win/resource.h).
#include "windows.h"

#include <cstring>

namespace {

// A cursor over the template that never reads past its end; once a read
// fails, every later read fails too.
struct Reader {
    const unsigned char *p;
    const unsigned char *end;
    bool ok = true;

    bool need(size_t n)
    {
        if (ok && size_t(end - p) < n)
            ok = false;
        return ok;
    }
    unsigned byte()
    {
        if (!need(1))
            return 0;
        return *p++;
    }
    unsigned word()
    {
        if (!need(2))
            return 0;
        unsigned v = unsigned(p[0]) | (unsigned(p[1]) << 8);
        p += 2;
        return v;
    }
    int sword() { return (int16_t)word(); }
    DWORD dword()
    {
        DWORD lo = word();
        DWORD hi = word();
        return lo | (hi << 16);
    }
    LPCSTR str()
    {
        if (!ok)
            return "";
        const void *zero = memchr(p, 0, size_t(end - p));
        if (!zero) {
            ok = false;
            return "";
        }
        LPCSTR s = reinterpret_cast<LPCSTR>(p);
        p = static_cast<const unsigned char *>(zero) + 1;
        return s;
    }
    LPCSTR name()
    {
        switch (byte()) {
        case LAYER_DLGNAME_NONE:
            return nullptr;
        case LAYER_DLGNAME_NUMBER:
            return MAKEINTRESOURCE(word());
        case LAYER_DLGNAME_STRING:
            return str();
        default:
            ok = false;
            return nullptr;
        }
    }
};

LPCSTR predefined_class(LPCSTR cls)
{
    static const char *const names[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    if (!cls || !IS_INTRESOURCE(cls))
        return cls;
    uintptr_t n = (uintptr_t)cls;
    if (n >= LAYER_DLGCLASS_BUTTON && n <= LAYER_DLGCLASS_COMBOBOX)
        return names[n - LAYER_DLGCLASS_BUTTON];
    return cls;
}

} // namespace

BOOL LayerParseDialogTemplate(const void *data, DWORD size, LAYER_DIALOG *out)
{
    if (!out)
        return FALSE;
    memset(out, 0, sizeof *out);
    if (!data)
        return FALSE;
    Reader r{static_cast<const unsigned char *>(data), static_cast<const unsigned char *>(data) + size};
    LAYER_DIALOG d;
    memset(&d, 0, sizeof d);
    d.style = r.dword();
    d.exStyle = r.dword();
    d.x = r.sword();
    d.y = r.sword();
    d.cx = r.sword();
    d.cy = r.sword();
    unsigned count = r.word();
    d.menuName = r.name();
    d.className = r.name();
    d.caption = r.str();
    d.pointSize = (WORD)r.word();
    d.faceName = r.str();
    if (!r.ok || count > LAYER_DIALOG_MAX_ITEMS)
        return FALSE;
    for (unsigned i = 0; i < count; i++) {
        LAYER_DIALOG_ITEM &it = d.items[i];
        it.style = r.dword();
        it.exStyle = r.dword();
        it.x = r.sword();
        it.y = r.sword();
        it.cx = r.sword();
        it.cy = r.sword();
        it.id = (WORD)r.word();
        it.className = predefined_class(r.name());
        it.text = r.name();
        it.creationDataSize = (WORD)r.word();
        if (r.need(it.creationDataSize)) {
            it.creationData = it.creationDataSize ? r.p : nullptr;
            r.p += it.creationDataSize;
        }
        if (!r.ok || !it.className)
            return FALSE;
    }
    d.itemCount = int(count);
    *out = d;
    return TRUE;
}
