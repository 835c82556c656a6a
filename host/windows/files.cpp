// The Windows host's directory search, disposal (deletion, or the move to the Recycle Bin) and
// current directory, all in the one directory the run started in.
#include <windows.h>

#include <shellapi.h>

#include "host/host.h"
#include "host/windows/files.h"
#include "host/windows/utf.h"

namespace {

// The longest path the system takes, in units, with room for a name and the NUL after it.
constexpr unsigned int kPathRoom = 32768 + 256;

// The run's directory: "\\?\" and its path with a trailing backslash, as the system is given it;
// its path as the program sees it (GetCurDir); what identifies it on its volume.
wchar_t runPrefix[kPathRoom];
unsigned int runPrefixLength;
Text runPath;
bool haveRunIdentity;
BY_HANDLE_FILE_INFORMATION runIdentity;
// The path of the run's directory on its volume as the system gives it for the open directory,
// with a trailing backslash: a file opened in it has this path and its own name, unless a link
// led elsewhere.
wchar_t runOnVolume[kPathRoom];
unsigned int runOnVolumeLength;

const unsigned char kPcBits = kReadOnly | kHidden | kSystem | kDirectory | kArchive;

char16_t* Units(wchar_t* s)
{
    return reinterpret_cast<char16_t*>(s);
}

void Append(const wchar_t* s)
{
    while (*s != 0 && runPrefixLength < kPathRoom - 256)
        runPrefix[runPrefixLength++] = *s++;
}

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenDirectory(const wchar_t* path)
{
    return CreateFileW(path, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

bool IsDirectory(HANDLE h, BY_HANDLE_FILE_INFORMATION* info)
{
    return GetFileInformationByHandle(h, info) && (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// What identifies a directory the path opens, links followed.
bool Identify(const wchar_t* path, BY_HANDLE_FILE_INFORMATION* info)
{
    HANDLE h = OpenDirectory(path);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool known = IsDirectory(h, info);
    CloseHandle(h);
    return known;
}

// The path of an open file or directory on its volume, in a buffer of the host's.
struct NameOnVolume {
    DWORD length;   // in bytes
    wchar_t name[kPathRoom];
};

const NameOnVolume* PathOnVolume(HANDLE h)
{
    static NameOnVolume found;
    return GetFileInformationByHandleEx(h, FileNameInfo, &found, sizeof found) && found.length % 2 == 0
               ? &found
               : nullptr;
}

// Whether the open file is the name in the run's directory itself. Where links of the system
// underneath are not links to Windows (Wine's are followed by every call), a file opened by a
// link's name is its target, whose path the system gives for the handle.
bool IsNamedFile(HANDLE h, const wchar_t* name)
{
    const NameOnVolume* found = PathOnVolume(h);
    if (runOnVolumeLength == 0 || found == nullptr)
        return false;
    unsigned int length = found->length / 2;
    unsigned int i = 0;
    for (; i < runOnVolumeLength; ++i)
        if (i >= length || found->name[i] != runOnVolume[i])
            return false;
    for (; name[i - runOnVolumeLength] != 0; ++i)
        if (i >= length || found->name[i] != name[i - runOnVolumeLength])
            return false;
    return i == length;
}

// The path of a bare name in the run's directory; false for a name that is none (it holds a
// separator, or a colon that would name a stream of a file) or is no string of characters.
bool RunPath(const Text& name, wchar_t (&path)[kPathRoom])
{
    for (unsigned int i = 0; i < name.len; ++i)
        if (name.ch[i] == '\\' || name.ch[i] == '/' || name.ch[i] == ':')
            return false;
    for (unsigned int i = 0; i < runPrefixLength; ++i)
        path[i] = runPrefix[i];
    return name.len > 0 && UnitsOfText(name, Units(path), runPrefixLength);
}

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

void HoldRunDirectory()
{
    static wchar_t path[kPathRoom];
    DWORD length = GetCurrentDirectoryW(kPathRoom - 256, path);
    if (length == 0 || length >= kPathRoom - 256)
        path[0] = 0;
    // A drive path gets the prefix before it; a share (\\server\share) is "\\?\UNC\server\share";
    // a path with the prefix already keeps it.
    runPrefixLength = 0;
    if (path[0] == '\\' && path[1] == '\\' && path[2] != '?') {
        Append(L"\\\\?\\UNC");
        Append(path + 1);
    } else {
        if (path[0] != '\\')
            Append(L"\\\\?\\");
        Append(path);
    }
    if (runPrefixLength > 0 && runPrefix[runPrefixLength - 1] != '\\')
        runPrefix[runPrefixLength++] = '\\';
    runPrefix[runPrefixLength] = 0;
    HANDLE h = OpenDirectory(runPrefix);
    haveRunIdentity = h != INVALID_HANDLE_VALUE && IsDirectory(h, &runIdentity);
    const NameOnVolume* found = haveRunIdentity ? PathOnVolume(h) : nullptr;
    runOnVolumeLength = 0;
    for (unsigned int i = 0; found != nullptr && i < found->length / 2 && i < kPathRoom - 256; ++i)
        runOnVolume[runOnVolumeLength++] = found->name[i];
    if (runOnVolumeLength > 0 && runOnVolume[runOnVolumeLength - 1] != '\\')
        runOnVolume[runOnVolumeLength++] = '\\';
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    // The sweep searches the path followed by a separator and "*.*". A path too long for that is
    // given as ".", which the search takes as the run's directory, so that nothing is cut.
    bool cut;
    runPath = TextOfUnits(Units(path), &cut);
    if (cut || runPath.len > 255 - 4 || length == 0)
        runPath = MakeText(".");
}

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
    Text runDir = runPath;
    if (runDir.ch[runDir.len - 1] != '\\')
        runDir = AddChar(runDir, '\\');
    static wchar_t path[kPathRoom];
    bool known = split == 0 || SameText(dir, runDir) ? RunPath(TextFrom(pattern, split + 1), path)
                                                     : UnitsOfText(pattern, Units(path), 0);
    if (!known)
        return kNoMoreFiles;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(path, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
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

void FindClose(DirEntry* entry)
{
    if (entry->search.handle != nullptr)
        ::FindClose(entry->search.handle);
    entry->search.handle = nullptr;
}

// Why a file stayed, by the system's error.
Outcome StayedFor(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return kAlreadyGone;
    case ERROR_ACCESS_DENIED:
        return kStayedDenied;
    case ERROR_SHARING_VIOLATION:
        return kStayedInUse;
    case ERROR_WRITE_PROTECT:
        return kStayedReadOnlyFs;
    default:
        return kStayed;
    }
}

// Moves the file at path (the run's prefix and its name) to the Recycle Bin. The shell takes no
// "\\?\" paths: it gets the plain path, in a list of one ended by two NULs, and never a name with
// its wildcards. Where it cannot recycle, the shell deletes: FOF_WANTNUKEWARNING makes it ask first
// (FOF_NOCONFIRMATION alone deletes unasked), and a no, or no screen to ask on, leaves the file.
// FOF_NO_CONNECTED_ELEMENTS keeps the shell from taking a page's folder of parts along.
Outcome Recycle(const wchar_t* path)
{
    static wchar_t from[kPathRoom + 2];
    const wchar_t* plain = path + 4;   // after "\\?\"
    unsigned int n = 0;
    if (plain[0] == 'U' && plain[1] == 'N' && plain[2] == 'C' && plain[3] == '\\') {
        from[n++] = '\\';   // "UNC\server\share" is "\\server\share"
        plain += 3;
    }
    for (; *plain != 0; ++plain) {
        if (*plain == '*' || *plain == '?')
            return kStayed;
        from[n++] = *plain;
    }
    from[n++] = 0;
    from[n] = 0;
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from;
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING | FOF_NOERRORUI | FOF_SILENT |
                       FOF_NO_CONNECTED_ELEMENTS;
    int result = SHFileOperationW(&operation);
    // What the screen says is what became of the file: the shell's answer counts only where the
    // file agrees.
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
        return result == 0 ? kDisposed : kAlreadyGone;
    if (operation.fAnyOperationsAborted || result == ERROR_FILE_NOT_FOUND)
        return kStayed;
    return result == 0x78 ? kStayedDenied : StayedFor(static_cast<DWORD>(result));   // 0x78: the shell's "access denied"
}

// Judged on the open file, after whatever output or wait came since the search: never a
// directory (a link to one has the directory bit), a read-only file, or a file that is not the
// name itself. A link to a file is opened, and deleted, as the link.
// The file is opened for deletion whatever the wait, so that a listing meets the same checks as
// the act; only the act marks it for deletion, or hands it to the Recycle Bin once it is closed.
Outcome DisposeFile(const Text& name, DisposalWay way, DisposalWait wait)
{
    static wchar_t path[kPathRoom];
    if (!RunPath(name, path))
        return kStayed;
    HANDLE h = CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return StayedFor(GetLastError());
    BY_HANDLE_FILE_INFORMATION info;
    Outcome outcome = kDisposed;
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        !IsNamedFile(h, path + runPrefixLength)) {
        outcome = kStayed;
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        outcome = kStayedReadOnly;
    } else if (wait != kJudge && way == kDelete) {
        FILE_DISPOSITION_INFO disposal = {TRUE};
        if (!SetFileInformationByHandle(h, FileDispositionInfo, &disposal, sizeof disposal))
            outcome = StayedFor(GetLastError());
    }
    CloseHandle(h);
    return outcome == kDisposed && way == kTrash && wait != kJudge ? Recycle(path) : outcome;
}

// Every disposal is done at once.
unsigned int FinishDisposing()
{
    return 0;
}

// The Recycle Bin has no place of its own to tell.
Text TrashPlace()
{
    return MakeText("");
}

// The Recycle Bin keeps no record of its own that could stay.
Text StrayRecord()
{
    return MakeText("");
}

// The system resolves the directory part as it would open it (case, short names, links, "..")
// from the current directory, which stays the run's; it counts when it is that very directory.
bool IsRunDirectory(const Text& dir, const Text&)
{
    static wchar_t path[kPathRoom];
    Text opened = dir.len > 0 && dir.ch[dir.len - 1] == ':' ? AddChar(dir, '.') : dir;
    BY_HANDLE_FILE_INFORMATION named;
    return haveRunIdentity && UnitsOfText(opened, Units(path), 0) && Identify(path, &named) &&
           named.dwVolumeSerialNumber == runIdentity.dwVolumeSerialNumber &&
           named.nFileIndexHigh == runIdentity.nFileIndexHigh && named.nFileIndexLow == runIdentity.nFileIndexLow;
}

Text GetCurDir(unsigned char)
{
    return runPath;
}
