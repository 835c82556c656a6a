// The Linux host's storage for the keep index and the newest files: memory mapped for what the
// run asks, so that a short command line needs little and a long one gets what it needs or a
// clear refusal.
#include <sys/mman.h>

#include "host/host.h"
#include "host/linux/files.h"

namespace {

// Anonymous memory comes zeroed, and a page is only taken when it is first touched.
void* Mapped(unsigned long bytes)
{
    void* storage = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return storage == MAP_FAILED ? nullptr : storage;
}

}  // namespace

void* KeepIndexStorage(unsigned long bytes)
{
    // The set of entries kept by identity is sized for the same parameters, and a run without
    // room for it is refused as one without room for the index.
    if (!StartKeptEntries(ArgCount()))
        return nullptr;
    return Mapped(bytes);
}

void* NewestStorage(unsigned long bytes)
{
    return Mapped(bytes);
}
