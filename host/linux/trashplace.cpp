// The Linux host's trash, chosen: the home trash or the trash at the top of the run directory's
// mount, with its files/ and info/ opened, or only judged for a listing.
#include "host/linux/trash.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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
    Trash.filesDir = parts[0];
    Trash.infoDir = parts[1];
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
        length = snprintf(Trash.path, sizeof Trash.path, "%s/Trash", data);
    else if (home != nullptr && home[0] == '/')
        length = snprintf(Trash.path, sizeof Trash.path, "%s/.local/share/Trash", home);
    else
        return false;
    return length > 0 && static_cast<size_t>(length) < sizeof Trash.path;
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
    int error = MakeMissing(Trash.path, existing);
    if (error != 0)
        return error;
    int trash = open(Trash.path, kDirOpen);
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
    if (!Locate(dir, &there) || !Locate(Trash.runDir, &run))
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
    if (existing == strlen(Trash.path)) {
        int trash = open(Trash.path, kDirOpen);
        if (trash < 0)
            return errno;
        int error = JudgeTrashParts(trash);
        close(trash);
        return error;
    }
    char kept = Trash.path[existing];
    Trash.path[existing] = 0;
    int nearest = open(existing > 0 ? Trash.path : "/", kDirOpen);
    int error = nearest < 0 ? errno : MayMakeIn(nearest);
    Trash.path[existing] = kept;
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
    Trash.path[0] = 0;   // until the top is found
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
        snprintf(Trash.path, sizeof Trash.path, "%.*s/.Trash/%s", static_cast<int>(topLength), path, uid);
    else {
        error = take(top, own);
        snprintf(Trash.path, sizeof Trash.path, "%.*s/%s", static_cast<int>(topLength), path, own);
    }
    close(top);
    return error;
}

// The trash for files of the directory at path, made and opened, or only judged; 0 or the error
// every move would meet.
int ChooseTrashFor(const char* path, bool make)
{
    Trash.path[0] = 0;
    if (path[0] != '/' || strlen(path) >= PATH_MAX)
        return ENOENT;
    struct stat run;
    if (fstat(Trash.runDir, &run) != 0)
        return errno;
    dev_t home;
    size_t existing;
    if (HomeTrashPath() && NearestDevice(Trash.path, &home, &existing) && home == run.st_dev) {
        SetRecordStart(path);
        return make ? OpenHomeTrash(existing) : JudgeHomeTrash(existing);
    }
    return OpenMountTrash(path, make);
}

}  // namespace

bool ChooseTrash(int dir, const char* path)
{
    CloseTrash();
    Trash.runDir = dir;
    Trash.error = ChooseTrashFor(path, true);
    // The home trash is on the run directory's file system, but a mount of it apart may be.
    if (Trash.error == 0)
        Trash.error = RenameReaches(Trash.filesDir);
    return Trash.error == 0;
}

Trashing JudgeTrash(int dir, const char* path)
{
    Trash.runDir = dir;
    int error = ChooseTrashFor(path, false);
    return error == 0 ? Trashing::kMoved : Reason(error);
}

const char* TrashPath()
{
    return Trash.path;
}
