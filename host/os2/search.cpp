// The OS/2 host's directory search.
#include "host/host.h"
#include "host/os2/files.h"
#include "host/os2/os2calls.h"

void SystemName(const Text& t, char (&name)[256])
{
    for (unsigned int i = 0; i < t.len; ++i)
        name[i] = static_cast<char>(t.ch[i]);
    name[t.len] = 0;
}

static void TakeEntry(const FILEFINDBUF3& found, DirEntry* entry)
{
    entry->name.len = found.cchName;
    for (unsigned int i = 0; i < found.cchName; ++i)
        entry->name.ch[i] = static_cast<unsigned char>(found.achName[i]);
    entry->attr = static_cast<unsigned char>(found.attrFile);
}

// Some file systems say "file not found" where others say "no more files": for the program,
// both mean that nothing (more) matched. Any other failure stays one.
static unsigned int SearchStatus(APIRET status)
{
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_NO_MORE_FILES ? kNoMoreFiles : status;
}

unsigned int FindFirst(const Text& pattern, unsigned char mask, DirEntry* entry)
{
    char wanted[256];
    SystemName(pattern, wanted);
    FILEFINDBUF3 found;
    ULONG count = 1;
    entry->search.handle = HDIR_CREATE;
    APIRET status = DosFindFirst(wanted, &entry->search.handle, mask, &found, sizeof found, &count,
                                 FIL_STANDARD);
    if (status != NO_ERROR) {
        entry->search.handle = HDIR_CREATE;   // no handle was allocated
        return SearchStatus(status);
    }
    TakeEntry(found, entry);
    return NO_ERROR;
}

unsigned int FindNext(DirEntry* entry)
{
    FILEFINDBUF3 found;
    ULONG count = 1;
    APIRET status = DosFindNext(entry->search.handle, &found, sizeof found, &count);
    if (status == NO_ERROR)
        TakeEntry(found, entry);
    return SearchStatus(status);
}

void FindClose(DirEntry* entry)
{
    if (entry->search.handle != HDIR_CREATE)
        DosFindClose(entry->search.handle);
    entry->search.handle = HDIR_CREATE;
}
