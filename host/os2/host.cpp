// The OS/2 host's entry, parameters, directory search, deletion, current directory, clock, end.
#include "host/common.h"
#include "host/host.h"
#include "host/os2/cmdline.h"
#include "host/os2/os2calls.h"
#include "host/os2/screen.h"
#include "sweep/driver.h"

const char* const kSelfNames[kSelfNameCount] = {"vorn.exe"};

// The arguments: the command line after the program's name and its NUL.
static const char* ArgsLine()
{
    TIB* tib;
    PIB* pib;
    DosGetInfoBlocks(&tib, &pib);
    const char* p = pib->pib_pchcmd;
    while (*p != 0)
        ++p;
    return p + 1;
}

unsigned int ArgCount()
{
    static unsigned int count;
    static bool counted;   // the command line stays as it is for the whole run
    if (!counted) {
        Text arg;
        for (const char* p = NextArg(ArgsLine(), &arg); p != nullptr; p = NextArg(p, &arg))
            ++count;
        counted = true;
    }
    return count;
}

Text ArgText(unsigned int i)
{
    Text arg = MakeText("");
    const char* p = ArgsLine();
    for (unsigned int n = 0; n < i && p != nullptr; ++n)
        p = NextArg(p, &arg);
    return p != nullptr ? arg : MakeText("");
}

unsigned int ArgLength(unsigned int i)
{
    return ArgText(i).len;
}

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

unsigned int FindFirst(Text pattern, unsigned char mask, DirEntry* entry)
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
        return status;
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
    return status;
}

void FindClose(DirEntry* entry)
{
    if (entry->search.handle != HDIR_CREATE)
        DosFindClose(entry->search.handle);
    entry->search.handle = HDIR_CREATE;
}

unsigned int EraseFile(Text name)
{
    char file[256];
    SystemName(name, file);
    return DosDelete(file);
}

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

Text GetCurDir(unsigned char drive)
{
    ULONG disk = drive, drives;
    if (disk == 0)
        DosQueryCurrentDisk(&disk, &drives);
    BYTE path[CCHMAXPATH] = {0};
    ULONG size = sizeof path;
    DosQueryCurrentDir(disk, path, &size);
    Text dir = MakeText("?:\\");
    dir.ch[0] = static_cast<unsigned char>('A' + disk - 1);
    return Join(dir, reinterpret_cast<const char*>(path));
}

ClockReading ReadClock()
{
    DATETIME now;
    DosGetDateTime(&now);
    return {now.hours, now.minutes, now.seconds, now.hundredths};
}

void Terminate(unsigned char status)
{
    DosExit(EXIT_PROCESS, status);
}

// Freestanding code gives main no special meaning: C linkage lets the start-up code find it
// whatever the compiler.
extern "C" int main()
{
    ScreenStart();
    RunVorn();
}
