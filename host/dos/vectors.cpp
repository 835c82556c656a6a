// The break and disk-error vectors of the DOS build.
#include "host/dos/vectors.h"

#include "host/dos/bios.h"

extern "C" {
volatile unsigned char BreakPressed;

// INT 1Bh (the BIOS, on Ctrl-Break) and INT 23h (DOS, on a Ctrl-C it finds while BREAK is on):
// only note the break, for the next console output or key read. Coming back from INT 23h with
// IRET lets DOS go on with the interrupted call.
__attribute__((naked)) void BreakHandler()
{
    asm("movb $1, %cs:BreakPressed\n\t"
        "iretw");
}

// INT 24h: DOS asks what to do about a disk error. Failing the call turns it into an error
// status, which every caller takes as "not found" or "not deleted"; the default handler would
// ask the user instead, and its Abort would end the program with INT 1Bh still ours.
__attribute__((naked)) void FailHandler()
{
    asm("movb $3, %al\n\t"
        "iretw");
}
}

namespace {
FarPointer oldBreak;

FarPointer Here(void (*handler)())
{
    return {Offset(reinterpret_cast<const void*>(handler)), CodeSegment()};
}
}  // namespace

void InstallHandlers()
{
    oldBreak = GetVector(0x1B);
    SetVector(0x1B, Here(BreakHandler));
    SetVector(0x23, Here(BreakHandler));
    SetVector(0x24, Here(FailHandler));
}

void RestoreBreakVector()
{
    SetVector(0x1B, oldBreak);
}
