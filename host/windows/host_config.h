// Types and constants of the Windows host.
#pragma once

typedef int ClockField;
typedef int ElapsedField;

// The handle of an open search (a HANDLE, kept opaque so that this header needs no system
// header; null while none is open) and the search's mask.
struct HostSearch {
    void* handle;
    unsigned char mask;
};

constexpr unsigned char kSearchMask = 0x37;   // no volume labels: a directory search has none
constexpr unsigned char kPathSeparator = '\\';
constexpr bool kHasDrives = true;
constexpr bool kLongOptions = true;
// The shells pass patterns on as typed, and the system's own wildcards keep as the shell's do.
constexpr bool kShellPatterns = true;
constexpr unsigned int kSelfNameCount = 1;
extern const char* const kSelfNames[kSelfNameCount];
constexpr char kProgramName[] = "vorn";
constexpr bool kUsageSummary = true;
// Statuses of a complete run, of one that left files it meant to delete, and of a refused one.
constexpr unsigned char kExitStatuses[3] = {0, 1, 2};
