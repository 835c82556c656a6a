// File routines over the host's search, erase and current-directory operations.
#include "util/files.h"

#include "host/host.h"
#include "util/strings.h"

// Looks up and erases files and reports the current directory through the host.
bool IsDotEntry(const Text& name)
{
    return SameText(name, ".") || SameText(name, "..");
}

bool FileExists(const Text& name)
{
    DirEntry entry;
    unsigned int status = FindFirst(name, kSearchMask, &entry);
    // Dot entries are passed over until another entry or a non-zero status ends the search.
    while (status == 0 && IsDotEntry(entry.name))
        status = FindNext(&entry);
    FindClose(&entry);
    // An empty name counts as missing, whatever the search found.
    return status == 0 && name.len > 0;
}

bool DeleteFile(const Text& name)
{
    return DisposeFile(name, kDelete, kAwait) == kDisposed;
}

Text CurrentDir(unsigned char drive, bool withBackslash)
{
    Text dir = GetCurDir(drive);
    return withBackslash ? AddBackslash(dir) : StripBackslash(dir);
}
