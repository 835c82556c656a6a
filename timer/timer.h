// Run timer: the time a run took, as two clock readings subtracted field by field.
#pragma once
#include "host/host.h"

// Signed in every build: after a borrow the minutes or the seconds can be -1.
struct ElapsedFields {
    ElapsedField hours, minutes, seconds, hundredths;
};

// The timer's state, zero when the program starts: not stopped, started at 0:00:00.00.
struct TimerState {
    unsigned char TimerStopped;   // 0 or 1
    ClockReading StartTime;
    ClockReading StopTime;
    ElapsedFields ElapsedTime;
};
extern TimerState Timer;

// The timer's errors, each also the exit status the program ends with.
enum TimerErrorCode : unsigned char {
    kStopWhileStopped = 1,   // StopTimer twice without StartTimer between
    kChangeOfDay = 2,        // DispTime with the stop hour below the start hour
    kDispWhileRunning = 3,   // DispTime without StopTimer
};

void StartTimer();
void StopTimer();
void DispTime();

// The closing line for ElapsedTime: "Time elapsed: " seconds "." hundredths " seconds".
Text ElapsedLine();
