// The OS/2 host's run directory: the current directory of a drive.
#include "host/host.h"
#include "host/os2/os2calls.h"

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
