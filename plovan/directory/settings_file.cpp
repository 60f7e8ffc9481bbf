// Where the settings live: the settings file, the colour file, and the
// script carried by a connection file.
#include "settings.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// a + b into out; false when it does not fit.
bool join(const char *a, const char *b, char *out, size_t size)
{
    int len = std::snprintf(out, size, "%s%s", a, b);
    return len >= 0 && (size_t)len < size;
}

bool fill_program_directory(SettingsBlock *block)
{
    if (block->programDirectory[0])
        return true;
    char dir[SETTINGS_PATH_MAX];
    UINT len = LayerProgramDirectory(dir, sizeof dir);
    if (len == 0 || len >= sizeof dir)
        return false;
    const char *slash = (len > 0 && dir[len - 1] == '/') ? "" : "/";
    return join(dir, slash, block->programDirectory, sizeof block->programDirectory);
}

} // namespace

int settings_program_directory(const char *programPath, char *out, int size)
{
    if (!programPath || !out || size <= 0)
        return 0;
    const char *slash = std::strrchr(programPath, '/');
    if (slash) {
        size_t len = (size_t)(slash - programPath) + 1;
        if (len >= (size_t)size)
            return 0;
        std::memcpy(out, programPath, len);
        out[len] = '\0';
        return 1;
    }
    char cwd[SETTINGS_PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return 0;
    const char *tail = (cwd[0] && cwd[std::strlen(cwd) - 1] == '/') ? "" : "/";
    return join(cwd, tail, out, (size_t)size) ? 1 : 0;
}

int settings_find_file(SettingsBlock *block)
{
    if (!fill_program_directory(block))
        return FIND_SETTINGS_TOO_LONG;

    char windir[SETTINGS_PATH_MAX];
    UINT len = GetWindowsDirectory(windir, sizeof windir);
    if (len == 0)
        return FIND_SETTINGS_NO_WINDIR;
    if (len >= sizeof windir)
        return FIND_SETTINGS_TOO_LONG;
    char candidate[SETTINGS_PATH_MAX];
    const char *slash = windir[len - 1] == '/' ? "" : "/";
    char windirSlash[SETTINGS_PATH_MAX];
    if (!join(windir, slash, windirSlash, sizeof windirSlash) ||
        !join(windirSlash, SETTINGS_FILE_NAME, candidate, sizeof candidate))
        return FIND_SETTINGS_TOO_LONG;

    if (!settings_key_present(SETTINGS_TERM_SECTION, "ModemSetup", candidate) &&
        !join(block->programDirectory, SETTINGS_FILE_NAME, candidate, sizeof candidate))
        return FIND_SETTINGS_TOO_LONG;

    if (!join(block->programDirectory, SETTINGS_COLOUR_FILE_NAME, block->colourFile, sizeof block->colourFile))
        return FIND_SETTINGS_TOO_LONG;

    // A redirection longer than the field would silently point elsewhere:
    // read it in full and refuse it when it does not fit.
    char redirect[SETTINGS_PATH_MAX + 1];
    settings_read_string(SETTINGS_TERM_SECTION, "INIFILE", "", redirect, sizeof redirect, candidate);
    if (std::strlen(redirect) >= sizeof block->iniFile)
        return FIND_SETTINGS_TOO_LONG;
    std::memcpy(block->iniFile, redirect, std::strlen(redirect) + 1);
    const char *chosen = redirect[0] ? redirect : candidate;
    std::memcpy(block->settingsFile, chosen, std::strlen(chosen) + 1);

    WritePrivateProfileString(nullptr, nullptr, nullptr, block->settingsFile);
    // Known before anything can write (the command line writes early).
    block->settingsReadOnly = settings_read_number(SETTINGS_TERM_SECTION, "READONLYINI", "0", block->settingsFile);
    settings_read_string(SETTINGS_TERM_SECTION, "LANGUAGE", "ENGLISH", block->language, sizeof block->language,
                         candidate);
    return FIND_SETTINGS_OK;
}

int settings_extract_connection_script(SettingsBlock *block)
{
    const char *file = block->connectionFile;
    if (!file[0])
        return EXTRACT_SCRIPT_FAILED;

    // The keys of [SCRIPTFILE] in file order, then each value.
    std::vector<char> names(4096);
    for (;;) {
        int got = GetPrivateProfileString(SETTINGS_SCRIPT_SECTION, nullptr, "", names.data(), (int)names.size(), file);
        if (got < (int)names.size() - 2 || names.size() >= (1u << 24))
            break;
        names.resize(names.size() * 4);
    }

    // A private file made with no race (mode 0600), not a fixed name in a
    // shared temporary directory that another user could plant first.
    char path[MAX_PATH];
    if (!GetTempFileName(0, "qrx", 0, path))
        return EXTRACT_SCRIPT_FAILED;
    if (std::strlen(path) > SCRIPT_MAX) {
        unlink(path);
        return EXTRACT_SCRIPT_FAILED;
    }
    HFILE out = _lopen(path, OF_WRITE);
    if (out == HFILE_ERROR) {
        unlink(path);
        return EXTRACT_SCRIPT_FAILED;
    }
    bool ok = true;
    std::vector<char> value(4096);
    for (const char *name = names.data(); *name && ok; name += std::strlen(name) + 1) {
        int len = 0;
        for (;;) {
            len = GetPrivateProfileString(SETTINGS_SCRIPT_SECTION, name, "", value.data(), (int)value.size(), file);
            if (len < (int)value.size() - 1 || value.size() >= (1u << 24))
                break;
            value.resize(value.size() * 4);
        }
        ok = _lwrite(out, value.data(), (UINT)len) == (UINT)len && _lwrite(out, "\r\n", 2) == 2;
    }
    _lclose(out);
    if (!ok) {
        unlink(path);
        return EXTRACT_SCRIPT_FAILED;
    }
    std::memcpy(block->script, path, std::strlen(path) + 1); // length checked above
    return EXTRACT_SCRIPT_OK;
}
