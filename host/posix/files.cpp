// The Linux host's directory search, deletion and current directory, all on the one directory the
// run started in.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "host/posix/files.h"

namespace {

// The run's directory, held open so that whatever happens to its path, every search and erase
// acts on the directory the run started in; its device and inode; its path as it was then; why it
// could not be opened.
int runDir = -1;
struct stat runStat;
int runDirError = ENOENT;
char runPath[PATH_MAX];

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

bool HasWildcard(const Text& t)
{
    return memchr(t.ch, '*', t.len) != nullptr || memchr(t.ch, '?', t.len) != nullptr;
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

bool IsDotEntry(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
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

unsigned char ModeAttributes(mode_t mode, unsigned char mask, const char* name)
{
    return Attributes(S_ISDIR(mode), (mask & kReadOnly) != 0 && (mode & S_IWUSR) == 0, name);
}

// Whether the mask admits an entry with these attributes: hidden ones and directories only when
// it holds their bits.
bool Admitted(unsigned char attr, unsigned char mask)
{
    const unsigned char kNeedsMask = kHidden | kSystem | kVolumeLabel | kDirectory;
    return (attr & kNeedsMask & ~mask) == 0;
}

// Whether a search's directory part is the held directory: none, or the run's path as given.
bool IsRunPath(const Text& dirPart)
{
    return dirPart.len == 0 || (dirPart.len == strlen(runPath) && memcmp(dirPart.ch, runPath, dirPart.len) == 0);
}

// Opens a directory for reading, the held one or one reached from it; a descriptor or -errno.
int OpenFromRunDir(const Text& dirPart)
{
    char path[256];
    if (IsRunPath(dirPart))
        strcpy(path, ".");
    else if (!ToPath(dirPart, path))
        return -ENOENT;
    int fd = openat(runDir, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

// A name that the erase takes: a bare name of the run's directory.
bool ToBareName(const Text& name, char (&path)[256])
{
    return name.len > 0 && ToPath(name, path) && strchr(path, '/') == nullptr;
}

// The status of a search that could not go on: a part that does not lead to a directory has
// nothing to find; anything else means the directory could not be searched.
unsigned int SearchFailure(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG ? kNoMoreFiles
                                                                       : static_cast<unsigned int>(error);
}

// One name, looked up in the case given, instead of a read of the whole directory.
unsigned int LookUp(int dirFd, const Text& name, unsigned char mask, DirEntry* entry)
{
    char path[256];
    struct stat st;
    if (!ToPath(name, path) || path[0] == 0 || IsDotEntry(path))
        return kNoMoreFiles;
    if (fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) < 0)
        return SearchFailure(errno);
    unsigned char attr = ModeAttributes(st.st_mode, mask, path);
    if (!Admitted(attr, mask))
        return kNoMoreFiles;
    entry->name = name;
    entry->attr = attr;
    return 0;
}

// Deletes a bare name of the held directory unless it is a directory or read-only, judged by the
// mode read now, after whatever output or wait came since the search.
unsigned int EraseInRunDir(const char* name)
{
    struct stat st;
    if (fstatat(runDir, name, &st, AT_SYMLINK_NOFOLLOW) < 0)
        return static_cast<unsigned int>(errno);
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if ((st.st_mode & S_IWUSR) == 0)
        return EACCES;
    if (unlinkat(runDir, name, 0) < 0)
        return static_cast<unsigned int>(errno);
    return 0;
}

// The quiet sweep's erasers: worker threads fed through a ring of name slots in fixed storage.
// The producer sleeps while the ring is full until it is half empty again, and workers take
// several names at a time, so that waking each other stays rare.
constexpr unsigned int kMostWorkers = 4;
constexpr unsigned int kSlots = 1024;
constexpr unsigned int kTakenAtOnce = 16;

struct Erasers {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t work = PTHREAD_COND_INITIALIZER;
    pthread_cond_t room = PTHREAD_COND_INITIALIZER;
    char slots[kSlots][256];
    unsigned int queued = 0, taken = 0;   // counts that wrap; queued - taken names wait
    unsigned int idle = 0;                // workers waiting for work
    bool producerWaits = false;
    bool closing = false;
    bool decided = false;                 // whether the workers of this sweep are started
    unsigned int count = 0;
    pthread_t threads[kMostWorkers];
};
Erasers erasers;

void* EraseWhatComes(void*)
{
    char names[kTakenAtOnce][256];
    pthread_mutex_lock(&erasers.lock);
    for (;;) {
        while (erasers.queued == erasers.taken && !erasers.closing) {
            ++erasers.idle;
            pthread_cond_wait(&erasers.work, &erasers.lock);
            --erasers.idle;
        }
        if (erasers.queued == erasers.taken)
            break;
        unsigned int n = 0;
        while (n < kTakenAtOnce && erasers.queued != erasers.taken)
            strcpy(names[n++], erasers.slots[erasers.taken++ % kSlots]);
        if (erasers.producerWaits && erasers.queued - erasers.taken <= kSlots / 2) {
            erasers.producerWaits = false;
            pthread_cond_signal(&erasers.room);
        }
        pthread_mutex_unlock(&erasers.lock);
        for (unsigned int i = 0; i < n; ++i)
            EraseInRunDir(names[i]);
        pthread_mutex_lock(&erasers.lock);
    }
    pthread_mutex_unlock(&erasers.lock);
    return nullptr;
}

// One worker per processor the process may run on, up to four; none with one processor, where
// the caller erases at once. Workers block every signal, so that handlers run on the main thread.
void StartErasers()
{
    erasers.decided = true;
    cpu_set_t cpus;
    unsigned int wanted = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? static_cast<unsigned int>(CPU_COUNT(&cpus)) : 1;
    if (wanted > kMostWorkers)
        wanted = kMostWorkers;
    if (wanted < 2)
        return;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    while (erasers.count < wanted && pthread_create(&erasers.threads[erasers.count], nullptr, EraseWhatComes, nullptr) == 0)
        ++erasers.count;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void HoldRunDirectory()
{
    if (runDir >= 0)
        close(runDir);
    runDir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    runDirError = runDir < 0 ? errno : 0;
    if (runDir >= 0)
        fstat(runDir, &runStat);   // on an open descriptor, this cannot fail
    // The sweep appends a separator and "*.*" to the path; one too long for that is given as "."
    // so that the search still finds this directory, and only this one.
    if (getcwd(runPath, sizeof runPath) == nullptr || strlen(runPath) > 255 - 4)
        strcpy(runPath, ".");
}

unsigned int FindFirst(const Text& pattern, unsigned char mask, DirEntry* entry)
{
    entry->search.dir = nullptr;
    if (runDir < 0)
        return static_cast<unsigned int>(runDirError);
    unsigned int split = 0;
    for (unsigned int i = 0; i < pattern.len; ++i)
        if (pattern.ch[i] == '/')
            split = i + 1;
    Text dirPart = pattern;
    dirPart.len = static_cast<unsigned char>(split > 1 ? split - 1 : split);
    Text name = TextFrom(pattern, split + 1);
    if (!HasWildcard(name) && IsRunPath(dirPart))
        return LookUp(runDir, name, mask, entry);
    int fd = OpenFromRunDir(dirPart);
    if (fd < 0)
        return SearchFailure(-fd);
    if (!HasWildcard(name)) {
        unsigned int status = LookUp(fd, name, mask, entry);
        close(fd);
        return status;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        int error = errno;
        close(fd);
        return static_cast<unsigned int>(error);
    }
    entry->search.dir = dir;
    entry->search.namePattern = name;
    entry->search.mask = mask;
    return FindNext(entry);
}

unsigned int FindNext(DirEntry* entry)
{
    DIR* dir = static_cast<DIR*>(entry->search.dir);
    if (dir == nullptr)
        return kNoMoreFiles;
    unsigned char mask = entry->search.mask;
    for (;;) {
        errno = 0;   // readdir leaves it so at the end, and sets it when the read fails
        dirent* found = readdir(dir);
        if (found == nullptr)
            break;
        const char* name = found->d_name;
        // "." and ".." name this directory and its parent, not entries of it.
        if (IsDotEntry(name) || !HostMatch(entry->search.namePattern, name))
            continue;
        unsigned char attr;
        if ((mask & kReadOnly) == 0 && found->d_type != DT_UNKNOWN) {
            attr = Attributes(found->d_type == DT_DIR, false, name);
        } else {
            struct stat st;
            if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) < 0)
                continue;
            attr = ModeAttributes(st.st_mode, mask, name);
        }
        if (!Admitted(attr, mask))
            continue;
        entry->name = MakeText(name);
        entry->attr = attr;
        return 0;
    }
    return errno == 0 ? kNoMoreFiles : static_cast<unsigned int>(errno);
}

void FindClose(DirEntry* entry)
{
    if (entry->search.dir != nullptr)
        closedir(static_cast<DIR*>(entry->search.dir));
    entry->search.dir = nullptr;
}

unsigned int EraseFile(const Text& name)
{
    char path[256];
    return ToBareName(name, path) ? EraseInRunDir(path) : EINVAL;
}

// Paths here may pass through links, and names that differ in case only are different: the
// directory part is the run's directory when, followed from there, it reaches that very directory.
bool IsRunDirectory(const Text& dir, const Text&)
{
    char path[256];
    struct stat named;
    return runDir >= 0 && ToPath(dir, path) && fstatat(runDir, path, &named, 0) == 0 && S_ISDIR(named.st_mode) &&
           named.st_dev == runStat.st_dev && named.st_ino == runStat.st_ino;
}

void QueueErase(const Text& name)
{
    if (!erasers.decided)
        StartErasers();
    char path[256];
    if (!ToBareName(name, path))
        return;   // what the erase refuses
    if (erasers.count == 0) {
        EraseInRunDir(path);
        return;
    }
    pthread_mutex_lock(&erasers.lock);
    while (erasers.queued - erasers.taken == kSlots) {
        erasers.producerWaits = true;
        pthread_cond_wait(&erasers.room, &erasers.lock);
    }
    strcpy(erasers.slots[erasers.queued++ % kSlots], path);
    if (erasers.idle > 0)
        pthread_cond_signal(&erasers.work);
    pthread_mutex_unlock(&erasers.lock);
}

void FinishErasing()
{
    pthread_mutex_lock(&erasers.lock);
    erasers.closing = true;
    pthread_cond_broadcast(&erasers.work);
    pthread_mutex_unlock(&erasers.lock);
    for (unsigned int i = 0; i < erasers.count; ++i)
        pthread_join(erasers.threads[i], nullptr);
    erasers.count = 0;
    erasers.closing = false;
    erasers.decided = false;
}

Text GetCurDir(unsigned char)
{
    return MakeText(runPath);
}
