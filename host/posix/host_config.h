// Types and constants of the Linux host.
#pragma once
#include "util/text.h"

typedef int ClockField;
typedef int ElapsedField;

// The open directory stream of a search (a DIR*, kept opaque so this header needs no libc) and
// the name part of its pattern, which FindNext matches against each further entry.
struct HostSearch {
    void* dir;
    Text namePattern;
    unsigned char mask;
    bool currentDir;   // the directory searched is the current one
};

constexpr unsigned char kSearchMask = 0x37;
constexpr unsigned char kPathSeparator = '/';
constexpr bool kHasDrives = false;
constexpr unsigned int kSelfNameCount = 2;
extern const char* const kSelfNames[kSelfNameCount];
