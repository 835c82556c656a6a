// Run timer: the time a run took, as two clock readings subtracted field by field.
#pragma once
#include "host/host.h"

// Signed in every build: after a borrow the minutes or the seconds can be -1.
struct ElapsedFields {
    ElapsedField hours, minutes, seconds, hundredths;
};

extern unsigned char TimerStopped;
extern ClockReading StartTime;
extern ClockReading StopTime;
extern ElapsedFields ElapsedTime;

void StartTimer();
void StopTimer();
void DispTime();

// The closing line for ElapsedTime: "Time elapsed: " seconds "." hundredths " seconds".
Text ElapsedLine();
