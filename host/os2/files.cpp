// The OS/2 host's directory search, deletion and current directory.
#include "host/host.h"
#include "host/os2/os2calls.h"

// The text as a NUL-terminated name for the system.
static void SystemName(const Text& t, char (&name)[256])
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

// A search delivers each entry under the name the file system holds it by, which the keep test
// compares as OS/2 does: no entry needs keeping by anything else.
void KeepEntry(const DirEntry&) {}
bool IsKeptEntry(const DirEntry&)
{
    return false;
}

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
Outcome DisposeFile(const Text& name, DisposalWay, DisposalWait wait)
{
    if (wait == kJudge)
        return Judge(name);
    char file[256];
    SystemName(name, file);
    return DosDelete(file) == NO_ERROR ? kDisposed : kStayed;
}

unsigned int FinishDisposing()
{
    return 0;   // nothing was queued
}

Text GetCurDir(unsigned char drive)
{
    ULONG disk = drive, drives;
    if (disk == 0)
        DosQueryCurrentDisk(&disk, &drives);
    BYTE path[CCHMAXPATH];
    ULONG size = sizeof path;
    bool given = DosQueryCurrentDir(disk, path, &size) == NO_ERROR;
    unsigned int length = 0;
    while (given && path[length] != 0)
        ++length;
    // The run searches its directory as C:\path\*.*, one text of at most 255 characters. A path
    // too long for that, or one the system did not give, is never cut or guessed: "." names the
    // same directory (the run asks only for the current drive's), and then only relative
    // directory parts of keep patterns lead to it.
    if (!given || 3 + length + kSearchAllRoom > 255)
        return MakeText(".");
    Text dir = MakeText("?:\\");
    dir.ch[0] = static_cast<unsigned char>('A' + disk - 1);
    return Join(dir, reinterpret_cast<const char*>(path));
}
