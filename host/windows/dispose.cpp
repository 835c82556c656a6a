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
