// The options of the command line: one table of them, the usage screen it gives, and how a
// parameter is taken as options.
#pragma once
#include "host/host.h"

// What a parameter calls for once it is taken: validation goes on (kPasses, and kEndOptions, after
// which every parameter is a keep pattern), or the run ends (kEmpty: an empty parameter, or none
// at all, which shows the usage screen and refuses the run). kNewest and kNewerThan are options
// with a value, which is taken next (kBadValue: refused).
enum Ending : unsigned char {
    kPasses, kEndOptions, kUsage, kEmpty, kVersion, kInvalid, kTooLong, kElsewhere, kNewest, kNewerThan, kBadValue
};

// One row of the options: adding an option is a row here and its behaviour where the mode is read.
struct Option {
    unsigned char letter;    // after '/', lower case, taken in either case, with ":VALUE" after it for an option with a value; 0: none
    unsigned char dashLetter;   // after '-' where the host has kDashOptions, as typed; 0: none
    bool inBuild;            // whether this build has it: true, or a constant of host_config.h
    Ending ending;           // kPasses for an option that sets a mode
    bool* mode;              // the mode it sets, or nullptr
    const char* usage;       // its line of the usage screen, or nullptr
    const char* names[2];    // whole parameters, as typed, where the host has them (kLongOptions, kDashOptions)
};
extern const Option kOptions[];
extern const unsigned int kOptionCount;

// Whether parameter i, whose text is param, is taken as options rather than as a keep pattern.
bool IsOptionParam(unsigned int i, const Text& param);

// Takes a parameter that IsOptionParam takes: the ending it calls for, kPasses when the run goes on.
Ending TakeOptionParam(const Text& typed);

// The usage screen; the run ends with exitStatus.
[[noreturn]] void Usage(unsigned char exitStatus);
