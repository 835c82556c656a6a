// The Windows host's directory search, disposal (deletion, or the move to the Recycle Bin) and
// current directory, all in the one directory the run started in.
#include <windows.h>

#include <shellapi.h>

#include "host/host.h"
#include "host/windows/files.h"
#include "host/windows/utf.h"
#include "util/strings.h"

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

// What identifies a file: its volume (0 where the system does not tell it) and its index there.
struct FileIdentity {
    DWORD volume;
    DWORD indexHigh, indexLow;
};

// The files that standard output and standard error go to: their names in the run's directory as
// it holds them, lowered as the sweep lowers names (empty where the stream goes to no file there),
// and what identifies them, so that a name of theirs that the stream was not opened by, a link,
// still finds them.
char ownNames[2][256];
FileIdentity ownFiles[2];
bool haveOwnFile[2];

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

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// The identity of an open file. Wine tells only the file's id (FileIdInfo), with no volume, of a
// handle it made of a Linux file descriptor, as for the streams a Linux shell redirected.
bool IdentifyOpen(HANDLE h, FileIdentity* identity)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
        *identity = IdentityOf(info);
        return true;
    }
    struct {
        ULONGLONG volume;
        DWORD id[4];
    } found;
    if (!GetFileInformationByHandleEx(h, static_cast<FILE_INFO_BY_HANDLE_CLASS>(18), &found, sizeof found))
        return false;
    *identity = {static_cast<DWORD>(found.volume), found.id[1], found.id[0]};
    return true;
}

// Where a volume is not known, the index alone decides: a file is kept rather than lost.
bool IsOwnFile(const BY_HANDLE_FILE_INFORMATION& info)
{
    FileIdentity file = IdentityOf(info);
    for (unsigned int own = 0; own < 2; ++own) {
        const FileIdentity& o = ownFiles[own];
        if (haveOwnFile[own] && o.indexHigh == file.indexHigh && o.indexLow == file.indexLow &&
            (o.volume == file.volume || o.volume == 0))
            return true;
    }
    return false;
}

// Takes the file the stream goes to as one of the run's own, by what identifies it, and by its name
// where the run's directory holds it under the last part of the path the stream was opened by.
void TakeOwnFile(DWORD stream, unsigned int own)
{
    HANDLE h = GetStdHandle(stream);
    haveOwnFile[own] = GetFileType(h) == FILE_TYPE_DISK && IdentifyOpen(h, &ownFiles[own]);
    const NameOnVolume* found = haveOwnFile[own] ? PathOnVolume(h) : nullptr;
    if (found == nullptr)
        return;
    static wchar_t path[kPathRoom];
    unsigned int end = found->length / 2, start = end;
    while (start > 0 && found->name[start - 1] != '\\')
        --start;
    unsigned int at = 0;
    for (; at < runPrefixLength; ++at)
        path[at] = runPrefix[at];
    for (unsigned int i = start; i < end && at < kPathRoom - 1; ++i)
        path[at++] = found->name[i];
    path[at] = 0;
    // The search gives the name as the directory holds it; the file by that name must be the very one.
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(path, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    ::FindClose(search);
    bool cut;
    Text name = TextOfUnits(reinterpret_cast<const char16_t*>(entry.cFileName), &cut);
    HANDLE named = RunPath(name, path) && !cut
                       ? CreateFileW(path, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr)
                       : INVALID_HANDLE_VALUE;
    if (named == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(named, &info) && IsOwnFile(info)) {
        name = LowerStr(name);
        for (unsigned int i = 0; i < name.len; ++i)
            ownNames[own][i] = static_cast<char>(name.ch[i]);
        ownNames[own][name.len] = 0;
    }
    CloseHandle(named);
}

}  // namespace

// The program's own file, and the run's own files, never go.
const char* const kSelfNames[kSelfNameCount] = {"vorn.exe", ownNames[0], ownNames[1]};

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
    TakeOwnFile(STD_OUTPUT_HANDLE, 0);
    TakeOwnFile(STD_ERROR_HANDLE, 1);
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

// FileDispositionInfoEx (Windows 10 and later) and its flags.
const FILE_INFO_BY_HANDLE_CLASS kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
struct DispositionEx {
    DWORD flags;
};
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosix = 0x2;   // the name goes at once, not when the last handle closes

// The answers of a system or file system that has no FileDispositionInfoEx.
bool Unsupported(DWORD error)
{
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// Whether another program has the file open for its data: an open that shares only deletion fails then.
bool HeldElsewhere(const wchar_t* path)
{
    HANDLE probe = CreateFileW(path, DELETE, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(probe);
    return false;
}

// Deletes the open file at path, or (act false) judges whether it would go. With POSIX semantics its
// name goes at once, even while another program holds the file open. Without them the name would stay
// listed until that program closes it, which may be never: such a file stays, in use. A judgement asks
// for no deletion (no flags), only whether the system has the semantics.
Outcome Delete(HANDLE h, const wchar_t* path, bool act)
{
    DispositionEx disposition = {act ? kDispositionDelete | kDispositionPosix : 0};
    if (SetFileInformationByHandle(h, kDispositionInfoEx, &disposition, sizeof disposition))
        return kDisposed;
    DWORD error = GetLastError();
    if (!Unsupported(error))
        return StayedFor(error);
    if (HeldElsewhere(path))
        return kStayedInUse;
    FILE_DISPOSITION_INFO disposal = {TRUE};
    if (act && !SetFileInformationByHandle(h, FileDispositionInfo, &disposal, sizeof disposal))
        return StayedFor(GetLastError());
    return kDisposed;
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
    } else if (IsOwnFile(info)) {
        // Another name of a file the run writes to: it is in use, by this very run.
        outcome = kStayedInUse;
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        outcome = kStayedReadOnly;
    } else if (way == kDelete) {
        outcome = Delete(h, path, wait != kJudge);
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

// The system resolves the directory part as it would open it (case, short names, links, "..")
// from the current directory, which stays the run's; it counts when it is that very directory.
bool IsRunDirectory(const Text& dir, const Text&)
{
    static wchar_t path[kPathRoom];
    Text opened = dir.len > 0 && dir.ch[dir.len - 1] == ':' ? AddChar(dir, '.') : dir;
    BY_HANDLE_FILE_INFORMATION named;
    return haveRunIdentity && UnitsOfText(opened, Units(path), 0) && Identify(path, &named) &&
           SameFile(named, runIdentity);
}

Text GetCurDir(unsigned char)
{
    return runPath;
}
