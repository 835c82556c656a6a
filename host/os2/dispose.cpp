// The OS/2 host's disposal: deletion, and the judgement of a listing.
#include "host/host.h"
#include "host/os2/files.h"
#include "host/os2/os2calls.h"

// A judgement reads the entry's attributes afresh, from a search for its name alone: the system
// refuses read-only files and directories.
static Outcome Judge(const Text& name)
{
    DirEntry entry;
    unsigned int status = FindFirst(name, kSearchMask, &entry);
    FindClose(&entry);
    if (status != NO_ERROR || (entry.attr & FILE_DIRECTORY))
        return kStayed;
    return entry.attr & FILE_READONLY ? kStayedReadOnly : kDisposed;
}

// The system refuses read-only files and directories itself, and a deletion says no more than
// whether the file stayed. The host runs on one thread, so a disposal nobody waits for is done at
// once too.
Outcome DisposeFile(const DirEntry& entry, DisposalWay, DisposalWait wait)
{
    if (wait == kJudge)
        return Judge(entry.name);
    char file[256];
    SystemName(entry.name, file);
    return DosDelete(file) == NO_ERROR ? kDisposed : kStayed;
}

// Every disposal is done at once: nothing is queued.
void FinishDisposing()
{
}

bool TakeUndisposed(Text*, Outcome*)
{
    return false;
}
