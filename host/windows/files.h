// What the Windows host's run directory offers its search, its disposal, its times and its start.
#pragma once
#include <windows.h>

#include "text/text.h"

// The longest path the system takes, in units, with room for a name and the NUL after it.
constexpr unsigned int kPathRoom = 32768 + 256;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Takes the current directory as the run's directory, which every later search and disposal
// acts on, by its path with the "\\?\" prefix (so that the path and a name may pass the old
// limit of 260 units). Called once at start-up, before anything else.
void HoldRunDirectory();

// A path's units, as the conversions of utf.h take them.
inline char16_t* Units(wchar_t* s)
{
    return reinterpret_cast<char16_t*>(s);
}

// A file time as one count of 100 ns since 1601.
inline unsigned long long TimeUnits(const FILETIME& t)
{
    return static_cast<unsigned long long>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

// The path of a bare name in the run's directory; false for a name that is none (it holds a
// separator, or a colon that would name a stream of a file) or is no string of characters.
bool RunPath(const Text& name, wchar_t (&path)[kPathRoom]);

// Whether the file open as h is the one RunPath gave the path of, not one a link led to.
bool IsNamedFile(HANDLE h, const wchar_t* path);

// The path of an open file or directory on its volume, in a buffer of the host's; nullptr where
// the system does not tell it.
struct NameOnVolume {
    DWORD length;   // in bytes
    wchar_t name[kPathRoom];
};
const NameOnVolume* PathOnVolume(HANDLE h);

// Takes the files that standard output and standard error go to as the run's own: by their names
// in the run's directory, which the sweep passes over as it does the program's, and by what
// identifies them. Called once the run's directory is held.
void TakeOwnFiles();
// Whether the file is one of the run's own, by whatever name.
bool IsOwnFile(const BY_HANDLE_FILE_INFORMATION& info);
