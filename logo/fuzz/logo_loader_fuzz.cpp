// libFuzzer target over the bitmap loader: the input is the file. A picture
// that loads is also given a palette and drawn into a small memory bitmap
// with its mask colour, so that every block the loader accepts is one the
// painter can read to the end.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "logo_internal.h"

namespace {

struct Bytes {
    const uint8_t *data;
    size_t size;
    size_t at;
};

UINT bytes_read(void *context, void *buffer, UINT count)
{
    Bytes *b = static_cast<Bytes *>(context);
    size_t left = b->at < b->size ? b->size - b->at : 0;
    size_t n = count < left ? count : left;
    memcpy(buffer, b->data + b->at, n);
    b->at += n;
    return UINT(n);
}

BOOL bytes_seek(void *context, DWORD offset)
{
    static_cast<Bytes *>(context)->at = offset;
    return TRUE;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes bytes{data, size, 0};
    LogoSource source{&bytes, bytes_read, bytes_seek};
    HGLOBAL block;
    if (logo_read_picture(source, &block) != LOGO_OK)
        return 0;
    HPALETTE palette = logo_make_palette(block, RGB(192, 192, 192));
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(mem, target);
    logo_draw(mem, block, palette, -3, -2, true, RGB(0, 0, 0), RGB(192, 192, 192));
    SelectObject(mem, old);
    DeleteObject(target);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    if (palette)
        DeleteObject(palette);
    GlobalFree(block);
    return 0;
}
