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
constexpr bool kHasTrash = false;
// An OS/2 command line holds at most 32 KB, so at most 16K parameters.
constexpr unsigned int kKeepIndexSize = 1u << 16;
constexpr unsigned int kSelfNameCount = 1;
extern const char* const kSelfNames[kSelfNameCount];
