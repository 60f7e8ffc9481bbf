// The Windows 3.1 file calls (_lopen ... _lclose, OpenFile).
//
// A file handle is an index into the layer's own table, not a descriptor, so
// that a stale or made-up handle can never reach a descriptor someone else
// owns (a socket, Qt's own files).
#include "windows.h"

#include "dirs_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// MS-DOS gave programs handles from 5 up (0-4 were the standard devices).
constexpr HFILE kFirstHandle = 5;
constexpr HFILE kTestedHandle = 1;   // what OF_EXIST and OF_DELETE return
constexpr int kAccessMask = 0x0003;  // OF_READ, OF_WRITE, OF_READWRITE

// The process-wide table of open files.
struct FileTable {
    std::vector<int> fds;  // -1: free
};

FileTable &table()
{
    static FileTable t;
    return t;
}

HFILE add_fd(int fd)
{
    std::vector<int> &fds = table().fds;
    for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i] < 0) {
            fds[i] = fd;
            return kFirstHandle + static_cast<HFILE>(i);
        }
    fds.push_back(fd);
    return kFirstHandle + static_cast<HFILE>(fds.size() - 1);
}

int fd_of(HFILE hf)
{
    const std::vector<int> &fds = table().fds;
    if (hf < kFirstHandle || static_cast<size_t>(hf - kFirstHandle) >= fds.size())
        return -1;
    return fds[static_cast<size_t>(hf - kFirstHandle)];
}

bool access_flags(int mode, int &flags)
{
    switch (mode & kAccessMask) {
    case OF_READ:
        flags = O_RDONLY;
        return true;
    case OF_WRITE:
        flags = O_WRONLY;
        return true;
    case OF_READWRITE:
        flags = O_RDWR;
        return true;
    default:
        return false;
    }
}

WORD dos_error(int err)
{
    switch (err) {
    case ENOENT:
        return DOS_ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return DOS_ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return DOS_ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return DOS_ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST:
        return DOS_ERROR_FILE_EXISTS;
    case ENAMETOOLONG:
        return DOS_ERROR_FILENAME_TOO_LONG;
    default:
        return DOS_ERROR_GENERAL_FAILURE;
    }
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string absolute(const std::string &name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    return dirs::current_directory() + "/" + name;
}

// Windows looks for a bare name in the current, Windows, system and program
// directories, in that order.
std::string find_file(const std::string &name)
{
    if (name.find('/') != std::string::npos)
        return absolute(name);
    std::string dir;
    std::vector<std::string> places = {dirs::current_directory()};
    if (dirs::windows_directory(dir, false))
        places.push_back(dir);
    if (dirs::system_directory(dir, false))
        places.push_back(dir);
    if (dirs::program_directory(dir))
        places.push_back(dir);
    for (const std::string &p : places)
        if (!p.empty() && exists(p + "/" + name))
            return p + "/" + name;
    return absolute(name);
}

HFILE fail(OFSTRUCT *of, WORD code)
{
    of->nErrCode = code;
    return HFILE_ERROR;
}

}  // namespace

extern "C" {

HFILE _lopen(LPCSTR lpszFileName, int fnOpenMode)
{
    int flags;
    if (!lpszFileName || !access_flags(fnOpenMode, flags))
        return HFILE_ERROR;
    int fd = open(lpszFileName, flags | O_CLOEXEC);
    return fd < 0 ? HFILE_ERROR : add_fd(fd);
}

HFILE _lcreat(LPCSTR lpszFileName, int fnAttribute)
{
    if (!lpszFileName)
        return HFILE_ERROR;
    mode_t mode = (fnAttribute & ATTR_READONLY) ? 0444 : 0666;
    int fd = open(lpszFileName, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    return fd < 0 ? HFILE_ERROR : add_fd(fd);
}

UINT _lread(HFILE hf, void *hpvBuffer, UINT cbBuffer)
{
    int fd = fd_of(hf);
    if (fd < 0 || (!hpvBuffer && cbBuffer))
        return static_cast<UINT>(HFILE_ERROR);
    UINT done = 0;
    while (done < cbBuffer) {
        ssize_t n = read(fd, static_cast<char *>(hpvBuffer) + done, cbBuffer - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return static_cast<UINT>(HFILE_ERROR);
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

UINT _lwrite(HFILE hf, const void *hpvBuffer, UINT cbBuffer)
{
    int fd = fd_of(hf);
    if (fd < 0 || (!hpvBuffer && cbBuffer))
        return static_cast<UINT>(HFILE_ERROR);
    if (cbBuffer == 0) {
        off_t here = lseek(fd, 0, SEEK_CUR);
        return (here >= 0 && ftruncate(fd, here) == 0) ? 0 : static_cast<UINT>(HFILE_ERROR);
    }
    UINT done = 0;
    while (done < cbBuffer) {
        ssize_t n = write(fd, static_cast<const char *>(hpvBuffer) + done, cbBuffer - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return static_cast<UINT>(HFILE_ERROR);
        done += static_cast<UINT>(n);
    }
    return done;
}

LONG _llseek(HFILE hf, LONG lOffset, int nOrigin)
{
    int fd = fd_of(hf);
    int whence;
    switch (nOrigin) {
    case FILE_BEGIN:
        whence = SEEK_SET;
        break;
    case FILE_CURRENT:
        whence = SEEK_CUR;
        break;
    case FILE_END:
        whence = SEEK_END;
        break;
    default:
        return HFILE_ERROR;
    }
    if (fd < 0)
        return HFILE_ERROR;
    off_t pos = lseek(fd, lOffset, whence);
    if (pos < 0 || pos > INT32_MAX)
        return HFILE_ERROR;
    return static_cast<LONG>(pos);
}

HFILE _lclose(HFILE hf)
{
    int fd = fd_of(hf);
    if (fd < 0)
        return HFILE_ERROR;
    table().fds[static_cast<size_t>(hf - kFirstHandle)] = -1;
    return close(fd) == 0 ? 0 : HFILE_ERROR;
}

HFILE OpenFile(LPCSTR lpszFileName, OFSTRUCT *lpOpenBuff, UINT fuMode)
{
    if (!lpOpenBuff)
        return HFILE_ERROR;
    std::string name = (fuMode & OF_REOPEN) ? std::string(lpOpenBuff->szPathName)
                                            : std::string(lpszFileName ? lpszFileName : "");
    lpOpenBuff->cBytes = sizeof(OFSTRUCT);
    lpOpenBuff->fFixedDisk = 1;
    lpOpenBuff->nErrCode = 0;
    if (name.empty())
        return fail(lpOpenBuff, DOS_ERROR_FILE_NOT_FOUND);
    int flags;
    if (!access_flags(static_cast<int>(fuMode), flags))
        return fail(lpOpenBuff, DOS_ERROR_INVALID_ACCESS);

    std::string path = (fuMode & OF_CREATE) ? absolute(name) : find_file(name);
    if (path.size() >= OFS_MAXPATHNAME)
        return fail(lpOpenBuff, DOS_ERROR_FILENAME_TOO_LONG);
    memcpy(lpOpenBuff->szPathName, path.c_str(), path.size() + 1);

    if (fuMode & OF_PARSE)
        return 0;
    if (fuMode & OF_DELETE)
        return unlink(path.c_str()) == 0 ? kTestedHandle : fail(lpOpenBuff, dos_error(errno));
    if (fuMode & OF_CREATE)
        flags = O_RDWR | O_CREAT | O_TRUNC;
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(lpOpenBuff, dos_error(errno));
    if (fuMode & OF_EXIST) {
        close(fd);
        return kTestedHandle;
    }
    return add_fd(fd);
}

}  // extern "C"
