// Types and constants of the Linux host.
#pragma once
#include "text/text.h"

typedef int ClockField;
typedef int ElapsedField;

// The open directory stream of a search (a DIR*, kept opaque so this header needs no libc; none
// after a direct look-up of one name), the name part of its pattern in lower case, which FindNext
// matches against each further entry, and the search's mask. A search of every entry of the run's
// directory keeps what it reads and its stream (whole), or first gives back what the one before it
// kept (shared), then reads on in that one's stream. With them, the inode number of the entry
// delivered, which the erasers order their work by and the rules of times take as a first sign
// of which file it is.
struct HostSearch {
    void* dir;
    unsigned long long inode;
    Text namePattern;
    unsigned char mask;
    bool whole;
    bool shared;
};

constexpr unsigned char kSearchMask = 0x37;
constexpr unsigned char kPathSeparator = '/';
constexpr bool kHasDrives = false;
constexpr bool kLongOptions = true;
constexpr bool kDashOptions = true;
constexpr char kProgramName[] = "vorn";
constexpr bool kUsageSummary = true;
// 0: all done; 1: some file stayed; 2: refused before anything was touched.
constexpr unsigned char kExitStatuses[3] = {0, 1, 2};
// The shells expand patterns, so the keep test takes the shell's rules as well as its own.
constexpr bool kShellPatterns = true;
constexpr bool kSearchWildcards = false;
// Names are UTF-8, as the users' locales have them: '?' stands for one character.
constexpr bool kUtf8Names = true;
// A file system may open a file by a name that differs from its own in more than A-Z, and the
// run's output may go into a file of the folder: such entries are kept by device and inode.
constexpr bool kKeptEntries = true;
// The freedesktop.org trash of the user's home or of the file's mount.
constexpr bool kHasTrash = true;
// Files kept by when they were last modified, as the file system has it to the nanosecond.
constexpr bool kHasRetention = true;
// A run to the trash noted in a journal of the user's own brings its files back with /U.
constexpr bool kHasUndo = true;
constexpr char kUndoRefusal[] = "";
constexpr bool kShortNames = false;
constexpr bool kCutsCommandLine = false;
// A quiet run (-q) for scripts and cron; the counts close every other run. Warnings share standard
// error with other programs', so they name the program, and a refused option points to the help.
constexpr bool kHasQuiet = true;
constexpr bool kClosingCounts = true;
constexpr char kWarningPrefix[] = "vorn: ";
constexpr const char* kOptionHint = "Try 'vorn --help'.";
constexpr unsigned int kSelfNameCount = 2;
extern const char* const kSelfNames[kSelfNameCount];
