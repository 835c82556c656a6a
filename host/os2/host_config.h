// Types and constants of the OS/2 host.
#pragma once
#include <stdint.h>

typedef int32_t ClockField;
typedef int32_t ElapsedField;

// The handle (an HDIR) of an open search; HDIR_CREATE while none is open, since a search that
// found nothing holds no handle to close.
struct HostSearch {
    uint32_t handle;
};

constexpr unsigned char kSearchMask = 0x37;   // no volume labels: OS/2 searches cannot ask for them
constexpr unsigned char kPathSeparator = '\\';
constexpr bool kHasDrives = true;
constexpr bool kLongOptions = false;
constexpr bool kDashOptions = false;
constexpr char kProgramName[] = "VORN";
constexpr bool kUsageSummary = false;
// Every ending gives 0; only the timer's errors have statuses of their own.
constexpr unsigned char kExitStatuses[3] = {0, 0, 0};
// The command interpreter passes patterns on as typed: only the program's own rules keep.
constexpr bool kShellPatterns = false;
constexpr bool kSearchWildcards = false;
// Names are in the code page, a byte a character.
constexpr bool kUtf8Names = false;
// A search delivers each entry under the name the file system holds it by, which the keep test
// compares as OS/2 does: no entry needs keeping by anything else.
constexpr bool kKeptEntries = false;
constexpr bool kHasTrash = false;
// No modification times to keep files by: those rules are not valid parameters here.
constexpr bool kHasRetention = false;
constexpr bool kHasUndo = false;
constexpr char kUndoRefusal[] = "";
constexpr bool kShortNames = false;
constexpr bool kCutsCommandLine = false;
// As the DOS build: no quiet run and no counts.
constexpr bool kHasQuiet = false;
constexpr bool kClosingCounts = false;
constexpr char kWarningPrefix[] = "";
constexpr const char* kOptionHint = nullptr;
constexpr unsigned int kSelfNameCount = 1;
extern const char* const kSelfNames[kSelfNameCount];
