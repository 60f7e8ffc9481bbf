// Reading a Windows bitmap file into one moveable block: the 40-byte
// information header (biClrUsed and biSizeImage filled in), the colour table
// and the pixel rows. Everything the header claims is checked before a byte
// is placed, so that a painter can trust the block: rows are exactly as long
// as width and depth say, the colour table is no longer than the depth
// allows, and the bits are all there.
#include "logo_internal.h"

#include <cstdlib>
#include <cstring>

static_assert(sizeof(BITMAPFILEHEADER) == 14, "the file header is 14 bytes on disk");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the information header is 40 bytes on disk");

namespace {

constexpr WORD kSignature = 0x4D42; // "BM"
constexpr DWORD kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr DWORD kCoreHeaderSize = sizeof(BITMAPCOREHEADER);
// The later headers (V4 108, V5 124 bytes) begin with the 40-byte one; what
// follows it is read past.
constexpr DWORD kLargestHeader = 1024;
constexpr UINT kPiece = 32767;
constexpr LONG kMaxSide = 32767; // the logo record keeps 16-bit sizes
constexpr DWORD kMaxColours = 256;
constexpr DWORD kBitfields = 3;

bool read_whole(const LogoSource &src, void *buffer, DWORD count)
{
    BYTE *p = static_cast<BYTE *>(buffer);
    while (count > 0) {
        UINT piece = count < kPiece ? UINT(count) : kPiece;
        if (src.read(src.context, p, piece) != piece)
            return false;
        p += piece;
        count -= piece;
    }
    return true;
}

bool depth_known(WORD bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24; }

// Checks the header and fills in the colour count and the image size.
int check_header(BITMAPINFOHEADER *bi)
{
    if (bi->biPlanes != 1 || !depth_known(bi->biBitCount))
        return LOGO_ERR_FORMAT;
    if (bi->biCompression != BI_RGB)
        return bi->biCompression <= kBitfields ? LOGO_ERR_COMPRESSED : LOGO_ERR_FORMAT;
    if (bi->biWidth < 1 || bi->biWidth > kMaxSide || bi->biHeight == 0 || bi->biHeight > kMaxSide ||
        bi->biHeight < -kMaxSide)
        return LOGO_ERR_FORMAT;
    DWORD most = bi->biBitCount <= 8 ? DWORD(1) << bi->biBitCount : kMaxColours;
    if (bi->biClrUsed > most)
        return LOGO_ERR_FORMAT;
    if (bi->biClrUsed == 0 && bi->biBitCount != 24)
        bi->biClrUsed = most;
    // Rows are padded to 32 bits.
    unsigned long long row = ((unsigned long long)bi->biWidth * bi->biBitCount + 31) / 32 * 4;
    unsigned long long need = row * (unsigned long long)std::labs(bi->biHeight);
    if (need > (unsigned long long)LOGO_MAX_IMAGE_BYTES || bi->biSizeImage > DWORD(LOGO_MAX_IMAGE_BYTES))
        return LOGO_ERR_TOO_BIG;
    if (bi->biSizeImage == 0)
        bi->biSizeImage = DWORD(need);
    else if (bi->biSizeImage < need)
        return LOGO_ERR_FORMAT; // rows the painter would read past the end
    return LOGO_OK;
}

int read_headers(const LogoSource &src, BITMAPFILEHEADER *fh, BITMAPINFOHEADER *bi)
{
    if (!read_whole(src, fh, kFileHeaderSize))
        return LOGO_ERR_SHORT;
    if (fh->bfType != kSignature)
        return LOGO_ERR_SIGNATURE;
    std::memset(bi, 0, sizeof *bi);
    UINT got = src.read(src.context, bi, kInfoHeaderSize);
    if (got >= sizeof bi->biSize && bi->biSize == kCoreHeaderSize)
        return LOGO_ERR_OLD_HEADER;
    if (got != kInfoHeaderSize)
        return LOGO_ERR_SHORT;
    if (bi->biSize < kInfoHeaderSize || bi->biSize > kLargestHeader)
        return LOGO_ERR_FORMAT;
    if (bi->biSize > kInfoHeaderSize && !src.seek(src.context, kFileHeaderSize + bi->biSize))
        return LOGO_ERR_SHORT;
    bi->biSize = kInfoHeaderSize; // the block holds the 40-byte form
    return check_header(bi);
}

// Colour table and bits into the block.
int read_body(const LogoSource &src, const BITMAPFILEHEADER &fh, BYTE *body, DWORD colourBytes, DWORD imageBytes)
{
    if (!read_whole(src, body, colourBytes))
        return LOGO_ERR_SHORT;
    if (fh.bfOffBits != 0 && !src.seek(src.context, fh.bfOffBits))
        return LOGO_ERR_SHORT;
    if (!read_whole(src, body + colourBytes, imageBytes))
        return LOGO_ERR_SHORT;
    return LOGO_OK;
}

struct FileSource {
    HFILE file;
};

UINT file_read(void *context, void *buffer, UINT count)
{
    UINT got = _lread(static_cast<FileSource *>(context)->file, buffer, count);
    return got == UINT(HFILE_ERROR) ? 0 : got;
}

BOOL file_seek(void *context, DWORD offset)
{
    if (offset > DWORD(0x7FFFFFFF))
        return FALSE;
    return _llseek(static_cast<FileSource *>(context)->file, LONG(offset), FILE_BEGIN) == LONG(offset);
}

} // namespace

int logo_read_picture(const LogoSource &src, HGLOBAL *block)
{
    *block = nullptr;
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER bi;
    int rc = read_headers(src, &fh, &bi);
    if (rc != LOGO_OK)
        return rc;
    DWORD colourBytes = bi.biClrUsed * sizeof(RGBQUAD);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, kInfoHeaderSize + colourBytes + bi.biSizeImage);
    BYTE *p = h ? static_cast<BYTE *>(GlobalLock(h)) : nullptr;
    if (!p) {
        if (h)
            GlobalFree(h);
        return LOGO_ERR_MEMORY;
    }
    std::memcpy(p, &bi, kInfoHeaderSize);
    rc = read_body(src, fh, p + kInfoHeaderSize, colourBytes, bi.biSizeImage);
    GlobalUnlock(h);
    if (rc != LOGO_OK) {
        GlobalFree(h);
        return rc;
    }
    *block = h;
    return LOGO_OK;
}

bool logo_lock(HGLOBAL block, LogoPicture *out)
{
    BYTE *p = block ? static_cast<BYTE *>(GlobalLock(block)) : nullptr;
    if (!p)
        return false;
    out->header = reinterpret_cast<BITMAPINFOHEADER *>(p);
    out->colours = reinterpret_cast<RGBQUAD *>(p + kInfoHeaderSize);
    out->bits = p + kInfoHeaderSize + out->header->biClrUsed * sizeof(RGBQUAD);
    return true;
}

extern "C" {

EXPORT int LOADLOGODIB(LPCSTR fileName, HGLOBAL *block)
{
    if (!block)
        return LOGO_ERR_OPEN;
    *block = nullptr;
    if (!fileName)
        return LOGO_ERR_OPEN;
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    OFSTRUCT of;
    FileSource fs{OpenFile(fileName, &of, OF_READ)};
    int rc = LOGO_ERR_OPEN;
    if (fs.file != HFILE_ERROR) {
        LogoSource src{&fs, file_read, file_seek};
        rc = logo_read_picture(src, block);
        _lclose(fs.file);
    }
    SetCursor(previous ? previous : LoadCursor(nullptr, IDC_ARROW));
    return rc;
}

EXPORT void CLOSELOGODIB(logoRecord *logo)
{
    if (!logo)
        return;
    if (logo->pictureBlock)
        GlobalFree(logo->pictureBlock);
    if (logo->logoPalette)
        DeleteObject(logo->logoPalette);
    logo->pictureBlock = nullptr;
    logo->logoPalette = nullptr;
}

EXPORT HPALETTE DOLOGO(HWND window, logoRecord *logo)
{
    if (!logo)
        return nullptr;
    CLOSELOGODIB(logo);
    // The name field is the caller's: never read past it.
    char name[LOGO_FILENAME_SIZE + 1];
    size_t n = strnlen(logo->fileName, LOGO_FILENAME_SIZE);
    std::memcpy(name, logo->fileName, n);
    name[n] = 0;
    HGLOBAL block;
    if (LOADLOGODIB(name, &block) != LOGO_OK)
        return nullptr;
    logo->pictureBlock = block;
    LogoPicture pic;
    if (logo_lock(block, &pic)) {
        logo->width = WORD(pic.header->biWidth);
        logo->height = WORD(std::labs(pic.header->biHeight));
        GlobalUnlock(block);
    }
    logo->logoPalette = logo_make_palette(block, logo->backColor);
    return logo->logoPalette;
}

EXPORT DWORD LOGOPALETTESIZE(const void *header)
{
    if (!header)
        return 0;
    DWORD size;
    std::memcpy(&size, header, sizeof size);
    if (size == kCoreHeaderSize) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, header, sizeof core);
        return core.bcBitCount <= 8 ? (DWORD(1) << core.bcBitCount) * sizeof(RGBTRIPLE) : 0;
    }
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, header, sizeof bi);
    DWORD colours = bi.biClrUsed;
    if (colours == 0 && bi.biBitCount <= 8)
        colours = DWORD(1) << bi.biBitCount;
    return colours * sizeof(RGBQUAD);
}

} // extern "C"
