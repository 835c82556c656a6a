// Bridge until the Linux, DOS and OS/2 hosts dispose of files themselves (see erase_adapter.h).
#include "host/erase_adapter.h"

#include "host/host.h"

Outcome DisposeFile(const Text& name, DisposalWay, DisposalWait wait)
{
    if (wait == kMayQueue) {
        QueueErase(name);
        return kQueued;
    }
    return EraseFile(name) == 0 ? kDisposed : kStayed;
}

// The erase operations do not count what stayed.
unsigned int FinishDisposing()
{
    FinishErasing();
    return 0;
}
