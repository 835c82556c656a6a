// Types and constants of the DOS host.
#pragma once
#include <stdint.h>

// DOS gives the time of day in bytes; the timer keeps it in 16-bit unsigned fields.
typedef uint16_t ClockField;
typedef int16_t ElapsedField;

// The search record DOS fills for INT 21h 4Eh and 4Fh (the disk transfer area). The first 21
// bytes are DOS's own state of the search, so the record must stay in place between the calls.
struct HostSearch {
    unsigned char state[21];
    unsigned char attr;
    unsigned char timeDateSize[8];
    char name[13];   // 8.3 name, NUL-terminated
};
static_assert(sizeof(HostSearch) == 43, "DOS writes exactly 43 bytes");

constexpr unsigned char kSearchMask = 0x3F;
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
// compares as DOS does: no entry needs keeping by anything else.
constexpr bool kKeptEntries = false;
constexpr bool kHasTrash = false;
// No modification times to keep files by: those rules are not valid parameters here.
constexpr bool kHasRetention = false;
constexpr bool kHasUndo = false;
constexpr char kUndoRefusal[] = "";
constexpr bool kShortNames = false;
// DOS passes at most 126 characters of a command line, and cuts a longer one unsaid.
constexpr bool kCutsCommandLine = true;
// No quiet run and no counts: the program's size has no room for them.
constexpr bool kHasQuiet = false;
constexpr bool kClosingCounts = false;
constexpr char kWarningPrefix[] = "";
constexpr const char* kOptionHint = nullptr;
constexpr unsigned int kSelfNameCount = 1;
extern const char* const kSelfNames[kSelfNameCount];
