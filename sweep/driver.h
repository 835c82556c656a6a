// The driver: start-up, validation of the command line, the sweep and the closing.
#pragma once
#include "host/host.h"

extern bool PromptMode;
extern bool VerboseMode;
extern bool ListMode;
extern bool HaveKeepPatterns;
extern unsigned int ParamIndex;
extern Text CurParam;
extern Text CurDir;
extern DirEntry SearchEntry;
extern bool DeleteIt;
extern bool Confirmed;
extern unsigned char Answer;

// One whole run; it ends through Terminate and never returns.
[[noreturn]] void RunVorn();
