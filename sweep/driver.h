// The driver: start-up, validation of the command line, the sweep and the closing.
#pragma once
#include "host/host.h"
#include "sweep/options.h"

// The driver's state, false, zero or empty when the program starts.
struct DriverState {
    bool PromptMode;
    bool VerboseMode;
    bool ListMode;
    bool TrashMode;
    bool UndoMode;
    bool QuietMode;
    bool HaveKeepPatterns;
    unsigned int ParamIndex;   // wide enough for every parameter the host can deliver
    unsigned int OptionsEnd;   // the number of the "--" that ends the options; 0: none so far
    Text CurParam;
    Text CurDir;
    DirEntry SearchEntry;
    bool DeleteIt;
    bool Confirmed;
    unsigned char Answer;
    // Files the sweep disposed of, or would; those the keep patterns, the program's protection of
    // itself or a "no" kept; those it meant to dispose of that are still there, or would be.
    unsigned int FilesDisposed;
    unsigned int FilesKept;
    unsigned int FilesStayed;
    // Of those that stayed, the ones a trash did not take, and the one reason they share (kStayed
    // when they differ or none is known).
    unsigned int TrashStayed;
    Outcome TrashReason;
    bool Undoable;   // whether /U can bring back what the run moved
};
extern DriverState Driver;

// Refuses the run with a warning.
[[noreturn]] void Refuse(const char* what);
// Asks before the act on the current entry, Driver.SearchEntry (under /U the file to restore);
// sets Confirmed.
void ConfirmEntry();

// One whole run; it ends through Terminate and never returns.
[[noreturn]] void RunVorn();
