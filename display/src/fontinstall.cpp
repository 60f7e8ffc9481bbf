// The line-drawing font: written from the library's scrambled copy into a
// TrueType file and a font resource file, added to the font table by the
// first terminal window and removed by the last.
#include "video_font.h"
#include "video_internal.h"

#include <cstring>
#include <string>
#include <vector>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kTerminalClass[] = "PlovanClass";
const char kTrueTypeName[] = "decfnt.ttf";
const char kResourceName[] = "decfnt.fon";

// The two paths, as the settings block would keep them.
struct FontFiles {
    std::string truetype;
    std::string resource;
};

FontFiles &font_files()
{
    static FontFiles f;
    return f;
}

bool file_exists(const std::string &path)
{
    OFSTRUCT of{};
    return OpenFile(path.c_str(), &of, OF_EXIST) != HFILE_ERROR;
}

void delete_file(const std::string &path)
{
    OFSTRUCT of{};
    OpenFile(path.c_str(), &of, OF_DELETE);
}

// The temporary directory is shared by every user here, so the files go
// into a folder of this user's own there: a fixed name in a folder anyone
// may write to would let another user plant the font or a link in its place.
std::string private_folder(const std::string &tempDir)
{
    std::string dir = tempDir + "plovan-fonts-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
        return {};
    return dir + "/";
}

// Step 1: the directory of a fresh temporary file name.
bool choose_paths()
{
    char temp[MAX_PATH];
    if (!GetTempFileName(0, "qrx", 0, temp))
        return false;
    delete_file(temp);
    std::string name(temp);
    size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return false;
    std::string dir = private_folder(name.substr(0, slash + 1));
    if (dir.empty())
        return false;
    font_files().truetype = dir + kTrueTypeName;
    font_files().resource = dir + kResourceName;
    return true;
}

// The font bytes, unscrambled into a buffer of their own so that the copy
// the library carries stays as it is. Nothing is left behind on failure.
bool write_truetype(const std::string &path)
{
    std::vector<unsigned char> bytes(kDecFontScrambled, kDecFontScrambled + kDecFontSize);
    for (unsigned char &b : bytes)
        b ^= kDecFontKey;
    HFILE f = _lcreat(path.c_str(), ATTR_NORMAL);
    if (f == HFILE_ERROR)
        return false;
    bool ok = _lwrite(f, bytes.data(), UINT(bytes.size())) == bytes.size();
    ok = _lclose(f) != HFILE_ERROR && ok;
    if (!ok)
        delete_file(path);
    return ok;
}

} // namespace

extern "C" {

int WINAPI INSTALLFONT(TtyInfo *tty)
{
    if (!choose_paths())
        return 0;
    REMOVEFONT(tty);
    const FontFiles &files = font_files();
    if (file_exists(files.truetype)) {
        // Another copy installed it. Each process here has a font table of
        // its own, so this one adds the face too, but reports nothing new.
        AddFontResource(files.resource.c_str());
        return 0;
    }
    if (!write_truetype(files.truetype))
        return 0;
    // A resource file left by a copy that did not shut down would make the
    // creation fail.
    delete_file(files.resource);
    BOOL made = CreateScalableFontResource(0, files.resource.c_str(), files.truetype.c_str(), nullptr);
    if (made)
        AddFontResource(files.resource.c_str());
    return made;
}

int WINAPI REMOVEFONT(TtyInfo *tty)
{
    EmulatorState *st = tty ? video::mutable_state(tty) : nullptr;
    if (!st)
        return 0;
    st->instance_windows = 0;
    EnumWindows(ENUMCLASSPROC, LPARAM(tty));
    if (st->instance_windows != 1)
        return 0;
    const FontFiles &files = font_files();
    if (files.truetype.empty() && !choose_paths())
        return 0;
    RemoveFontResource(files.resource.c_str());
    delete_file(files.resource);
    delete_file(files.truetype);
    return 1;
}

BOOL CALLBACK ENUMCLASSPROC(HWND hwnd, LPARAM lparam)
{
    TtyInfo *tty = reinterpret_cast<TtyInfo *>(lparam);
    char name[64];
    if (tty && tty->emulator_state && GetClassName(hwnd, name, sizeof name) > 0 &&
        strcasecmp(name, kTerminalClass) == 0)
        ++tty->emulator_state->instance_windows;
    return TRUE;
}

LPCSTR WINAPI FONTFILEPATH(int which)
{
    return which == 0 ? font_files().truetype.c_str() : font_files().resource.c_str();
}

} // extern "C"
