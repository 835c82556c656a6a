// What the DOS and OS/2 hosts share: their file systems ignore letter case, so a directory part is
// judged as text against the current directory; and they erase on the one thread they run, so a
// queued erase is done at once.
#include "host/common.h"
#include "host/erase_adapter.h"
#include "host/host.h"

bool IsRunDirectory(const Text& dir, const Text& curDir)
{
    return SameDirByName(dir, curDir);
}

void QueueErase(const Text& name)
{
    EraseFile(name);
}

void FinishErasing()
{
}
