// The core's module-level state put back as it is when the program starts, for tests that run
// the core more than once in one process.
#pragma once
#include "host/host.h"
#include "sweep/driver.h"
#include "timer/timer.h"

// The core's module-level state as it is when the program starts: all false, zero or empty.
inline void ResetCore()
{
    PromptMode = VerboseMode = ListMode = HaveKeepPatterns = DeleteIt = Confirmed = false;
    ParamIndex = 0;
    CurParam = Text{};
    CurDir = Text{};
    SearchEntry = DirEntry{};
    Answer = 0;
    TimerStopped = 0;
    StartTime = StopTime = ClockReading{};
    ElapsedTime = ElapsedFields{};
}
