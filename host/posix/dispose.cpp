// The Linux host's disposal of a file of the run's directory: deletion, awaited or handed to the
// erasers, and the judgement of a listing, which tells what a deletion would do.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix/erasers.h"
#include "host/posix/files.h"

namespace {

// Why the kernel refused to remove or find the entry.
Outcome Refusal(int error)
{
    switch (error) {
    case ENOENT:
        return kAlreadyGone;
    case EACCES:
    case EPERM:
        return kStayedDenied;
    case EROFS:
        return kStayedReadOnlyFs;
    case EBUSY:
    case ETXTBSY:
        return kStayedInUse;
    default:
        return kStayed;
    }
}

// The entry as it is now, in st: kDisposed when nothing of its own keeps it.
Outcome Examine(const char* name, struct statx* st)
{
    if (statx(RunDir, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_UID, st) < 0)
        return Refusal(errno);
    if (S_ISDIR(st->stx_mode))
        return kStayed;
    if ((st->stx_mode & S_IWUSR) == 0)
        return kStayedReadOnly;
    return kDisposed;
}

// What a deletion would do, in the order it would find out: the entry itself, then what the
// kernel asks of an unlink: a writable file system, write and search permission on the
// directory, the sticky bit's ownership, a file neither immutable nor append-only, and no mount
// on the name.
Outcome JudgeInRunDir(const char* name)
{
    struct statx st;
    Outcome outcome = Examine(name, &st);
    if (outcome == kDisposed)
        outcome = RunDirVerdict();
    if (outcome != kDisposed)
        return outcome;
    unsigned long long attributes = st.stx_attributes & st.stx_attributes_mask;
    if (StickyKeeps(st.stx_uid) || (attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0)
        return kStayedDenied;
    return (attributes & STATX_ATTR_MOUNT_ROOT) != 0 ? kStayedInUse : kDisposed;
}

}  // namespace

Outcome EraseInRunDir(const char* name)
{
    struct statx st;
    Outcome outcome = Examine(name, &st);
    if (outcome == kDisposed && unlinkat(RunDir, name, 0) < 0)
        return Refusal(errno);
    return outcome;
}

Outcome DisposeFile(const Text& name, DisposalWay, DisposalWait wait)
{
    // Only a bare name of the run's directory is taken.
    char path[256];
    if (name.len == 0 || !ToPath(name, path) || strchr(path, '/') != nullptr)
        return kStayed;
    if (wait == kJudge)
        return JudgeInRunDir(path);
    if (wait == kMayQueue && HandToErasers(path))
        return kQueued;
    return EraseInRunDir(path);
}

unsigned int FinishDisposing()
{
    return FinishErasers();
}
