// The Linux host's trash, chosen: the home trash or the trash at the top of the run directory's
// mount, each walked by one routine that makes and opens its folders for a run, or only judges
// them for a listing, so that a listing promises what the run does.
#include "host/linux/trash.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "host/linux/files.h"
#include "host/linux/trashstate.h"

TrashState Trash;

namespace {

constexpr int kDirOpen = O_PATH | O_DIRECTORY | O_CLOEXEC;

void CloseTrash()
{
    if (Trash.filesDir >= 0)
        close(Trash.filesDir);
    if (Trash.infoDir >= 0)
        close(Trash.infoDir);
    Trash.filesDir = Trash.infoDir = -1;
}

void CloseIfOpen(int fd)
{
    if (fd >= 0)
        close(fd);
}

// Whether the user may make and remove entries in dir.
Outcome MayWriteIn(int dir)
{
    return faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) == 0 ? kDisposed : TrashFailure(errno);
}

// Whether the user may make a folder or a record in dir: a block and an inode left to take, on a
// file system that counts its inodes.
Outcome MayMakeIn(int dir)
{
    Outcome outcome = MayWriteIn(dir);
    struct statvfs fs;
    if (outcome != kDisposed)
        return outcome;
    if (fstatvfs(dir, &fs) != 0)
        return TrashFailure(errno);
    bool root = geteuid() == 0;   // who may take the blocks kept for root
    bool full = (root ? fs.f_bfree : fs.f_bavail) == 0 || (fs.f_files > 0 && (root ? fs.f_ffree : fs.f_favail) == 0);
    return full ? kStayedNoRoom : kDisposed;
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

// Whether a file of the run's directory can be renamed into dir: not when dir is on another mount.
Outcome RenameReaches(int dir)
{
    Place there, run;
    if (!Locate(dir, &there) || !Locate(Trash.runDir, &run))
        return TrashFailure(errno);
    return SameMount(there, run) ? kDisposed : kStayedTrashElsewhere;
}

// Whether the file size limit the process runs under leaves room for the shortest record.
Outcome RecordsFit()
{
    constexpr char kShortestEnd[] = "x\nDeletionDate=YYYY-MM-DDThh:mm:ss\n";
    rlimit limit;
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                   limit.rlim_cur < Trash.recordStartLength + sizeof kShortestEnd - 1
               ? kStayedTooLarge
               : kDisposed;
}

// Opens dir's entry name as a folder of a trash, made (mode 0700) when it is missing and make is
// set: a folder and no link, the user's own, which neither the group nor others may write.
// kDisposed with *fd open, or with *fd -1 when it is missing and not to be made.
Outcome TakeFolder(int dir, const char* name, bool make, int flags, int* fd)
{
    *fd = -1;
    if (make && mkdirat(dir, name, 0700) != 0 && errno != EEXIST)
        return TrashFailure(errno);
    int folder = openat(dir, name, flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return errno == ENOENT && !make ? kDisposed : TrashFailure(errno);
    struct stat st;
    Outcome outcome = fstat(folder, &st) != 0 ? TrashFailure(errno)
                      : st.st_uid != getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 ? kStayedNotYours
                                                                                          : kDisposed;
    if (outcome == kDisposed)
        *fd = folder;
    else
        close(folder);
    return outcome;
}

// The trash in dir's entry name, with its files/ and info/, each checked as TakeFolder checks it:
// made where missing and held open in Trash (make), or only judged: what making and renaming there
// would meet.
Outcome TakeTrash(int dir, const char* name, bool make)
{
    int trash, files = -1, info = -1;
    Outcome outcome = TakeFolder(dir, name, make, O_PATH, &trash);
    if (outcome == kDisposed && trash < 0) {
        outcome = MayMakeIn(dir);
        return outcome == kDisposed ? RenameReaches(dir) : outcome;
    }
    if (outcome == kDisposed)
        outcome = TakeFolder(trash, "files", make, O_PATH, &files);
    if (outcome == kDisposed)
        outcome = TakeFolder(trash, "info", make, O_RDONLY, &info);
    if (outcome == kDisposed && !make) {
        outcome = files >= 0 ? MayWriteIn(files) : MayMakeIn(trash);
        if (outcome == kDisposed)
            outcome = MayMakeIn(info >= 0 ? info : trash);
    }
    if (outcome == kDisposed)
        outcome = RenameReaches(files >= 0 ? files : trash);
    if (outcome == kDisposed && make) {
        struct statfs fs;
        Trash.onDisk = fstatfs(info, &fs) != 0 || (fs.f_type != TMPFS_MAGIC && fs.f_type != RAMFS_MAGIC);
        Trash.filesDir = files;
        Trash.infoDir = info;
        files = info = -1;
    }
    CloseIfOpen(trash);
    CloseIfOpen(files);
    CloseIfOpen(info);
    return outcome;
}

// The home trash's path: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that is unset or not
// absolute; false when neither is known.
bool HomeTrashPath()
{
    const char* data = getenv("XDG_DATA_HOME");
    const char* home = getenv("HOME");
    int length;
    if (data != nullptr && data[0] == '/')
        length = snprintf(Trash.path, sizeof Trash.path, "%s/Trash", data);
    else if (home != nullptr && home[0] == '/')
        length = snprintf(Trash.path, sizeof Trash.path, "%s/.local/share/Trash", home);
    else
        return false;
    return length > 0 && static_cast<size_t>(length) < sizeof Trash.path;
}

// The nearest directory on path that exists, which is where the rest of it would be made: its
// device and the length of that part of the path; 0 or the error that keeps it from being known.
int NearestDevice(char* path, dev_t* device, size_t* existing)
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
            return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
        }
        if (error != ENOENT || length == 0)
            return error;
        while (length > 0 && path[--length] != '/') {
        }
    }
}

// Makes the directories of the path's first length characters after its first existing ones,
// each with mode 0700.
Outcome MakeMissing(char* path, size_t existing, size_t length)
{
    for (size_t i = existing + 1; i <= length; ++i) {
        if ((i < length && path[i] != '/') || path[i - 1] == '/')
            continue;
        char kept = path[i];
        path[i] = 0;
        int made = mkdir(path, 0700);
        int error = errno;
        path[i] = kept;
        if (made != 0 && error != EEXIST)
            return TrashFailure(error);
    }
    return kDisposed;
}

// Opens the first length characters of the trash's path, a directory.
int OpenPathPart(size_t length)
{
    char kept = Trash.path[length];
    Trash.path[length] = 0;
    int dir = open(length > 0 ? Trash.path : "/", kDirOpen);
    Trash.path[length] = kept;
    return dir;
}

// The home trash, whose path ends in "/Trash", of which the first existing characters exist: the
// folders above it made (make) or judged, then the trash walked in the folder above. Folders are
// made only in one of the user's own or root's: made in another user's, they would be that
// user's to take away.
Outcome HomeTrash(size_t existing, bool make)
{
    size_t above = strlen(Trash.path) - strlen("/Trash");
    bool there = existing >= above;
    int dir = OpenPathPart(there ? above : existing);
    if (dir < 0)
        return TrashFailure(errno);
    Outcome outcome = kDisposed;
    if (!there) {
        struct stat st;
        outcome = fstat(dir, &st) != 0 ? TrashFailure(errno)
                  : st.st_uid != getuid() && st.st_uid != 0 ? kStayedNotYours
                  : make ? MakeMissing(Trash.path, existing, above)
                         : MayMakeIn(dir);
        if (outcome == kDisposed && !make)
            outcome = RenameReaches(dir);
        if (outcome == kDisposed && make) {
            close(dir);
            dir = OpenPathPart(above);
            if (dir < 0)
                return TrashFailure(errno);
            there = true;
        }
    }
    if (there && outcome == kDisposed)
        outcome = TakeTrash(dir, "Trash", make);
    close(dir);
    return outcome;
}

// Opens the top directory of the run directory's mount: up from the run's directory for as long
// as the parent is on the same mount, counting the steps. A descriptor, or -errno.
int OpenTop(unsigned int* steps)
{
    int here = openat(Trash.runDir, ".", kDirOpen);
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
            CloseIfOpen(up);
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

// Whether the top's .Trash may hold the users' trashes: a sticky folder and no link, which only
// root or the top's owner may have made.
bool SharedTrashIsSafe(int top, int shared)
{
    struct stat st, topSt;
    return fstat(shared, &st) == 0 && fstat(top, &topSt) == 0 && (st.st_mode & S_ISVTX) != 0 &&
           (st.st_uid == 0 || st.st_uid == topSt.st_uid);
}

// The trash of the run directory's mount: $uid in the top's .Trash when that is safe and the trash
// there takes files, else .Trash-$uid in the top. Records name files relative to the top.
Outcome MountTrash(const char* path, bool make)
{
    Trash.path[0] = 0;   // until the top is found
    unsigned int steps = 0;
    int top = OpenTop(&steps);
    if (top < 0)
        return TrashFailure(-top);
    size_t topLength;
    if (!TopLength(path, steps, &topLength)) {
        close(top);
        return kStayed;
    }
    SetRecordStart(path + topLength + (path[topLength] == '/' ? 1 : 0));
    char uid[16], own[32];
    snprintf(uid, sizeof uid, "%u", static_cast<unsigned int>(getuid()));
    snprintf(own, sizeof own, ".Trash-%s", uid);
    Outcome outcome = kStayed;
    int shared = openat(top, ".Trash", kDirOpen | O_NOFOLLOW);
    if (shared >= 0) {
        if (SharedTrashIsSafe(top, shared))
            outcome = TakeTrash(shared, uid, make);
        close(shared);
    }
    if (outcome == kDisposed) {
        snprintf(Trash.path, sizeof Trash.path, "%.*s/.Trash/%s", static_cast<int>(topLength), path, uid);
    } else {
        outcome = TakeTrash(top, own, make);
        snprintf(Trash.path, sizeof Trash.path, "%.*s/%s", static_cast<int>(topLength), path, own);
    }
    close(top);
    return outcome;
}

// The name of the path's part that ends before end.
bool PartIs(const char* path, const char* end, const char* name, size_t length)
{
    return static_cast<size_t>(end - path) > length && end[-static_cast<long>(length) - 1] == '/' &&
           memcmp(end - length, name, length) == 0;
}

// Whether the run's directory is the files/ or the info/ of a trash: a folder named Trash or
// .Trash-$uid, or one in a .Trash, that holds both.
bool InTrashFolder(const char* path)
{
    const char* end = path + strlen(path);
    size_t last = PartIs(path, end, "files", 5) ? 5 : PartIs(path, end, "info", 4) ? 4 : 0;
    if (last == 0)
        return false;
    const char* trashEnd = end - last - 1;
    const char* trashStart = trashEnd;
    while (trashStart > path && trashStart[-1] != '/')
        --trashStart;
    bool named = PartIs(path, trashEnd, "Trash", 5) || strncmp(trashStart, ".Trash-", 7) == 0 ||
                 (trashStart > path && PartIs(path, trashStart - 1, ".Trash", 6));
    struct stat run, files, info;
    return named && fstat(Trash.runDir, &run) == 0 && fstatat(Trash.runDir, "../files", &files, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstatat(Trash.runDir, "../info", &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(files.st_mode) &&
           S_ISDIR(info.st_mode) && ((run.st_dev == files.st_dev && run.st_ino == files.st_ino) ||
                                      (run.st_dev == info.st_dev && run.st_ino == info.st_ino));
}

// The trash for files of the directory at path, made and opened, or only judged. A home trash
// whose path cannot be examined is still the one meant: its error is every file's.
Outcome TrashFor(const char* path, bool make)
{
    Trash.path[0] = 0;
    if (path[0] != '/' || strlen(path) >= PATH_MAX)
        return kStayed;
    if (InTrashFolder(path))
        return kInTrashFolder;
    struct stat run;
    if (fstat(Trash.runDir, &run) != 0)
        return TrashFailure(errno);
    if (HomeTrashPath()) {
        dev_t home = 0;
        size_t existing = 0;
        if (int error = NearestDevice(Trash.path, &home, &existing))
            return TrashFailure(error);
        if (home == run.st_dev) {
            SetRecordStart(path);
            return HomeTrash(existing, make);
        }
    }
    return MountTrash(path, make);
}

}  // namespace

Outcome TrashFailure(int error)
{
    return error == ENOENT ? kStayed : OutcomeOf(error);
}

Outcome FindTrash(int runDir, const char* runPath, bool make)
{
    CloseTrash();
    Trash.runDir = runDir;
    Trash.outcome = TrashFor(runPath, make);
    if (Trash.outcome == kDisposed)
        Trash.outcome = RecordsFit();
    return Trash.outcome;
}

const char* TrashPath()
{
    return Trash.path;
}
