// The Linux host's disposal of a file of the run's directory: deletion, awaited or handed to the
// erasers.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "host/posix/erasers.h"
#include "host/posix/files.h"

unsigned int EraseInRunDir(const char* name)
{
    struct stat st;
    if (fstatat(RunDir, name, &st, AT_SYMLINK_NOFOLLOW) < 0)
        return static_cast<unsigned int>(errno);
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if ((st.st_mode & S_IWUSR) == 0)
        return EACCES;
    if (unlinkat(RunDir, name, 0) < 0)
        return static_cast<unsigned int>(errno);
    return 0;
}

Outcome DisposeFile(const Text& name, DisposalWay, DisposalWait wait)
{
    // Only a bare name of the run's directory is taken.
    char path[256];
    if (name.len == 0 || !ToPath(name, path) || strchr(path, '/') != nullptr)
        return kStayed;
    if (wait == kMayQueue && HandToErasers(path))
        return kQueued;
    return EraseInRunDir(path) == 0 ? kDisposed : kStayed;
}

unsigned int FinishDisposing()
{
    return FinishErasers();
}
