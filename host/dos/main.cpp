// The DOS host's entry, clock and its one way out.
#include "host/dos/bios.h"
#include "host/dos/console.h"
#include "host/dos/vectors.h"
#include "host/host.h"
#include "sweep/driver.h"

const char* const kSelfNames[kSelfNameCount] = {"vorn.exe"};

ClockReading ReadClock()
{
    Registers r{};
    r.ax = 0x2C00;
    Interrupt<0x21>(r);
    // CX and DX each pack two fields, high byte first: 14:05 arrives as CX 0x0E05.
    return {static_cast<ClockField>(r.cx >> 8), static_cast<ClockField>(r.cx & 0xFF),
            static_cast<ClockField>(r.dx >> 8), static_cast<ClockField>(r.dx & 0xFF)};
}

void Terminate(unsigned char status)
{
    // DOS leaves INT 1Bh as it is, so a later Ctrl-Break would jump into memory the ended program
    // has given up.
    RestoreBreakVector();
    Registers r{};
    r.ax = static_cast<uint16_t>(0x4C00 | status);
    Interrupt<0x21>(r);
    __builtin_unreachable();
}

extern "C" [[noreturn]] void ProgramMain()
{
    // Comes first because Terminate puts back the vector saved here.
    InstallHandlers();
    ConsoleStart();
    RunVorn();
}
