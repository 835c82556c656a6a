// The Linux host's directory search, deletion and current directory.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "host/posix/files.h"

namespace {


// The text as a path for the system; false when it holds a NUL, which would cut it short.
bool ToPath(const Text& t, char (&path)[256])
{
    if (memchr(t.ch, 0, t.len) != nullptr)
        return false;
    memcpy(path, t.ch, t.len);
    path[t.len] = 0;
    return true;
}

unsigned char FoldCase(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 0x20) : c;
}

// The host's wildcards: '*' any run of characters, '?' one, letters A-Z in either case, and
// "*.*" every name, with or without a dot.
bool HostMatch(const Text& pattern, const char* name)
{
    if (SameText(pattern, "*.*"))
        return true;
    size_t length = strlen(name);
    unsigned int p = 0, n = 0;
    unsigned int star = 0, starName = 0;
    bool haveStar = false;
    while (n < length) {
        unsigned char c = static_cast<unsigned char>(name[n]);
        if (p < pattern.len && (pattern.ch[p] == '?' || FoldCase(pattern.ch[p]) == FoldCase(c))) {
            ++p;
            ++n;
        } else if (p < pattern.len && pattern.ch[p] == '*') {
            haveStar = true;
            star = p++;
            starName = n;
        } else if (haveStar) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.len && pattern.ch[p] == '*')
        ++p;
    return p == pattern.len;
}

// The attribute byte of an entry with the given mode. A directory is 0x10 and nothing else;
// every other entry, judged without following links, is archive, read-only when its owner may
// not write it, hidden when its name begins with '.'.
unsigned char Attributes(mode_t mode, const char* name)
{
    if (S_ISDIR(mode))
        return kDirectory;
    unsigned char attr = kArchive;
    if ((mode & S_IWUSR) == 0)
        attr |= kReadOnly;
    if (name[0] == '.')
        attr |= kHidden;
    return attr;
}

// The entry that a search of the current directory delivered last, with its mode. The sweep
// erases an entry right after the search delivers it, so the mode read for the search serves
// the erase's checks too, and each deletion costs one look-up of the name, not two.
struct Delivered {
    bool valid;
    char name[256];
    mode_t mode;
};
Delivered delivered;

bool IsCurrentDir(DIR* dir)
{
    struct stat searched, current;
    return fstat(dirfd(dir), &searched) == 0 && stat(".", &current) == 0 &&
           searched.st_dev == current.st_dev && searched.st_ino == current.st_ino;
}

}  // namespace

unsigned int FindFirst(Text pattern, unsigned char mask, DirEntry* entry)
{
    entry->search.dir = nullptr;
    unsigned int split = 0;
    for (unsigned int i = 0; i < pattern.len; ++i)
        if (pattern.ch[i] == '/')
            split = i + 1;
    Text dirPart = pattern;
    dirPart.len = static_cast<unsigned char>(split > 1 ? split - 1 : split);
    if (split == 0)
        dirPart = MakeText(".");
    char path[256];
    if (!ToPath(dirPart, path))
        return ENOENT;
    DIR* dir = opendir(path);
    if (dir == nullptr)
        return static_cast<unsigned int>(errno);
    entry->search.dir = dir;
    entry->search.currentDir = IsCurrentDir(dir);
    entry->search.namePattern = TextFrom(pattern, split + 1);
    entry->search.mask = mask;
    return FindNext(entry);
}

unsigned int FindNext(DirEntry* entry)
{
    DIR* dir = static_cast<DIR*>(entry->search.dir);
    if (dir == nullptr)
        return kNoMoreFiles;
    const unsigned char kNeedsMask = kHidden | kSystem | kVolumeLabel | kDirectory;
    while (dirent* found = readdir(dir)) {
        const char* name = found->d_name;
        // "." and ".." name this directory and its parent, not entries of it.
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        struct stat st;
        if (!HostMatch(entry->search.namePattern, name) ||
            fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) < 0)
            continue;
        unsigned char attr = Attributes(st.st_mode, name);
        if ((attr & kNeedsMask & ~entry->search.mask) != 0)
            continue;
        entry->name = MakeText(name);
        entry->attr = attr;
        delivered.valid = entry->search.currentDir;
        strcpy(delivered.name, name);
        delivered.mode = st.st_mode;
        return 0;
    }
    return kNoMoreFiles;
}

void FindClose(DirEntry* entry)
{
    if (entry->search.dir != nullptr)
        closedir(static_cast<DIR*>(entry->search.dir));
    entry->search.dir = nullptr;
}

void ForgetDeliveredEntry()
{
    delivered.valid = false;
}

unsigned int EraseFile(Text name)
{
    char path[256];
    if (name.len == 0 || !ToPath(name, path) || strchr(path, '/') != nullptr)
        return EINVAL;   // only a bare name of the current directory
    mode_t mode = delivered.mode;
    if (!delivered.valid || strcmp(delivered.name, path) != 0) {
        struct stat st;
        if (fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) < 0)
            return static_cast<unsigned int>(errno);
        mode = st.st_mode;
    }
    delivered.valid = false;
    if (S_ISDIR(mode))
        return EISDIR;
    if ((mode & S_IWUSR) == 0)
        return EACCES;
    if (unlinkat(AT_FDCWD, path, 0) < 0)
        return static_cast<unsigned int>(errno);
    return 0;
}

// Paths here may pass through links and differ in case only: the directory part is the run's
// directory when it opens that very directory.
bool IsRunDirectory(const Text& dir, const Text&)
{
    char path[256];
    struct stat named, current;
    return ToPath(dir, path) && stat(path, &named) == 0 && S_ISDIR(named.st_mode) &&
           stat(".", &current) == 0 && named.st_dev == current.st_dev && named.st_ino == current.st_ino;
}

void QueueErase(const Text& name)
{
    EraseFile(name);
}

void FinishErasing()
{
}

Text GetCurDir(unsigned char)
{
    // The sweep appends a separator and "*.*" to this; a path too long for that is given as "."
    // so that the search still finds this directory, and only this one.
    static char path[PATH_MAX];
    if (getcwd(path, sizeof path) == nullptr || strlen(path) > 255 - 4)
        return MakeText(".");
    return MakeText(path);
}
