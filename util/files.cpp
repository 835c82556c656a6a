// File routines over the host's search and current-directory operations.
#include "util/files.h"

#include "host/host.h"
#include "util/strings.h"

// Looks up and erases files and reports the current directory through the host.
bool IsDotEntry(const Text& name)
{
    return SameText(name, ".") || SameText(name, "..");
}

Found SearchFinds(const Text& name)
{
    Found found = kFoundNothing;
    if (name.len == 0)
        return found;
    DirEntry entry;
    unsigned int status = FindFirst(name, kSearchMask, &entry);
    // The search stops at the first file: nothing after it changes the answer.
    for (; status == 0; status = FindNext(&entry)) {
        if (IsDotEntry(entry.name))
            continue;
        found = (entry.attr & kDirectory) != 0 ? kFoundDirectories : kFoundFile;
        if (found == kFoundFile)
            break;
    }
    FindClose(&entry);
    return found;
}

Text CurrentDir(unsigned char drive, bool withBackslash)
{
    Text dir = GetCurDir(drive);
    return withBackslash ? AddBackslash(dir) : StripBackslash(dir);
}
