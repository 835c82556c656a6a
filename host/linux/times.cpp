// The Linux host's modification times: each file's from statx, to the nanosecond, and the times
// that an age or a date name.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>

#include "host/host.h"
#include "host/linux/files.h"

// The inode number the directory read gives, which on some file systems (FUSE, overlays) is not
// the file's own, or the same for many.
FileId SearchIdOf(const DirEntry& entry)
{
    return FileId{0, entry.search.inode};
}

// Looked at without following a link, as the deletion treats it; only a link is followed, to
// leave out one to a directory. A read-only file is one whose owner may not write it.
// The identity is the device and inode, as the entries kept by name have it.
bool ModifiedTime(const DirEntry& entry, FileTime* time, FileId* id)
{
    char path[256];
    struct statx st;
    const unsigned int kAsked = STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_INO;
    if (!ToPath(entry.name, path) || statx(RunDir, path, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kAsked, &st) != 0)
        return false;
    unsigned int type = st.stx_mode & S_IFMT;
    if (type == S_IFDIR || (type != S_IFLNK && (st.stx_mode & S_IWUSR) == 0))
        return false;
    struct stat target;
    if (type == S_IFLNK && fstatat(RunDir, path, &target, 0) == 0 && S_ISDIR(target.st_mode))
        return false;
    time->seconds = st.stx_mtime.tv_sec;
    time->fraction = st.stx_mtime.tv_nsec;
    *id = FileId{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
    return true;
}

FileTime TimeAgo(unsigned long long seconds)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return FileTime{now.tv_sec - static_cast<long long>(seconds), static_cast<unsigned long>(now.tv_nsec)};
}

// The day as the local calendar has it; mktime moves a day that does not exist (February 30) to
// another, which tells it.
bool DayStart(unsigned int year, unsigned int month, unsigned int day, FileTime* time)
{
    struct tm start = {};
    start.tm_year = static_cast<int>(year) - 1900;
    start.tm_mon = static_cast<int>(month) - 1;
    start.tm_mday = static_cast<int>(day);
    start.tm_isdst = -1;
    time_t at = mktime(&start);
    if (at == static_cast<time_t>(-1) || start.tm_year != static_cast<int>(year) - 1900 ||
        start.tm_mon != static_cast<int>(month) - 1 || start.tm_mday != static_cast<int>(day) || at > ::time(nullptr))
        return false;
    *time = FileTime{at, 0};
    return true;
}
