// The OS/2 host's entry, parameters, clock and end.
#include "host/host.h"
#include "host/os2/cmdline.h"
#include "host/os2/console.h"
#include "host/os2/os2calls.h"
#include "sweep/driver.h"

const char* const kSelfNames[kSelfNameCount] = {"vorn.exe"};

// The arguments: the command line after the program's name and its NUL.
static const char* ArgsLine()
{
    TIB* tib;
    PIB* pib;
    DosGetInfoBlocks(&tib, &pib);
    const char* p = pib->pib_pchcmd;
    while (*p != 0)
        ++p;
    return p + 1;
}

ClockReading ReadClock()
{
    DATETIME now;
    DosGetDateTime(&now);
    return {now.hours, now.minutes, now.seconds, now.hundredths};
}

void Terminate(unsigned char status)
{
    DosExit(EXIT_PROCESS, status);
}

// Freestanding code gives main no special meaning: C linkage lets the start-up code find it
// whatever the compiler.
extern "C" int main()
{
    ScreenStart();
    ReadArgs(ArgsLine());
    RunVorn();
}
