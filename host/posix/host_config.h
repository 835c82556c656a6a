// Types and constants of the Linux host.
#pragma once
#include "text/text.h"

typedef int ClockField;
typedef int ElapsedField;

// The open directory stream of a search (a DIR*, kept opaque so this header needs no libc; none
// after a direct look-up of one name), the name part of its pattern in lower case, which FindNext
// matches against each further entry, and the search's mask.
struct HostSearch {
    void* dir;
    Text namePattern;
    unsigned char mask;
};

constexpr unsigned char kSearchMask = 0x37;
constexpr unsigned char kPathSeparator = '/';
constexpr bool kHasDrives = false;
constexpr bool kLongOptions = true;
// The freedesktop.org trash of the user's home or of the file's mount.
constexpr bool kHasTrash = true;
// The kernel passes at most 6 MB of arguments, at least 10 bytes each with its pointer.
constexpr unsigned int kKeepIndexSize = 1u << 21;
constexpr unsigned int kSelfNameCount = 2;
extern const char* const kSelfNames[kSelfNameCount];
