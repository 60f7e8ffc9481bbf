/* Profile (INI) files, the Windows and system directories, temporary files
 * and the Windows 3.1 file calls.
 *
 * Profile files. Section and key names compare without regard to case; the
 * file keeps its spelling, comments, blank lines and order when rewritten. A
 * file name without a "/" is in the Windows directory; a path is used as it
 * is. Bytes are bytes (no character-set conversion); CRLF and LF files are
 * read, and a rewrite keeps each line's ending (new files use LF).
 *
 * Reading: missing file, section or key give the default (trailing blanks
 * removed; NULL = ""). Values lose leading and trailing blanks and one pair
 * of enclosing double quotes; a ';' after a value belongs to the value. The
 * result is the number of characters copied without the zero; a value that
 * does not fit is cut to size - 1 characters. A NULL key lists the keys of
 * the section, a NULL section lists the sections: each name zero-terminated,
 * the list ended by a second zero; when the list does not fit, the last name
 * is cut, two zeros end the buffer and the result is size - 2. A NULL key on
 * a missing or empty section copies the default as Windows does. Duplicate
 * keys: the first wins, and a name is listed once.
 *
 * Writing: a NULL string deletes the key, a NULL key the whole section (all
 * sections of that name), and all three NULL makes what was written so far
 * durable (fsync of the files and their directories) and forgets the cache;
 * it returns TRUE when that worked (Windows returns 0 here whatever
 * happened). Deleting what is not there succeeds. A new key goes at the
 * end of its section before its trailing blank lines, a new section at the
 * end of the file after a blank line. Section names with ']' or a line end,
 * key names with '=' or a line end (or starting with '[' or ';'), and values
 * with a line end would change other entries of the file: such writes fail
 * with FALSE and change nothing.
 *
 * Every write lands atomically: a temporary file in the same directory (with
 * the old file's permission bits) is renamed over the old one, so neither a
 * crash nor a full disk leaves a half-written file: a failed write returns
 * FALSE and the old file stays as it was. Writes are not synced one by one
 * (the shut-down sequence writes dozens of keys in a row); the flush call
 * and the end of the process sync what was written. Processes that share a
 * file see each other's writes: a cached file is checked (identity, size,
 * times, and the content while its time stamp is recent) before every read
 * and write, and a write is done under a lock of the file's directory so
 * that concurrent writers do not lose each other's keys.
 */
#ifndef WIN_PROFILE_H
#define WIN_PROFILE_H

#include "types.h"

WIN_BEGIN_DECLS

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

/* ---- Profile files ------------------------------------------------------ */

int GetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault, LPSTR lpszReturnBuffer,
                            int cbReturnBuffer, LPCSTR lpszFilename);
/* The value's leading decimal number with an optional sign; a value that is
 * not a number gives 0, a missing or empty value the default (Windows). */
UINT GetPrivateProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault, LPCSTR lpszFilename);
BOOL WritePrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString, LPCSTR lpszFilename);

/* The same on win.ini in the Windows directory. */
int GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault, LPSTR lpszReturnBuffer,
                     int cbReturnBuffer);
UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString);

/* ---- Directories -------------------------------------------------------- */

/* $PLOVAN_WINDIR, else $XDG_CONFIG_HOME/plovan, else ~/.config/plovan,
 * created (mode 0700) when first asked for; the system directory is its
 * "system" folder. No trailing "/". The result is the length; when the buffer
 * is too small nothing is copied and the size needed (with the zero) comes
 * back; 0 when the directory cannot be made. */
UINT GetWindowsDirectory(LPSTR lpszSysPath, UINT cbSysPath);
UINT GetSystemDirectory(LPSTR lpszSysPath, UINT cbSysPath);
/* The directory of the running program, with the same results. */
UINT LayerProgramDirectory(LPSTR lpszPath, UINT cbPath);

/* ---- Temporary files ---------------------------------------------------- */

#define TF_FORCEDRIVE ((BYTE)0x80)

/* In $TMPDIR (when it is a directory) or /tmp: the first three characters of
 * the prefix, four hex digits and ".TMP". uUnique 0: a new name, created
 * empty (mode 0600) with no race against other processes; otherwise that
 * number, and the file is not created. Returns the number used, 0 on failure
 * (also when the name would not fit in MAX_PATH, the size Windows assumes
 * for the buffer). The drive letter means nothing here. */
int GetTempFileName(BYTE bDriveLetter, LPCSTR lpszPrefixString, UINT uUnique, LPSTR lpszTempFileName);
BYTE GetTempDrive(char chDriveLetter);

/* ---- Files -------------------------------------------------------------- */

typedef int HFILE;
#define HFILE_ERROR ((HFILE)-1)

#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_VERIFY 0x0400
#define OF_CANCEL 0x0800
#define OF_CREATE 0x1000
#define OF_PROMPT 0x2000
#define OF_EXIST 0x4000
#define OF_REOPEN 0x8000

#define OFS_MAXPATHNAME 128

typedef struct tagOFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode; /* MS-DOS error code when the call fails */
    BYTE reserved[4];
    char szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT;

/* MS-DOS error codes left in nErrCode. */
#define DOS_ERROR_FILE_NOT_FOUND 2
#define DOS_ERROR_PATH_NOT_FOUND 3
#define DOS_ERROR_TOO_MANY_OPEN_FILES 4
#define DOS_ERROR_ACCESS_DENIED 5
#define DOS_ERROR_INVALID_ACCESS 12
#define DOS_ERROR_FILE_EXISTS 80
#define DOS_ERROR_FILENAME_TOO_LONG 206
#define DOS_ERROR_GENERAL_FAILURE 31

/* Attributes of _lcreat. */
#define ATTR_NORMAL 0
#define ATTR_READONLY 1
#define ATTR_HIDDEN 2
#define ATTR_SYSTEM 4

/* Origins of _llseek. */
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

/* Handles are the layer's own (not descriptors): a closed or made-up handle
 * gives HFILE_ERROR and touches nothing. _lread/_lwrite return the bytes
 * moved or (UINT)HFILE_ERROR; _lwrite with 0 bytes sets the file's end at
 * the current position, as MS-DOS does. */
HFILE _lopen(LPCSTR lpszFileName, int fnOpenMode);
HFILE _lcreat(LPCSTR lpszFileName, int fnAttribute);
UINT _lread(HFILE hf, void *hpvBuffer, UINT cbBuffer);
UINT _lwrite(HFILE hf, const void *hpvBuffer, UINT cbBuffer);
LONG _llseek(HFILE hf, LONG lOffset, int nOrigin);
HFILE _lclose(HFILE hf);

/* OF_READ/OF_WRITE/OF_READWRITE open, OF_CREATE creates or truncates (read
 * and write), OF_EXIST tests (the file is closed again), OF_DELETE deletes,
 * OF_PARSE only fills the structure, OF_REOPEN takes the name from it. A
 * name without "/" is looked for, unless created, in the current directory,
 * the Windows directory, the system directory and the program directory.
 * szPathName gets the full path. Returns the handle (1 for OF_EXIST and
 * OF_DELETE, 0 for OF_PARSE) or HFILE_ERROR with nErrCode set. */
HFILE OpenFile(LPCSTR lpszFileName, OFSTRUCT *lpOpenBuff, UINT fuMode);

WIN_END_DECLS

#endif
