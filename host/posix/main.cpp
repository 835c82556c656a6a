// The Linux host's entry, parameters, clock and ending.
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "host/host.h"
#include "host/posix/files.h"
#include "host/posix/screen.h"
#include "host/terminal/modes.h"
#include "sweep/driver.h"

const char* const kSelfNames[kSelfNameCount] = {"vorn.exe", "vorn"};

namespace {
int argCount;
char** argValues;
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

ClockReading ReadClock()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
}

void Terminate(unsigned char status)
{
    TerminalRestore();
    _exit(status);
}

int main(int argc, char** argv)
{
    argCount = argc;
    argValues = argv;
    HoldRunDirectory();
    ScreenStart();
    RunVorn();
}
