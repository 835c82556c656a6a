// The rules that keep files by when they were last modified: the newest N of the folder, found
// in one pass with a store of N, and those modified less than an age ago.
#pragma once
#include "host/host.h"
#include "sweep/options.h"

// Which rule keeps a file that would go otherwise.
enum AgeKeep : unsigned char { kNotKept, kAmongNewest, kRecent };

// One of the newest files found so far: its time and identity as a look-up found them, what the
// search told of its identity, and its name.
struct Ranked {
    FileTime time;
    FileId id;
    FileId hint;
    Text name;
};

// The rules' state, false, zero or empty when the program starts.
struct RetentionState {
    unsigned long Newest;         // N; 0: no such rule
    Text NewestTyped;             // N as typed, for the reports
    bool HaveAge;
    Text AgeTyped;                // the age as typed
    FileTime AgeLimit;            // files modified after it are kept
    unsigned int ValueParams[2];  // the parameters that hold an option's value; 0: none
    Text Refused;                 // what a refused value's warning shows, and its tail
    const char* RefusedTail;
    Ranked* Ranks;                // a heap by time and name, the oldest first, until the ranking is done
    unsigned long RankCount;
    unsigned long long Counted;   // the files the ranking was offered
    bool ByLookUp;                // the search tells two of the newest alike: each entry is looked up
};
extern RetentionState Retention;

// Takes the value of an option that has one, kNewest or kNewerThan as its ending: after the ':'
// of "/N:7", or the parameter after a whole name ("--newest 7"), which is then taken too. The
// result is kPasses, or kBadValue with what the warning shows in Retention.
Ending TakeRetentionValue(Ending option, const Text& typed);
// Whether parameter i is the value of an option.
bool IsValueParam(unsigned int i);
bool HasRetention();

// Whether the sweep must wait for a pass over every entry of the folder: the newest files are
// known only after it. The pass offers each entry to RankEntry, then calls FinishRanking.
bool NeedsRanking();
void RankEntry(const DirEntry& entry);
void FinishRanking();
// Whether the folder has no more files than the newest that are kept: none can go.
bool KeepsEveryFile();
// The line that says so.
void TellNothingGoes();

// The rule that keeps an entry the sweep would act on, if one does.
AgeKeep KeptByAge(const DirEntry& entry);
// The words after a kept file's name in a listing: " - kept: among the newest 7."
void WriteAgeKeep(AgeKeep why);
