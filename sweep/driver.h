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
    bool HaveKeepPatterns;
    unsigned int ParamIndex;   // wide enough for every parameter the host can deliver
    unsigned int OptionsEnd;   // the number of the "--" that ends the options; 0: none so far
    Text CurParam;
    Text CurDir;
    DirEntry SearchEntry;
    bool DeleteIt;
    bool Confirmed;
    unsigned char Answer;
    unsigned int FilesStayed;   // files the sweep meant to dispose of that are still there, or would be
};
extern DriverState Driver;

// Ends the run with a warning.
[[noreturn]] void Warn(const char* what, RunStatus ending = kRefused);
// Asks before an act on a name, with the prompt's texts before and after it; sets Confirmed.
void Confirm(const char* before, const Text& name, const char* after);

// One whole run; it ends through Terminate and never returns.
[[noreturn]] void RunVorn();
