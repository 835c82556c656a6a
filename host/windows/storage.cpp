// The Windows host's storage for the keep index: memory committed for the parameters of the run.
#include <windows.h>

#include "host/host.h"

void* KeepIndexStorage(unsigned long bytes)
{
    // Committed memory comes zeroed.
    return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}
