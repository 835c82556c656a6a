// The Windows host's directory search.
#include <windows.h>

#include "host/host.h"
#include "host/windows/files.h"
#include "host/windows/utf.h"

namespace {

const unsigned char kPcBits = kReadOnly | kHidden | kSystem | kDirectory | kArchive;

bool IsDotEntry(const wchar_t* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Whether the mask admits an entry with these attributes: hidden and system ones and directories
// only when it holds their bits.
bool Admitted(unsigned char attr, unsigned char mask)
{
    const unsigned char kNeedsMask = kHidden | kSystem | kVolumeLabel | kDirectory;
    return (attr & kNeedsMask & ~mask) == 0;
}

// Takes the entry the system found, unless it is "." or ".." or the mask leaves it out. The
// attribute bits of the system are the PC's; a link to a directory has the directory bit too.
bool TakeEntry(const WIN32_FIND_DATAW& found, DirEntry* entry)
{
    unsigned char attr = static_cast<unsigned char>(found.dwFileAttributes & kPcBits);
    if (IsDotEntry(found.cFileName) || !Admitted(attr, entry->search.mask))
        return false;
    bool cut;
    entry->name = TextOfUnits(reinterpret_cast<const char16_t*>(found.cFileName), &cut);
    entry->attr = cut ? static_cast<unsigned char>(attr | kNameCut) : attr;
    entry->search.written = TimeUnits(found.ftLastWriteTime);
    entry->search.created = TimeUnits(found.ftCreationTime);
    for (unsigned int i = 0; i < 14; ++i)
        entry->search.shortName[i] = static_cast<char16_t>(found.cAlternateFileName[i]);
    entry->search.shortName[13] = 0;
    return true;
}

// Nothing (more) to find, a name that cannot be, or a search that failed.
unsigned int SearchStatus(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES || error == ERROR_INVALID_NAME
               ? kNoMoreFiles
               : error;
}

}  // namespace

// A pattern whose directory part is none or the run's path searches the run's directory by its
// prefix; another is given to the system as it stands.
unsigned int FindFirst(const Text& pattern, unsigned char mask, DirEntry* entry)
{
    entry->search.handle = nullptr;
    entry->search.mask = mask;
    unsigned int split = 0;
    for (unsigned int i = 0; i < pattern.len; ++i)
        if (pattern.ch[i] == '\\')
            split = i + 1;
    Text dir = pattern;
    dir.len = static_cast<unsigned char>(split);
    Text runDir = GetCurDir(0);
    if (runDir.ch[runDir.len - 1] != '\\')
        runDir = AddChar(runDir, '\\');
    static wchar_t path[kPathRoom];
    bool known = split == 0 || SameText(dir, runDir) ? RunPath(TextFrom(pattern, split + 1), path)
                                                     : UnitsOfText(pattern, Units(path), 0);
    if (!known)
        return kNoMoreFiles;
    WIN32_FIND_DATAW found;
    // The standard information holds the short name, by which the search matches too.
    HANDLE h = FindFirstFileExW(path, FindExInfoStandard, &found, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE)
        return SearchStatus(GetLastError());
    entry->search.handle = h;
    return TakeEntry(found, entry) ? 0 : FindNext(entry);
}

unsigned int FindNext(DirEntry* entry)
{
    if (entry->search.handle == nullptr)
        return kNoMoreFiles;
    WIN32_FIND_DATAW found;
    do {
        if (!FindNextFileW(entry->search.handle, &found))
            return SearchStatus(GetLastError());
    } while (!TakeEntry(found, entry));
    return 0;
}

Text ShortName(const DirEntry& entry)
{
    bool cut;
    return TextOfUnits(entry.search.shortName, &cut);
}

void FindClose(DirEntry* entry)
{
    if (entry->search.handle != nullptr)
        ::FindClose(entry->search.handle);
    entry->search.handle = nullptr;
}
