// The DOS host's directory search, through INT 21h.
#include "host/dos/bios.h"
#include "host/dos/files.h"
#include "host/host.h"

namespace {
// DOS's error codes that the host gives meaning to.
constexpr unsigned int kFileNotFound = 2;
constexpr unsigned int kPathNotFound = 3;

// DOS writes each found entry into the search record that INT 21h 1Ah named last, so a search
// names its own record before each step: another search may have run in between.
unsigned int SearchStep(Registers& r, DirEntry* entry)
{
    Registers dta{};
    dta.ax = 0x1A00;
    dta.dx = Offset(&entry->search);
    Interrupt<0x21>(dta);
    // A path that leads nowhere, or a name DOS cannot hold (which it answers alike), has nothing
    // to find; any other failure is one.
    if (Interrupt<0x21>(r))
        return r.ax == kFileNotFound || r.ax == kPathNotFound ? kNoMoreFiles : r.ax;
    Text& name = entry->name;
    name = MakeText(entry->search.name);
    // DOSBox's FAT-image driver gives a name without an extension a trailing '.', which real
    // DOS does not; "." and ".." are the only names that begin with one.
    if (name.len > 1 && name.ch[0] != '.' && name.ch[name.len - 1] == '.')
        --name.len;
    entry->attr = entry->search.attr;
    return 0;
}
}  // namespace

unsigned int FindFirst(const Text& pattern, unsigned char mask, DirEntry* entry)
{
    DosName name = ToDos(pattern);
    Registers r{};
    r.ax = 0x4E00;
    r.cx = mask;
    r.dx = Offset(name.text);
    return SearchStep(r, entry);
}

unsigned int FindNext(DirEntry* entry)
{
    Registers r{};
    r.ax = 0x4F00;
    return SearchStep(r, entry);
}

// DOS holds nothing open for a search.
void FindClose(DirEntry*) {}
