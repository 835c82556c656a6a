// Types and constants of the fake host that the unit tests run the core against, but whether it
// has a trash: host_config.h here has none, as DOS and OS/2; ../fake_trash/host_config.h has one, as
// Linux and Windows.
#pragma once
#include <stdint.h>

#include "text/text.h"

typedef int32_t ClockField;
typedef int32_t ElapsedField;

// An open search of the fake file system: the directory, the next entry to look at, the FindNext
// calls so far, and what the search asked for.
struct HostSearch {
    int dir;
    unsigned int next;
    int nexts;
    Text namePattern;
    unsigned char mask;
    bool open;
};

constexpr unsigned char kSearchMask = 0x3F;
constexpr unsigned char kPathSeparator = '\\';
constexpr bool kHasDrives = true;
constexpr bool kLongOptions = false;
// Small, so that a command line can fill the keep patterns' index.
constexpr unsigned int kKeepIndexSize = 256;
constexpr unsigned int kSelfNameCount = 1;
extern const char* const kSelfNames[kSelfNameCount];
