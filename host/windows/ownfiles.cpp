// The run's own files, which never go: the program, and the files in the run's directory that its
// standard output and standard error go to.
#include <windows.h>

#include "host/host.h"
#include "host/windows/files.h"
#include "host/windows/utf.h"
#include "util/strings.h"

namespace {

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

// Takes the file the stream goes to as one of the run's own, by what identifies it, and by its name
// where the run's directory holds it under the last part of the path the stream was opened by.
void TakeOwnFile(DWORD stream, unsigned int own)
{
    HANDLE h = GetStdHandle(stream);
    haveOwnFile[own] = GetFileType(h) == FILE_TYPE_DISK && IdentifyOpen(h, &ownFiles[own]);
    const NameOnVolume* found = haveOwnFile[own] ? PathOnVolume(h) : nullptr;
    if (found == nullptr)
        return;
    static wchar_t last[kPathRoom];
    unsigned int end = found->length / 2, start = end;
    while (start > 0 && found->name[start - 1] != '\\')
        --start;
    unsigned int n = 0;
    for (unsigned int i = start; i < end; ++i)
        last[n++] = found->name[i];
    last[n] = 0;
    // The search gives the name as the directory holds it; the file by that name must be the very one.
    static wchar_t path[kPathRoom];
    bool cut;
    WIN32_FIND_DATAW entry;
    HANDLE search = RunPath(TextOfUnits(Units(last), &cut), path) && !cut ? FindFirstFileW(path, &entry)
                                                                          : INVALID_HANDLE_VALUE;
    if (search == INVALID_HANDLE_VALUE)
        return;
    ::FindClose(search);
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

const char* const kSelfNames[kSelfNameCount] = {"vorn.exe", ownNames[0], ownNames[1]};

void TakeOwnFiles()
{
    TakeOwnFile(STD_OUTPUT_HANDLE, 0);
    TakeOwnFile(STD_ERROR_HANDLE, 1);
}
