// Run timer. A clock of the time of day cannot tell a change of day, so it refuses a stop hour
// below the start hour.
#include "timer/timer.h"

#include "util/strings.h"

unsigned char TimerStopped;
ClockReading StartTime;
ClockReading StopTime;
ElapsedFields ElapsedTime;

[[noreturn]] static void TimerError(unsigned char code)
{
    static const char* const messages[] = {
        " Error: Must Use StartTimer before StopTimer",
        " Error: Timer can not handle change of day",
        " Error: Internal - Must StopTimer before DispTime",
    };
    StartWarning();
    WriteText(MakeText(messages[code - 1]));
    EndLine();
    Terminate(code);
}

void StartTimer()
{
    StartTime = ReadClock();
    TimerStopped = 0;
}

void StopTimer()
{
    if (TimerStopped != 0)
        TimerError(1);
    StopTime = ReadClock();
    TimerStopped = 1;
}

void DispTime()
{
    if (TimerStopped != 1)
        TimerError(3);
    if (StopTime.hours < StartTime.hours)
        TimerError(2);
    ElapsedTime.hours = static_cast<ElapsedField>(StopTime.hours - StartTime.hours);
    if (StopTime.minutes < StartTime.minutes) {
        --ElapsedTime.hours;
        StopTime.minutes += 60;
    }
    ElapsedTime.minutes = static_cast<ElapsedField>(StopTime.minutes - StartTime.minutes);
    if (StopTime.seconds < StartTime.seconds) {
        --ElapsedTime.minutes;
        StopTime.seconds += 60;
    }
    ElapsedTime.seconds = static_cast<ElapsedField>(StopTime.seconds - StartTime.seconds);
    if (StopTime.hundredths < StartTime.hundredths) {
        --ElapsedTime.seconds;
        StopTime.hundredths += 100;
    }
    ElapsedTime.hundredths = static_cast<ElapsedField>(StopTime.hundredths - StartTime.hundredths);
}

Text ElapsedLine()
{
    int32_t seconds = static_cast<int32_t>(ElapsedTime.hours) * 3600 +
                      static_cast<int32_t>(ElapsedTime.minutes) * 60 +
                      static_cast<int32_t>(ElapsedTime.seconds);
    int hundredths = static_cast<int>(ElapsedTime.hundredths);
    Text line = Join(Join(MakeText("Time elapsed: "), NumStr(seconds)), ".");
    line = AddChar(line, static_cast<unsigned char>('0' + hundredths / 10));
    line = AddChar(line, static_cast<unsigned char>('0' + hundredths % 10));
    return Join(line, " seconds");
}
