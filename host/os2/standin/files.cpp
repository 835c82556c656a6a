// Stand-in of the OS/2 file calls over the Linux file system, seen as drive C:.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "host/os2/os2calls.h"
#include "host/os2/standin/standin.h"

namespace {

const ULONG kDriveC = 3;

// An open search: the directory stream, the name pattern as fnmatch takes it, the attributes;
// done when a name without wildcards was found at once and nothing more can match.
struct Search {
    DIR* dir;
    std::string pattern;
    ULONG attributes;
    bool done;
};
Search searches[16];
const HDIR kFirstHandle = 2;   // 1 is HDIR_SYSTEM, which this stand-in does not offer

// The Linux path of an OS/2 path; false for a drive other than C:.
bool LinuxPath(const char* os2, std::string* path)
{
    if (os2[0] != 0 && os2[1] == ':') {
        if ((os2[0] | 0x20) != 'c')
            return false;
        os2 += 2;   // C: alone is the current directory, as C:\ is the root
    }
    path->assign(os2);
    std::replace(path->begin(), path->end(), '\\', '/');
    return true;
}

// OS/2's wildcards are '*' and '?' alone, letters compared without regard to case, and "*.*"
// is every name, with or without a dot; fnmatch's brackets and escapes are made literal.
std::string NamePattern(const std::string& os2)
{
    if (os2 == "*.*")
        return "*";
    std::string pattern;
    for (char c : os2) {
        if (c == '[' || c == ']' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// Whether an OS/2 file system could hold the name: none takes a control character or one of
// \ / : * ? " < > |. A Linux name with one cannot be written in an OS/2 path, or would be read
// as another (C:FOO is FOO on drive C:): there, it does not exist.
bool Os2CanHold(const char* name)
{
    for (const char* c = name; *c != 0; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || strchr("\\/:*?\"<>|", *c) != nullptr)
            return false;
    return true;
}

ULONG Attributes(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return FILE_DIRECTORY;
    return FILE_ARCHIVED | ((st.st_mode & S_IWUSR) == 0 ? FILE_READONLY : 0);
}

// The entry of this name in the search's directory into one FIL_STANDARD record, when it is
// there and the search's attributes admit it.
bool TakeEntry(const Search* search, const char* name, void* buffer, ULONG* count)
{
    const ULONG kMayHave = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
    ULONG mustHave = search->attributes >> 8;
    struct stat st;
    if (!Os2CanHold(name) || fstatat(dirfd(search->dir), name, &st, AT_SYMLINK_NOFOLLOW) < 0)
        return false;
    ULONG attr = Attributes(st);
    if ((attr & kMayHave & ~search->attributes) != 0 || (mustHave & ~attr) != 0)
        return false;
    // Dates, times and sizes are left 0: nothing here reads them.
    FILEFINDBUF3 record = {};
    record.attrFile = attr;
    record.cchName = static_cast<UCHAR>(strlen(name));
    memcpy(record.achName, name, record.cchName + 1u);
    memcpy(buffer, &record, sizeof record);
    *count = 1;
    return true;
}

// The next entry of the search into one FIL_STANDARD record.
APIRET NextEntry(Search* search, void* buffer, ULONG size, ULONG* count)
{
    *count = 0;
    if (size < sizeof(FILEFINDBUF3))
        return ERROR_BUFFER_OVERFLOW;
    if (search->done)
        return ERROR_NO_MORE_FILES;
    while (dirent* found = readdir(search->dir)) {
        const char* name = found->d_name;
        if (fnmatch(search->pattern.c_str(), name, FNM_CASEFOLD) == 0 &&
            TakeEntry(search, name, buffer, count))
            return NO_ERROR;
    }
    return ERROR_NO_MORE_FILES;
}

// A name without wildcards in the very case the disk holds it is found without reading the
// directory, as OS/2's file systems find a name in their directory index; in another case the
// directory is read.
APIRET FirstEntry(Search* search, const std::string& name, void* buffer, ULONG size, ULONG* count)
{
    bool plain = name.find_first_of("*?") == std::string::npos;
    if (plain && size >= sizeof(FILEFINDBUF3) &&
        name != "." && name != ".." && TakeEntry(search, name.c_str(), buffer, count)) {
        search->done = true;
        return NO_ERROR;
    }
    APIRET status = NextEntry(search, buffer, size, count);
    // A name without wildcards that matches nothing is "not found", as on some OS/2 file systems;
    // a wildcard search that matches nothing has "no more files".
    return status == ERROR_NO_MORE_FILES && plain ? ERROR_FILE_NOT_FOUND : status;
}

Search* Find(HDIR handle)
{
    HDIR slot = handle - kFirstHandle;
    return slot < 16 && searches[slot].dir != nullptr ? &searches[slot] : nullptr;
}

// The current directory as OS/2 gives it: no drive, no leading backslash.
std::string CurrentDir()
{
    char* cwd = getcwd(nullptr, 0);
    std::string dir = cwd != nullptr ? cwd + 1 : "";
    free(cwd);
    // A current directory that OS/2 could not have cannot be shown to the program at all.
    if (dir.size() + 4 > CCHMAXPATH || dir.find('\\') != std::string::npos) {
        ScreenEnd();
        fprintf(stderr, "os2 stand-in: the current directory has no OS/2 path (longer than %u "
                        "characters, or a name with a backslash)\n", CCHMAXPATH - 1);
        exit(70);
    }
    std::replace(dir.begin(), dir.end(), '/', '\\');
    return dir;
}

}  // namespace

unsigned int OpenSearches()
{
    return static_cast<unsigned int>(std::count_if(
        std::begin(searches), std::end(searches), [](const Search& s) { return s.dir != nullptr; }));
}

// Every search gets a handle of its own: the stand-in takes only HDIR_CREATE.
APIRET DosFindFirst(const char* pszFileSpec, HDIR* phdir, ULONG flAttribute, void* pfindbuf,
                    ULONG cbBuf, ULONG* pcFileNames, ULONG ulInfoLevel)
{
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    if (*phdir != HDIR_CREATE)
        return ERROR_INVALID_HANDLE;
    std::string path;
    if (!LinuxPath(pszFileSpec, &path))
        return ERROR_INVALID_DRIVE;
    Search* search = std::find_if(std::begin(searches), std::end(searches),
                                  [](const Search& s) { return s.dir == nullptr; });
    if (search == std::end(searches))
        return ERROR_NO_MORE_SEARCH_HANDLES;
    size_t split = path.rfind('/') + 1;   // 0 when there is no directory part
    search->dir = opendir(split == 0 ? "." : path.substr(0, split).c_str());
    if (search->dir == nullptr)
        return ERROR_PATH_NOT_FOUND;
    search->pattern = NamePattern(path.substr(split));
    search->attributes = flAttribute;
    search->done = false;
    APIRET status = FirstEntry(search, path.substr(split), pfindbuf, cbBuf, pcFileNames);
    if (status != NO_ERROR) {
        closedir(search->dir);   // a search that fails holds no handle
        search->dir = nullptr;
        return status;
    }
    *phdir = kFirstHandle + static_cast<HDIR>(search - searches);
    return NO_ERROR;
}

APIRET DosFindNext(HDIR hDir, void* pfindbuf, ULONG cbfindbuf, ULONG* pcFileNames)
{
    Search* search = Find(hDir);
    return search != nullptr ? NextEntry(search, pfindbuf, cbfindbuf, pcFileNames)
                             : ERROR_INVALID_HANDLE;
}

APIRET DosFindClose(HDIR hDir)
{
    Search* search = Find(hDir);
    if (search == nullptr)
        return ERROR_INVALID_HANDLE;
    closedir(search->dir);
    search->dir = nullptr;
    return NO_ERROR;
}

// The stand-in erases in the current directory only, all that the program erases, and by the
// very name it is given: a name with a drive or directory part, or one no OS/2 file system
// holds, is refused, never turned into another. The name is taken in the case the file system
// holds it; links are removed, never followed.
APIRET DosDelete(const char* pszFile)
{
    if (!Os2CanHold(pszFile))
        return ERROR_INVALID_NAME;
    struct stat st;
    if (fstatat(AT_FDCWD, pszFile, &st, AT_SYMLINK_NOFOLLOW) < 0)
        return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    // OS/2 deletes neither directories nor read-only files.
    if ((Attributes(st) & (FILE_DIRECTORY | FILE_READONLY)) != 0)
        return ERROR_ACCESS_DENIED;
    return unlink(pszFile) == 0 ? NO_ERROR : ERROR_ACCESS_DENIED;
}

APIRET DosQueryCurrentDisk(ULONG* pdisknum, ULONG* plogical)
{
    *pdisknum = kDriveC;
    *plogical = 1u << (kDriveC - 1);
    return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disknum, BYTE* pBuf, ULONG* pcbBuf)
{
    if (disknum != 0 && disknum != kDriveC)
        return ERROR_INVALID_DRIVE;
    std::string dir = CurrentDir();
    if (dir.size() + 1 > *pcbBuf) {
        *pcbBuf = static_cast<ULONG>(dir.size() + 1);
        return ERROR_BUFFER_OVERFLOW;
    }
    memcpy(pBuf, dir.c_str(), dir.size() + 1);
    *pcbBuf = static_cast<ULONG>(dir.size());
    return NO_ERROR;
}
