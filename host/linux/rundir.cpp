// The Linux host's run directory: the current one at start-up, held open so that whatever
// happens to its path, every search and disposal acts on the directory the run started in.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/capability.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host/host.h"
#include "host/linux/files.h"
#include "host/linux/sharedread.h"

int RunDir = -1;
int RunDirError = ENOENT;

namespace {
// The run directory's device, inode, mode and owner, and its path as it was at start-up.
struct stat runStat;
char runPath[PATH_MAX];

// What a listing needs to know of the directory, found out at its first question.
struct Verdict {
    bool known;
    Outcome outcome;       // what the directory says of every unlink from it
    bool mayActAsOwner;    // whether the process holds CAP_FOWNER
};
Verdict verdict;

bool HoldsFileOwnerCapability()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capget, &header, data) == 0 &&
           (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// The kernel refuses an unlink on a read-only mount before it looks at permissions; then it asks
// for write and search permission on the directory, for the process's effective ids, and for a
// directory that is not append-only.
const Verdict& Judged()
{
    if (!verdict.known) {
        struct statvfs fs;
        struct statx dir;
        if (fstatvfs(RunDir, &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0)
            verdict.outcome = kStayedReadOnlyFs;
        else if (faccessat(RunDir, ".", W_OK | X_OK, AT_EACCESS) < 0)
            verdict.outcome = OutcomeOf(errno);
        else if (statx(RunDir, "", AT_EMPTY_PATH, 0, &dir) == 0 &&
                 (dir.stx_attributes & dir.stx_attributes_mask & STATX_ATTR_APPEND) != 0)
            verdict.outcome = kStayedDenied;
        else
            verdict.outcome = kDisposed;
        verdict.mayActAsOwner = HoldsFileOwnerCapability();
        verdict.known = true;
    }
    return verdict;
}
}  // namespace

bool ToPath(const Text& t, char (&path)[256])
{
    if (memchr(t.ch, 0, t.len) != nullptr)
        return false;
    memcpy(path, t.ch, t.len);
    path[t.len] = 0;
    return true;
}

void HoldRunDirectory()
{
    if (RunDir >= 0)
        close(RunDir);
    DropShared();
    RunDir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    RunDirError = RunDir < 0 ? errno : 0;
    verdict.known = false;
    if (RunDir >= 0)
        fstat(RunDir, &runStat);   // on an open descriptor, this cannot fail
    // A path too long for the sweep's search pattern is given as "." so that the search still
    // finds this directory, and only this one.
    if (getcwd(runPath, sizeof runPath) == nullptr || strlen(runPath) > 255 - kSearchAllRoom)
        strcpy(runPath, ".");
}

bool IsRunPath(const Text& dirPart)
{
    return dirPart.len == 0 || (dirPart.len == strlen(runPath) && memcmp(dirPart.ch, runPath, dirPart.len) == 0);
}

// Paths here may pass through links, and names that differ in case only are different: the
// directory part is the run's directory when, followed from there, it reaches that very directory.
bool IsRunDirectory(const Text& dir, const Text&)
{
    char path[256];
    struct stat named;
    return RunDir >= 0 && ToPath(dir, path) && fstatat(RunDir, path, &named, 0) == 0 && S_ISDIR(named.st_mode) &&
           named.st_dev == runStat.st_dev && named.st_ino == runStat.st_ino;
}

Outcome RunDirVerdict()
{
    return Judged().outcome;
}

bool StickyKeeps(unsigned int owner)
{
    uid_t user = geteuid();
    return (runStat.st_mode & S_ISVTX) != 0 && owner != user && runStat.st_uid != user && !Judged().mayActAsOwner;
}

Text GetCurDir(unsigned char)
{
    return MakeText(runPath);
}
