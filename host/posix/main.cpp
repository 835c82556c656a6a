// The Linux host's entry, parameters, clock and ending.
#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "host/host.h"
#include "host/posix/files.h"
#include "host/posix/screen.h"
#include "host/terminal/modes.h"
#include "host/terminal/output.h"
#include "sweep/driver.h"

const char* const kSelfNames[kSelfNameCount] = {"vorn.exe", "vorn"};

namespace {
int argCount;
char** argValues;
timespec runStart;

timespec Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

long long Hundredths(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 100 + t.tv_nsec / 10000000;
}
}  // namespace

unsigned int ArgCount()
{
    return static_cast<unsigned int>(argCount - 1);
}

Text ArgText(unsigned int i)
{
    return i >= 1 && i < static_cast<unsigned int>(argCount) ? MakeText(argValues[i]) : MakeText("");
}

unsigned int ArgLength(unsigned int i)
{
    return i >= 1 && i < static_cast<unsigned int>(argCount) ? static_cast<unsigned int>(strlen(argValues[i])) : 0;
}

// The time since the run started, from the monotonic clock: no change of day or of the system's
// clock moves it.
ClockReading ReadClock()
{
    long long hundredths = Hundredths(Now()) - Hundredths(runStart);
    return {static_cast<int>(hundredths / 360000), static_cast<int>(hundredths / 6000 % 60),
            static_cast<int>(hundredths / 100 % 60), static_cast<int>(hundredths % 100)};
}

// Output lost other than to a closed pipe is told once, and a run that did its work still ends
// with status 1: what the screen said is not all that happened.
void Terminate(unsigned char status)
{
    TerminalRestore();
    if (int lost = TerminalLostOutput()) {
        char line[128];
        snprintf(line, sizeof line, "vorn: output was lost: %s\n", strerror(lost));
        while (write(2, line, strlen(line)) < 0 && errno == EINTR) {
        }
        if (status == 0)
            status = 1;
    }
    _exit(status);
}

int main(int argc, char** argv)
{
    runStart = Now();
    // The shell's patterns match as the user's shell would: characters and ranges of the locale.
    setlocale(LC_CTYPE, "");
    setlocale(LC_COLLATE, "");
    argCount = argc;
    argValues = argv;
    HoldRunDirectory();
    ScreenStart();
    RunVorn();
}
