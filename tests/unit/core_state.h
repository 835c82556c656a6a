// The core's module-level state put back as it is when the program starts, for tests that run
// the core more than once in one process.
#pragma once
#include "host/host.h"
#include "sweep/driver.h"
#include "sweep/retention.h"
#include "timer/timer.h"

// The core's module-level state as it is when the program starts: all false, zero or empty.
inline void ResetCore()
{
    Driver = DriverState{};
    Retention = RetentionState{};
    Timer = TimerState{};
}
