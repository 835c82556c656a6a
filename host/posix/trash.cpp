// The Linux host's trash: where it is, and each file moved into it after its record.
#include "host/posix/trash.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace {

// The run's directory; the chosen trash's files/ and info/, held open; its path, for messages;
// why it cannot be used (0 when it can). Set by ChooseTrash, only read by TrashFile.
int runDir = -1;
int filesDir = -1;
int infoDir = -1;
char trashPath[PATH_MAX];
int trashError = ENOENT;

// Every record up to the file's own name: the header and the URL-encoded path of the run's
// directory with a '/' after it, made once for the run.
constexpr char kHeader[] = "[Trash Info]\nPath=";
char recordStart[sizeof kHeader + 3 * PATH_MAX + 1];
size_t recordStartLength;

constexpr char kInfoSuffix[] = ".trashinfo";
constexpr int kDirOpen = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The local time as DeletionDate gives it, formatted anew only when the second has changed since
// the thread last asked.
struct Stamp {
    time_t second = -1;
    size_t length = 0;
    char text[32] = {};
};
thread_local Stamp stamp;

Trashing Reason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return Trashing::kDenied;
    case EROFS:
        return Trashing::kReadOnlyFileSystem;
    case ENOSPC:
    case EDQUOT:
        return Trashing::kNoRoom;
    case EXDEV:
        return Trashing::kOtherFileSystem;
    default:
        return Trashing::kNotMoved;
    }
}

// Letters, digits, "-._~" and '/' stand for themselves in a record's path; every other byte is
// written as %XX.
bool IsPlain(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

char* Encode(const char* from, size_t length, char* to)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(from[i]);
        if (IsPlain(c)) {
            *to++ = static_cast<char>(c);
        } else {
            *to++ = '%';
            *to++ = kHex[c >> 4];
            *to++ = kHex[c & 15];
        }
    }
    return to;
}

// The records' common start, for files of the directory at path (absolute, or relative to the
// trash's mount; empty for the top of it).
void SetRecordStart(const char* path)
{
    memcpy(recordStart, kHeader, sizeof kHeader - 1);
    char* end = Encode(path, strlen(path), recordStart + sizeof kHeader - 1);
    if (path[0] != 0 && end[-1] != '/')
        *end++ = '/';
    recordStartLength = static_cast<size_t>(end - recordStart);
}

void CloseTrash()
{
    if (filesDir >= 0)
        close(filesDir);
    if (infoDir >= 0)
        close(infoDir);
    filesDir = infoDir = -1;
}

// Opens files/ and info/ of a trash directory, each made (mode 0700) when missing; 0 or the error.
int OpenTrashParts(int trash)
{
    int parts[2];
    const char* const names[2] = {"files", "info"};
    for (int i = 0; i < 2; ++i) {
        if (mkdirat(trash, names[i], 0700) != 0 && errno != EEXIST)
            parts[i] = -1;
        else
            parts[i] = openat(trash, names[i], kDirOpen | O_NOFOLLOW);
        if (parts[i] < 0) {
            int error = errno;
            if (i > 0)
                close(parts[0]);
            return error;
        }
    }
    filesDir = parts[0];
    infoDir = parts[1];
    return 0;
}

// The home trash's path: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that is unset or not
// absolute; false when neither is known.
bool HomeTrashPath()
{
    const char* data = getenv("XDG_DATA_HOME");
    const char* home = getenv("HOME");
    int length;
    if (data != nullptr && data[0] == '/')
        length = snprintf(trashPath, sizeof trashPath, "%s/Trash", data);
    else if (home != nullptr && home[0] == '/')
        length = snprintf(trashPath, sizeof trashPath, "%s/.local/share/Trash", home);
    else
        return false;
    return length > 0 && static_cast<size_t>(length) < sizeof trashPath;
}

// The device of the nearest directory on path that exists, which is where the rest of it would be
// made, and the length of that part of the path.
bool NearestDevice(char* path, dev_t* device, size_t* existing)
{
    size_t length = strlen(path);
    for (;;) {
        char kept = path[length];
        path[length] = 0;
        struct stat st;
        int found = stat(length > 0 ? path : "/", &st);
        int error = errno;
        path[length] = kept;
        if (found == 0) {
            *device = st.st_dev;
            *existing = length;
            return true;
        }
        if (error != ENOENT || length == 0)
            return false;
        while (length > 0 && path[--length] != '/') {
        }
    }
}

// Makes the directories of path after its first existing characters, each with mode 0700.
int MakeMissing(char* path, size_t existing)
{
    size_t length = strlen(path);
    for (size_t i = existing + 1; i <= length; ++i) {
        if ((i < length && path[i] != '/') || path[i - 1] == '/')
            continue;
        char kept = path[i];
        path[i] = 0;
        int made = mkdir(path, 0700);
        int error = errno;
        path[i] = kept;
        if (made != 0 && error != EEXIST)
            return error;
    }
    return 0;
}

int OpenHomeTrash(size_t existing)
{
    int error = MakeMissing(trashPath, existing);
    if (error != 0)
        return error;
    int trash = open(trashPath, kDirOpen);
    if (trash < 0)
        return errno;
    error = OpenTrashParts(trash);
    close(trash);
    return error;
}

// Whether the user may make and remove entries in dir's entry name: 0 or the error.
int MayWriteIn(int dir, const char* name)
{
    return faccessat(dir, name, W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Whether the user may make a directory or a record in dir: a block and an inode left to take, on
// a file system that counts its inodes. 0 or the error.
int MayMakeIn(int dir)
{
    int error = MayWriteIn(dir, ".");
    struct statvfs fs;
    if (error != 0 || fstatvfs(dir, &fs) != 0)
        return error != 0 ? error : errno;
    bool root = geteuid() == 0;   // who may take the blocks kept for root
    bool full = (root ? fs.f_bfree : fs.f_bavail) == 0 || (fs.f_files > 0 && (root ? fs.f_ffree : fs.f_favail) == 0);
    return full ? ENOSPC : 0;
}

// Where a directory is: its file system, its mount when the system tells, and its inode.
struct Place {
    unsigned int major, minor;
    bool mountKnown;
    unsigned long long mount, inode;
};

bool Locate(int dir, Place* place)
{
    struct statx st;
    if (statx(dir, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &st) != 0)
        return false;
    *place = {st.stx_dev_major, st.stx_dev_minor, (st.stx_mask & STATX_MNT_ID) != 0, st.stx_mnt_id, st.stx_ino};
    return true;
}

bool SameMount(const Place& a, const Place& b)
{
    return a.major == b.major && a.minor == b.minor && (!a.mountKnown || !b.mountKnown || a.mount == b.mount);
}

// Whether a file of the run's directory can be renamed into dir: 0, or EXDEV when dir is on
// another mount.
int RenameReaches(int dir)
{
    Place there, run;
    if (!Locate(dir, &there) || !Locate(runDir, &run))
        return errno;
    return SameMount(there, run) ? 0 : EXDEV;
}

// What OpenTrashParts would meet in a trash directory, making nothing: files/ there to rename into
// and where a rename from the run's directory reaches, info/ there with room for a record, each
// made where it is missing; 0 or the error.
int JudgeTrashParts(int trash)
{
    const char* const names[2] = {"files", "info"};
    for (int i = 0; i < 2; ++i) {
        int part = openat(trash, names[i], kDirOpen | O_NOFOLLOW);
        if (part < 0 && errno != ENOENT)
            return errno;
        int error = part < 0 ? MayMakeIn(trash) : i == 0 ? MayWriteIn(part, ".") : MayMakeIn(part);
        if (error == 0 && i == 0)
            error = RenameReaches(part < 0 ? trash : part);
        if (part >= 0)
            close(part);
        if (error != 0)
            return error;
    }
    return 0;
}

// What OpenHomeTrash would meet, making nothing: the trash there, or the nearest directory on its
// path open to make the rest in.
int JudgeHomeTrash(size_t existing)
{
    if (existing == strlen(trashPath)) {
        int trash = open(trashPath, kDirOpen);
        if (trash < 0)
            return errno;
        int error = JudgeTrashParts(trash);
        close(trash);
        return error;
    }
    char kept = trashPath[existing];
    trashPath[existing] = 0;
    int nearest = open(existing > 0 ? trashPath : "/", kDirOpen);
    int error = nearest < 0 ? errno : MayMakeIn(nearest);
    trashPath[existing] = kept;
    if (error == 0)
        error = RenameReaches(nearest);
    if (nearest >= 0)
        close(nearest);
    return error;
}

// Opens the top directory of the run directory's mount: up from the run's directory for as long
// as the parent is on the same mount, counting the steps. A descriptor, or -errno.
int OpenTop(unsigned int* steps)
{
    int here = openat(runDir, ".", kDirOpen);
    if (here < 0)
        return -errno;
    Place at;
    if (!Locate(here, &at)) {
        int error = errno;
        close(here);
        return -error;
    }
    for (*steps = 0;; ++*steps) {
        int up = openat(here, "..", kDirOpen);
        Place above;
        if (up < 0 || !Locate(up, &above)) {
            int error = errno;
            if (up >= 0)
                close(up);
            close(here);
            return -error;
        }
        // The root is its own parent.
        if (!SameMount(at, above) || above.inode == at.inode) {
            close(up);
            return here;
        }
        close(here);
        here = up;
        at = above;
    }
}

// How much of the run's path names the directory steps up from it; false when it has fewer parts.
bool TopLength(const char* path, unsigned int steps, size_t* top)
{
    size_t length = strlen(path);
    if (length == 1)
        length = 0;   // "/" has no parts
    for (; steps > 0; --steps) {
        if (length == 0)
            return false;
        while (path[--length] != '/') {
        }
    }
    *top = length;
    return true;
}

// The trash in dir's entry name, made (mode 0700) when missing, when it is a directory of ours and
// not a link; 0 or the error.
int OpenOwnTrash(int dir, const char* name)
{
    if (mkdirat(dir, name, 0700) != 0 && errno != EEXIST)
        return errno;
    int trash = openat(dir, name, kDirOpen | O_NOFOLLOW);
    if (trash < 0)
        return errno;
    struct stat st;
    int error = fstat(trash, &st) != 0 ? errno : st.st_uid != getuid() ? EPERM : OpenTrashParts(trash);
    close(trash);
    return error;
}

// What OpenOwnTrash would meet, making nothing.
int JudgeOwnTrash(int dir, const char* name)
{
    int trash = openat(dir, name, kDirOpen | O_NOFOLLOW);
    if (trash < 0)
        return errno == ENOENT ? MayMakeIn(dir) : errno;
    struct stat st;
    int error = fstat(trash, &st) != 0 ? errno : st.st_uid != getuid() ? EPERM : JudgeTrashParts(trash);
    close(trash);
    return error;
}

// The trash of the run directory's mount: $uid in the top's .Trash when that is a sticky directory
// and not a link, else .Trash-$uid in the top. Records name files relative to the top. Made and
// opened, or only judged.
int OpenMountTrash(const char* path, bool make)
{
    int (*take)(int dir, const char* name) = make ? OpenOwnTrash : JudgeOwnTrash;
    trashPath[0] = 0;   // until the top is found
    unsigned int steps = 0;
    int top = OpenTop(&steps);
    if (top < 0)
        return -top;
    size_t topLength;
    if (!TopLength(path, steps, &topLength)) {
        close(top);
        return ENOENT;
    }
    SetRecordStart(path + topLength + (path[topLength] == '/' ? 1 : 0));
    char uid[16], own[32];
    snprintf(uid, sizeof uid, "%u", static_cast<unsigned int>(getuid()));
    snprintf(own, sizeof own, ".Trash-%s", uid);
    int error = ENOENT;
    int shared = openat(top, ".Trash", kDirOpen | O_NOFOLLOW);
    if (shared >= 0) {
        struct stat st;
        if (fstat(shared, &st) == 0 && (st.st_mode & S_ISVTX) != 0)
            error = take(shared, uid);
        close(shared);
    }
    if (error == 0)
        snprintf(trashPath, sizeof trashPath, "%.*s/.Trash/%s", static_cast<int>(topLength), path, uid);
    else {
        error = take(top, own);
        snprintf(trashPath, sizeof trashPath, "%.*s/%s", static_cast<int>(topLength), path, own);
    }
    close(top);
    return error;
}

// The trash for files of the directory at path, made and opened, or only judged; 0 or the error
// every move would meet.
int ChooseTrashFor(const char* path, bool make)
{
    trashPath[0] = 0;
    if (path[0] != '/' || strlen(path) >= PATH_MAX)
        return ENOENT;
    struct stat run;
    if (fstat(runDir, &run) != 0)
        return errno;
    dev_t home;
    size_t existing;
    if (HomeTrashPath() && NearestDevice(trashPath, &home, &existing) && home == run.st_dev) {
        SetRecordStart(path);
        return make ? OpenHomeTrash(existing) : JudgeHomeTrash(existing);
    }
    return OpenMountTrash(path, make);
}

// The record's end, after the start common to the run: the file's name URL-encoded and the date.
size_t RecordEnd(const char* name, size_t length, char* record)
{
    constexpr char kDate[] = "\nDeletionDate=";
    char* end = Encode(name, length, record);
    memcpy(end, kDate, sizeof kDate - 1);
    end += sizeof kDate - 1;
    time_t now = time(nullptr);
    if (now != stamp.second) {
        tm local = {};
        localtime_r(&now, &local);
        stamp.length = strftime(stamp.text, sizeof stamp.text, "%Y-%m-%dT%H:%M:%S", &local);
        stamp.second = now;
    }
    memcpy(end, stamp.text, stamp.length);
    end += stamp.length;
    *end++ = '\n';
    return static_cast<size_t>(end - record);
}

// The names at the nth try, in files/ and info/: the file's own name, then with ".2", ".3", ...
// after it; cut at the start of a character where the record's name would pass a name's limit.
void NamesInTrash(const char* name, size_t length, unsigned int n, char* trashName, char* infoName)
{
    char number[16] = "";
    size_t numberLength = n > 1 ? static_cast<size_t>(snprintf(number, sizeof number, ".%u", n)) : 0;
    size_t kept = length;
    size_t room = NAME_MAX - (sizeof kInfoSuffix - 1) - numberLength;
    if (kept > room) {
        kept = room;
        while (kept > 1 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80)
            --kept;
    }
    memcpy(trashName, name, kept);
    memcpy(trashName + kept, number, numberLength + 1);
    memcpy(infoName, trashName, kept + numberLength);
    memcpy(infoName + kept + numberLength, kInfoSuffix, sizeof kInfoSuffix);
}

// Creates the record under infoName, exclusively, which reserves the name in the trash; 0, or the
// error with nothing left behind.
int WriteRecord(const char* infoName, char* recordEnd, size_t recordEndLength)
{
    int fd = openat(infoDir, infoName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    iovec parts[2] = {{recordStart, recordStartLength}, {recordEnd, recordEndLength}};
    ssize_t written = writev(fd, parts, 2);
    int error = written < 0 ? errno : static_cast<size_t>(written) != recordStartLength + recordEndLength ? ENOSPC : 0;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        unlinkat(infoDir, infoName, 0);
    return error;
}

// Renames the file into files/, never over an entry already there; 0 or the error.
int MoveIntoTrash(const char* name, const char* trashName)
{
    if (renameat2(runDir, name, filesDir, trashName, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // A file system that cannot promise not to replace: a look first must do.
    struct stat st;
    if (fstatat(filesDir, trashName, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return renameat(runDir, name, filesDir, trashName) == 0 ? 0 : errno;
}

}  // namespace

bool ChooseTrash(int dir, const char* path)
{
    CloseTrash();
    runDir = dir;
    trashError = ChooseTrashFor(path, true);
    // The home trash is on the run directory's file system, but a mount of it apart may be.
    if (trashError == 0)
        trashError = RenameReaches(filesDir);
    return trashError == 0;
}

Trashing JudgeTrash(int dir, const char* path)
{
    runDir = dir;
    int error = ChooseTrashFor(path, false);
    return error == 0 ? Trashing::kMoved : Reason(error);
}

const char* TrashPath()
{
    return trashPath;
}

Trashing TrashFile(const char* name)
{
    size_t length = strlen(name);
    if (length == 0 || memchr(name, '/', length) != nullptr)
        return Trashing::kNotMoved;
    struct stat st;
    if (fstatat(runDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Trashing::kGone : Reason(errno);
    if (S_ISDIR(st.st_mode))
        return Trashing::kDirectory;
    if ((st.st_mode & S_IWUSR) == 0)
        return Trashing::kReadOnly;
    if (trashError != 0)
        return Reason(trashError);
    char recordEnd[3 * NAME_MAX + 64];
    size_t recordEndLength = RecordEnd(name, length, recordEnd);
    char trashName[NAME_MAX + 1], infoName[NAME_MAX + 1];
    // A name taken in the trash, by a record or by an entry of files/ left without one, takes the
    // next number.
    for (unsigned int n = 1;; ++n) {
        NamesInTrash(name, length, n, trashName, infoName);
        int error = WriteRecord(infoName, recordEnd, recordEndLength);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return Reason(error);
        error = MoveIntoTrash(name, trashName);
        if (error == 0)
            return Trashing::kMoved;
        unlinkat(infoDir, infoName, 0);
        if (error == EEXIST)
            continue;
        if (error == ENOENT)
            return fstatat(runDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT ? Trashing::kGone
                                                                                          : Trashing::kNotMoved;
        return Reason(error);
    }
}
