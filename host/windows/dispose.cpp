// The Windows host's disposal: deletion, or the move to the Recycle Bin, and the judgement of a
// listing.
#include <windows.h>

#include <shellapi.h>

#include "host/host.h"
#include "host/windows/files.h"

namespace {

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

}  // namespace

// Judged on the open file, after whatever output or wait came since the search: never a
// directory (a link to one has the directory bit), a read-only file, or a file that is not the
// name itself. A link to a file is opened, and deleted, as the link.
// The file is opened for deletion whatever the wait, so that a listing meets the same checks as
// the act; only the act marks it for deletion, or hands it to the Recycle Bin once it is closed.
Outcome DisposeFile(const DirEntry& entry, DisposalWay way, DisposalWait wait)
{
    static wchar_t path[kPathRoom];
    if (!RunPath(entry.name, path))
        return kStayed;
    HANDLE h = CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return StayedFor(GetLastError());
    BY_HANDLE_FILE_INFORMATION info;
    Outcome outcome = kDisposed;
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        !IsNamedFile(h, path)) {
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

// Every disposal is done at once: nothing is queued.
void FinishDisposing()
{
}

bool TakeUndisposed(Text*, Outcome*)
{
    return false;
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
