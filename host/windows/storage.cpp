// The Windows host's storage for the keep index and the newest files: memory committed for what
// the run asks.
#include <windows.h>

#include "host/host.h"

namespace {

// Committed memory comes zeroed.
void* Committed(unsigned long bytes)
{
    return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

}  // namespace

void* KeepIndexStorage(unsigned long bytes)
{
    return Committed(bytes);
}

void* NewestStorage(unsigned long bytes)
{
    return Committed(bytes);
}
