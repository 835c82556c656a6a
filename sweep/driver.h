// The driver: start-up, validation of the command line, the sweep and the closing.
#pragma once
#include "host/host.h"

// The driver's state, false, zero or empty when the program starts.
struct DriverState {
    bool PromptMode;
    bool VerboseMode;
    bool ListMode;
    bool TrashMode;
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

// What a parameter calls for once it is taken: validation goes on (kPasses, and kEndOptions, after
// which every parameter is a keep pattern), or the run ends (kEmpty: an empty parameter, or none
// at all, which shows the usage screen and refuses the run).
enum Ending : unsigned char {
    kPasses, kEndOptions, kUsage, kEmpty, kVersion, kInvalid, kTooLong, kElsewhere
};

// One row of the options: adding an option is a row here and its behaviour where the mode is read.
struct Option {
    unsigned char letter;    // after '/', lower case, taken in either case; 0: none
    unsigned char dashLetter;   // after '-' where the host has kDashOptions, as typed; 0: none
    bool inBuild;            // whether this build has it: true, or a constant of host_config.h
    Ending ending;           // kPasses for an option that sets a mode
    bool* mode;              // the mode it sets, or nullptr
    const char* usage;       // its line of the usage screen, or nullptr
    const char* names[2];    // whole parameters, as typed, where the host has them (kLongOptions, kDashOptions)
};
extern const Option kOptions[];
extern const unsigned int kOptionCount;

// One whole run; it ends through Terminate and never returns.
[[noreturn]] void RunVorn();
