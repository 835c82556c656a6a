// Types and constants of the fake host that the unit tests run the core against, the same in all
// of its variants: host_config.h here, with the conventions of DOS and OS/2 and no trash;
// ../fake_trash/, the same with a trash; linux/ and windows/, with those systems' conventions.
#pragma once
#include <stdint.h>

#include "text/text.h"

typedef int32_t ClockField;
typedef int32_t ElapsedField;

// An open search of the fake file system: the directory, the next entry to look at, the FindNext
// calls so far, and what the search asked for; the modification time and number of the entry it
// delivered.
struct HostSearch {
    int dir;
    unsigned int next;
    int nexts;
    Text namePattern;
    unsigned char mask;
    bool open;
    long long seconds;
    unsigned long fraction;
    unsigned long long id;
};

constexpr unsigned char kSearchMask = 0x3F;
constexpr unsigned char kPathSeparator = '\\';
constexpr bool kHasDrives = true;
constexpr bool kShortNames = false;
constexpr bool kCutsCommandLine = false;
// Whether the system's pattern rules keep as well, and which: variables in the fake host, not
// constants, so that the tests run the core under the rules of every kind of host. fake::Reset
// turns them off.
extern bool kShellPatterns;
extern bool kSearchWildcards;
extern bool kUtf8Names;
// Every variant keeps entries by what they are, so that the core's use of it runs in each.
constexpr bool kKeptEntries = true;
constexpr unsigned int kSelfNameCount = 1;
extern const char* const kSelfNames[kSelfNameCount];
