// File routines over the host's search, erase and current-directory operations.
#include "util/files.h"

#include "host/host.h"
#include "util/strings.h"

bool FileExists(Text name)
{
    DirEntry entry;
    bool found = FindFirst(name, kSearchMask, &entry) == 0 && name.len > 0;
    FindClose(&entry);
    return found;
}

bool DeleteFile(Text name)
{
    return EraseFile(name) == 0;
}

Text CurrentDir(unsigned char drive, bool withBackslash)
{
    Text dir = GetCurDir(drive);
    return withBackslash ? AddBackslash(dir) : StripBackslash(dir);
}
