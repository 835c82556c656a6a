// The Linux host's entry, clock and ending.
#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "host/host.h"
#include "host/linux/cmdline.h"
#include "host/linux/console.h"
#include "host/linux/files.h"
#include "host/terminal/modes.h"
#include "host/terminal/output.h"
#include "sweep/driver.h"

const char* const kSelfNames[kSelfNameCount] = {"vorn.exe", "vorn"};

namespace {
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
    if (SearchLackedDescriptors()) {
        StartWarning();
        WriteText(MakeText("vorn: too many open files"));
        EndLine();
    }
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
    ReadArgs(argc, argv);
    HoldRunDirectory();
    ScreenStart();
    RunVorn();
}
