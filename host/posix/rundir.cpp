// The Linux host's run directory: the current one at start-up, held open so that whatever
// happens to its path, every search and disposal acts on the directory the run started in.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "host/posix/files.h"

int RunDir = -1;
int RunDirError = ENOENT;

namespace {
// The run directory's device and inode, and its path as it was at start-up.
struct stat runStat;
char runPath[PATH_MAX];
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
    RunDir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    RunDirError = RunDir < 0 ? errno : 0;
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

Text GetCurDir(unsigned char)
{
    return MakeText(runPath);
}
