// Types and constants of the Windows host.
#pragma once

typedef int ClockField;
typedef int ElapsedField;

// The handle of an open search (a HANDLE, kept opaque so that this header needs no system
// header; null while none is open), the search's mask, and the short name of the entry it found,
// NUL-terminated (empty for none); its times, as the search gives them (100 ns since 1601).
struct HostSearch {
    void* handle;
    unsigned char mask;
    char16_t shortName[14];
    unsigned long long written, created;
};

constexpr unsigned char kSearchMask = 0x37;   // no volume labels: a directory search has none
constexpr unsigned char kPathSeparator = '\\';
constexpr bool kHasDrives = true;
// Options are the '/' ones, as the system's own programs have them, and --help and --version: any
// other parameter that starts with '-' is a keep pattern, so that a file such as -notes.txt can be
// kept.
constexpr bool kLongOptions = true;
constexpr bool kDashOptions = false;
// The shells pass patterns on as typed and programs match them by the file search, whose
// wildcards the keep test takes too: "*.jpg" keeps "a.b.jpg" and "*" keeps ".hidden", as "dir"
// lists them.
constexpr bool kShellPatterns = true;
constexpr bool kSearchWildcards = true;
// Names come from the system as UTF-8: '?' stands for one character, as in the file search.
constexpr bool kUtf8Names = true;
// A search delivers each entry under the name the volume holds it by, even for a name looked up in
// another letter case, and the sweep keeps by that name.
constexpr bool kKeptEntries = false;
// The Recycle Bin.
constexpr bool kHasTrash = true;
// Files kept by when they were last modified, as the search gives it.
constexpr bool kHasRetention = true;
// /U is an option, but this build brings nothing back from the Recycle Bin.
constexpr bool kHasUndo = true;
constexpr char kUndoRefusal[] = "the Recycle Bin cannot give files back here!";
#define VORN_TRASH_NAME "the Recycle Bin"
// Where the volume makes 8.3 names, the search matches them as well as the names themselves.
constexpr bool kShortNames = true;
constexpr bool kCutsCommandLine = false;
// A quiet run (/Q) for scripts; the counts close every other run.
constexpr bool kHasQuiet = true;
constexpr bool kClosingCounts = true;
constexpr char kWarningPrefix[] = "";
constexpr const char* kOptionHint = nullptr;
// The program, and the files in the run's directory that its standard output and error go to.
constexpr unsigned int kSelfNameCount = 3;
extern const char* const kSelfNames[kSelfNameCount];
constexpr char kProgramName[] = "vorn";
constexpr bool kUsageSummary = true;
// Statuses of a complete run, of one that left files it meant to delete, and of a refused one.
constexpr unsigned char kExitStatuses[3] = {0, 1, 2};
