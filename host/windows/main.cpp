// The Windows host's entry, clock and ending.
#include <windows.h>

#include "host/host.h"
#include "host/windows/cmdline.h"
#include "host/windows/console.h"
#include "host/windows/files.h"
#include "sweep/driver.h"

namespace {
LARGE_INTEGER started;
LARGE_INTEGER ticksPerSecond;
}  // namespace

// The time since the program started, from the performance counter, which no change of the
// system's clock moves.
ClockReading ReadClock()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    long long hundredths = (now.QuadPart - started.QuadPart) * 100 / ticksPerSecond.QuadPart;
    long long seconds = hundredths / 100;
    return {static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
            static_cast<int>(hundredths % 100)};
}

void Terminate(unsigned char status)
{
    ScreenRestore();
    ExitProcess(status);
}

int main()
{
    QueryPerformanceFrequency(&ticksPerSecond);
    QueryPerformanceCounter(&started);
    ReadArgs(reinterpret_cast<const char16_t*>(GetCommandLineW()));
    HoldRunDirectory();
    ScreenStart();
    RunVorn();
}
