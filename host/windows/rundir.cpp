// The Windows host's run directory: the one the run started in, where every search and disposal
// acts, its path and what identifies it.
#include <windows.h>

#include "host/host.h"
#include "host/windows/files.h"
#include "host/windows/utf.h"

namespace {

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

void Append(const wchar_t* s)
{
    while (*s != 0 && runPrefixLength < kPathRoom - 256)
        runPrefix[runPrefixLength++] = *s++;
}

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

}  // namespace

const NameOnVolume* PathOnVolume(HANDLE h)
{
    static NameOnVolume found;
    return GetFileInformationByHandleEx(h, FileNameInfo, &found, sizeof found) && found.length % 2 == 0
               ? &found
               : nullptr;
}

// Where links of the system underneath are not links to Windows (Wine's are followed by every call), a file opened by a
// link's name is its target, whose path the system gives for the handle.
bool IsNamedFile(HANDLE h, const wchar_t* path)
{
    const wchar_t* name = path + runPrefixLength;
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

bool RunPath(const Text& name, wchar_t (&path)[kPathRoom])
{
    for (unsigned int i = 0; i < name.len; ++i)
        if (name.ch[i] == '\\' || name.ch[i] == '/' || name.ch[i] == ':')
            return false;
    for (unsigned int i = 0; i < runPrefixLength; ++i)
        path[i] = runPrefix[i];
    return name.len > 0 && UnitsOfText(name, Units(path), runPrefixLength);
}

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
    TakeOwnFiles();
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
