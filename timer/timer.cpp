// Run timer. A clock of the time of day cannot tell a change of day, so it refuses a stop hour
// below the start hour.
#include "timer/timer.h"

#include "util/strings.h"

// Measures a run by subtracting two clock readings. StartTimer, StopTimer, DispTime and
// ElapsedLine share this state and are meant to be called in that order: DispTime fills
// ElapsedTime, which ElapsedLine only formats. A stop or display in the wrong state ends the
// program through TimerError.
TimerState Timer;

[[noreturn]] static void TimerError(TimerErrorCode code)
{
    // One per code, in the order of the codes.
    static const char* const messages[] = {
        " Error: Must Use StartTimer before StopTimer",
        " Error: Timer can not handle change of day",
        " Error: Internal - Must StopTimer before DispTime",
    };
    StartWarning();
    // Codes start at 1, the table at 0.
    WriteText(MakeText(messages[code - 1]));
    EndLine();
    Terminate(code);
}

void StartTimer()
{
    Timer.StartTime = ReadClock();
    Timer.TimerStopped = 0;
}

void StopTimer()
{
    if (Timer.TimerStopped != 0)
        TimerError(kStopWhileStopped);
    Timer.StopTime = ReadClock();
    Timer.TimerStopped = 1;
}

void DispTime()
{
    if (Timer.TimerStopped != 1)
        TimerError(kDispWhileRunning);
    const ClockReading& start = Timer.StartTime;
    ClockReading& stop = Timer.StopTime;   // the borrows raise its fields
    ElapsedFields& elapsed = Timer.ElapsedTime;
    if (stop.hours < start.hours)
        TimerError(kChangeOfDay);
    elapsed.hours = static_cast<ElapsedField>(stop.hours - start.hours);
    // Each borrow takes one from the next larger field, already computed. From 1:59:59.90 to
    // 2:00:00.10 the hours go 1, then 0; the minutes 1, then 0; the seconds 1, then 0; the
    // hundredths are 110 - 90 = 20.
    if (stop.minutes < start.minutes) {
        --elapsed.hours;
        stop.minutes += 60;
    }
    elapsed.minutes = static_cast<ElapsedField>(stop.minutes - start.minutes);
    if (stop.seconds < start.seconds) {
        --elapsed.minutes;
        stop.seconds += 60;
    }
    elapsed.seconds = static_cast<ElapsedField>(stop.seconds - start.seconds);
    if (stop.hundredths < start.hundredths) {
        --elapsed.seconds;
        stop.hundredths += 100;
    }
    elapsed.hundredths = static_cast<ElapsedField>(stop.hundredths - start.hundredths);
}

Text ElapsedLine()
{
    const ElapsedFields& elapsed = Timer.ElapsedTime;
    // A field left at -1 evens out in the sum: 1:10:50 to 2:10:20 gives 1 hour, -1 minute and 30
    // seconds, so 3570.
    int32_t seconds = static_cast<int32_t>(elapsed.hours) * 3600 +
                      static_cast<int32_t>(elapsed.minutes) * 60 +
                      static_cast<int32_t>(elapsed.seconds);
    int hundredths = static_cast<int>(elapsed.hundredths);
    Text line = Join(Join(MakeText("Time elapsed: "), NumStr(seconds)), ".");
    // Two digits in any case, so 5 hundredths read ".05" and not ".5".
    line = AddChar(line, static_cast<unsigned char>('0' + hundredths / 10));
    line = AddChar(line, static_cast<unsigned char>('0' + hundredths % 10));
    return Join(line, " seconds");
}
