// The Linux host's directory search, in the run's directory or a directory reached from it.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "host/linux/files.h"
#include "host/linux/sharedread.h"
#include "host/terminal/signals.h"
#include "sweep/keep.h"
#include "util/files.h"
#include "util/strings.h"

namespace {

void Deliver(DirEntry* entry, const Text& name, unsigned char attr, unsigned long long inode)
{
    entry->name = name;
    entry->attr = attr;
    entry->search.inode = inode;
}

// The host's wildcards: those of GlobMatch, letters A-Z in either case, and "*.*" every name,
// with or without a dot. The pattern comes lower-cased.
bool HostMatch(const Text& pattern, const Text& entryName)
{
    return SameText(pattern, "*.*") || GlobMatch(pattern, LowerStr(entryName));
}

// A link to a directory stays as a directory does, and is shown as one: it is judged by what it
// leads to.
bool LeadsToDirectory(int dirFd, const char* name)
{
    struct stat st;
    return fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// The attribute byte of an entry. A directory is 0x10 and nothing else; every other entry, judged
// without following links, is archive, hidden when its name begins with '.', read-only (asked for
// only, since it costs a look-up of the mode) when its owner may not write it.
unsigned char Attributes(bool isDir, bool readOnly, const char* name)
{
    if (isDir)
        return kDirectory;
    unsigned char attr = kArchive;
    if (readOnly)
        attr |= kReadOnly;
    if (name[0] == '.')
        attr |= kHidden;
    return attr;
}

unsigned char ModeAttributes(int dirFd, mode_t mode, unsigned char mask, const char* name)
{
    bool isDir = S_ISDIR(mode) || (S_ISLNK(mode) && LeadsToDirectory(dirFd, name));
    return Attributes(isDir, (mask & kReadOnly) != 0 && (mode & S_IWUSR) == 0, name);
}

// Whether the mask admits an entry with these attributes: hidden ones and directories only when
// it holds their bits.
bool Admitted(unsigned char attr, unsigned char mask)
{
    const unsigned char kNeedsMask = kHidden | kSystem | kVolumeLabel | kDirectory;
    return (attr & kNeedsMask & ~mask) == 0;
}

// Opens a directory for reading, the held one or one reached from it; a descriptor or -errno.
int OpenFromRunDir(const Text& dirPart)
{
    char path[256];
    if (IsRunPath(dirPart))
        strcpy(path, ".");
    else if (!ToPath(dirPart, path))
        return -ENOENT;
    int fd = openat(RunDir, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

// A system error as a search status: above every errno value, since an errno may equal
// kNoMoreFiles (EXDEV does) and must never pass for the end of a directory.
constexpr unsigned int kSystemErrors = 0x10000;

// A search that failed for want of a descriptor, which the run's last words name: the warning
// that ends the run says only that the folder cannot be read.
bool lackedDescriptors = false;

unsigned int ErrorStatus(int error)
{
    lackedDescriptors = lackedDescriptors || error == EMFILE || error == ENFILE;
    return kSystemErrors + static_cast<unsigned int>(error);
}

// The status of a search that could not go on: a part that does not lead to a directory has
// nothing to find; anything else means the directory could not be searched.
unsigned int SearchFailure(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG ? kNoMoreFiles : ErrorStatus(error);
}

// One name, looked up in the case given, instead of a read of the whole directory.
unsigned int LookUp(int dirFd, const Text& name, unsigned char mask, DirEntry* entry)
{
    char path[256];
    struct stat st;
    if (name.len == 0 || IsDotEntry(name) || !ToPath(name, path))
        return kNoMoreFiles;
    if (fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) < 0)
        return SearchFailure(errno);
    unsigned char attr = ModeAttributes(dirFd, st.st_mode, mask, path);
    if (!Admitted(attr, mask))
        return kNoMoreFiles;
    Deliver(entry, name, attr, st.st_ino);
    return 0;
}

// The next entry of the search's reading with its d_type and inode number:
// first what the reading before kept, when it is read back, then from the directory, kept when
// the search reads every entry of the run's directory. nullptr at the end, with errno set when
// the read failed.
const char* NextName(HostSearch& search, unsigned char* type, unsigned long long* inode)
{
    if (search.shared) {
        if (const char* name = NextShared(type, inode))
            return name;
        search.shared = false;
    }
    errno = 0;   // readdir leaves it so at the end, and sets it when the read fails
    dirent* next = readdir(static_cast<DIR*>(search.dir));
    if (next == nullptr)
        return nullptr;
    if (search.whole)
        ShareEntry(next->d_name, next->d_type, next->d_ino);
    *type = next->d_type;
    *inode = next->d_ino;
    return next->d_name;
}

}  // namespace

bool SearchLackedDescriptors()
{
    return lackedDescriptors;
}

unsigned int FindFirst(const Text& pattern, unsigned char mask, DirEntry* entry)
{
    entry->search.dir = nullptr;
    entry->search.whole = entry->search.shared = false;
    if (RunDir < 0)
        return ErrorStatus(RunDirError);
    unsigned int split = 0;
    for (unsigned int i = 0; i < pattern.len; ++i)
        if (pattern.ch[i] == '/')
            split = i + 1;
    Text dirPart = pattern;
    dirPart.len = static_cast<unsigned char>(split > 1 ? split - 1 : split);
    Text name = TextFrom(pattern, split + 1);
    if (!HasWildcards(name) && IsRunPath(dirPart))
        return LookUp(RunDir, name, mask, entry);
    entry->search.namePattern = LowerStr(name);
    entry->search.mask = mask;
    bool whole = IsRunPath(dirPart) && SameText(entry->search.namePattern, "*.*");
    if (whole && (entry->search.dir = TakeShared(mask)) != nullptr) {
        entry->search.shared = true;
        return FindNext(entry);
    }
    int fd = OpenFromRunDir(dirPart);
    if (fd < 0)
        return SearchFailure(-fd);
    if (!HasWildcards(name)) {
        unsigned int status = LookUp(fd, name, mask, entry);
        close(fd);
        return status;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        int error = errno;
        close(fd);
        return ErrorStatus(error);
    }
    entry->search.dir = dir;
    entry->search.whole = whole;
    if (whole)
        StartSharing(mask);
    return FindNext(entry);
}

// A request to end that comes while the caller acts on an entry of a directory read (its deletion
// and its report) waits until a line end or the next search call: a file deleted is reported.
unsigned int FindNext(DirEntry* entry)
{
    TerminalLetSignals();
    HostSearch& search = entry->search;
    if (search.dir == nullptr)
        return kNoMoreFiles;
    int dirFd = dirfd(static_cast<DIR*>(search.dir));
    unsigned char mask = search.mask;
    unsigned char type;
    unsigned long long inode;
    while (const char* name = NextName(search, &type, &inode)) {
        Text text = MakeText(name);
        // "." and ".." name this directory and its parent, not entries of it.
        if (IsDotEntry(text) || !HostMatch(search.namePattern, text))
            continue;
        unsigned char attr;
        if ((mask & kReadOnly) == 0 && type != DT_UNKNOWN) {
            attr = Attributes(type == DT_DIR || (type == DT_LNK && LeadsToDirectory(dirFd, name)), false, name);
        } else {
            struct stat st;
            if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) < 0)
                continue;
            attr = ModeAttributes(dirFd, st.st_mode, mask, name);
        }
        if (!Admitted(attr, mask))
            continue;
        Deliver(entry, text, attr, inode);
        TerminalHoldSignals();
        return 0;
    }
    return errno == 0 ? kNoMoreFiles : ErrorStatus(errno);
}

bool ShellGlobMatches(const Text& pattern, const Text& name)
{
    char patternPath[256], namePath[256];
    return ToPath(pattern, patternPath) && ToPath(name, namePath) && fnmatch(patternPath, namePath, FNM_PERIOD) == 0;
}

void FindClose(DirEntry* entry)
{
    TerminalLetSignals();
    if (entry->search.whole)
        KeepShared(entry->search.dir);
    else if (entry->search.dir != nullptr)
        closedir(static_cast<DIR*>(entry->search.dir));
    entry->search.dir = nullptr;
    entry->search.whole = entry->search.shared = false;
}
