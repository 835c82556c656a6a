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
// The Recycle Bin.
constexpr bool kHasTrash = true;
// A command line holds at most 32,767 UTF-16 units, so fewer than 16,384 parameters.
constexpr unsigned int kKeepIndexSize = 1u << 15;
constexpr unsigned int kSelfNameCount = 1;
extern const char* const kSelfNames[kSelfNameCount];
