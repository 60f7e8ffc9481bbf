// Dropped files: the HDROP block and its queries, and which window takes a
// drop. The block is laid out as Windows lays it out (a DROPFILES header,
// then the names, each ended by a zero, and one more zero).
#include "dragdrop_internal.h"
#include "userstate.h"

#include <cstring>

namespace {

struct DropHeader {
    DWORD files;   // offset of the first name
    POINT pt;      // client coordinates of the target
    BOOL nonclient; // dropped outside the client area
    BOOL wide;     // always FALSE: names are bytes
};

constexpr UINT QUERY_COUNT = 0xFFFF;

const DropHeader *header_of(HDROP drop, DWORD *size)
{
    *size = GlobalSize((HGLOBAL)drop);
    if (*size < sizeof(DropHeader))
        return nullptr;
    auto *h = (const DropHeader *)GlobalLock((HGLOBAL)drop);
    if (h && (h->files < sizeof(DropHeader) || h->files >= *size)) {
        GlobalUnlock((HGLOBAL)drop);
        return nullptr;
    }
    return h;
}

} // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    if (Window *w = win_get(hwnd)) {
        if (accept)
            w->exstyle |= WS_EX_ACCEPTFILES;
        else
            w->exstyle &= ~WS_EX_ACCEPTFILES;
    }
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR out, UINT cb)
{
    DWORD size = 0;
    const DropHeader *h = header_of(drop, &size);
    if (!h)
        return 0;
    const char *base = (const char *)h;
    const char *p = base + h->files, *end = base + size;
    UINT n = 0, result = 0;
    bool count = (index & 0xFFFF) == QUERY_COUNT;
    while (p < end && *p) {
        size_t len = strnlen(p, size_t(end - p));
        if (!count && n == index) {
            if (!out) {
                result = UINT(len);
            } else if (cb > 0) {
                size_t copy = len < cb - 1 ? len : cb - 1;
                memcpy(out, p, copy);
                out[copy] = 0;
                result = UINT(copy);
            }
            break;
        }
        ++n;
        p += len + 1;
    }
    GlobalUnlock((HGLOBAL)drop);
    return count ? n : result;
}

BOOL DragQueryPoint(HDROP drop, POINT *pt)
{
    DWORD size = 0;
    const DropHeader *h = pt ? header_of(drop, &size) : nullptr;
    if (!h)
        return FALSE;
    *pt = h->pt;
    BOOL client = !h->nonclient;
    GlobalUnlock((HGLOBAL)drop);
    return client;
}

void DragFinish(HDROP drop)
{
    if (drop)
        GlobalFree((HGLOBAL)drop);
}

HWND dragdrop_target(HWND top, POINT screen)
{
    Window *t = win_get(top);
    if (!t)
        return nullptr;
    HWND h = win_child_at(t, screen);
    for (Window *w = win_get(h ? h : top); w; w = win_get(w->parent))
        if (w->exstyle & WS_EX_ACCEPTFILES)
            return w->hwnd;
    return nullptr;
}

bool dragdrop_deliver(HWND target, POINT screen, const std::vector<std::string> &paths)
{
    if (!win_get(target) || paths.empty())
        return false;
    size_t size = sizeof(DropHeader) + 1;
    for (const std::string &p : paths)
        size += p.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(size));
    auto *h = block ? (DropHeader *)GlobalLock(block) : nullptr;
    if (!h) {
        if (block)
            GlobalFree(block);
        return false;
    }
    h->files = sizeof(DropHeader);
    POINT pt = screen;
    ScreenToClient(target, &pt);
    RECT client;
    GetClientRect(target, &client);
    h->pt = pt;
    h->nonclient = !PtInRect(&client, pt);
    h->wide = FALSE;
    char *p = (char *)h + sizeof(DropHeader);
    for (const std::string &s : paths) {
        memcpy(p, s.c_str(), s.size() + 1);
        p += s.size() + 1;
    }
    GlobalUnlock(block);
    if (!PostMessage(target, WM_DROPFILES, (WPARAM)block, 0)) {
        GlobalFree(block);
        return false;
    }
    return true;
}
