// Test harness for the DOS build, run under DOS as HARNESS JOBFILE RESULTFILE. It prepares the
// screen and the keyboard, runs a program with a command tail, and writes what the program left
// behind: the 80x25 screen cells, the cursor, the exit status and the Ctrl-Break vector.
//
// The job file holds: the attribute to clear the screen with, the cursor's row and column to
// start from, flags (1: a Ctrl-Break during the program's first file deletion), the number of
// keys and the keys (a word each, the scan code in the high byte), then the program's path and
// its command tail, each as a length byte and its characters.
//
// While the program runs, a key read that finds the keyboard buffer empty gets a Ctrl-Break, as
// if the user had pressed it just then. So a run that waits for more keys than the job gave ends
// instead of hanging, and the break key can be driven without a keyboard.
#include <stdint.h>

#include "host/dos/bios.h"

extern "C" const unsigned char CommandTail[128];

extern "C" {
// Read by the hooks below through CS, since they run with the program's DS.
FarPointer OldKeyboard;
FarPointer OldDos;
unsigned char BreakAtDelete;
uint32_t SavedStack;

// What the BIOS does on Ctrl-Break: it calls INT 1Bh and leaves a key of 0 in the buffer.
__attribute__((naked)) void SimulateBreak()
{
    asm("int $0x1b\n\t"
        "pushw %ax\n\t"
        "pushw %cx\n\t"
        "movb $0x05, %ah\n\t"
        "xorw %cx, %cx\n\t"
        "pushfw\n\t"
        "lcallw *%cs:OldKeyboard\n\t"
        "popw %cx\n\t"
        "popw %ax\n\t"
        "retl");
}

// INT 16h: a read (function 00h) with nothing in the buffer gets a Ctrl-Break first.
__attribute__((naked)) void KeyboardHook()
{
    asm("cmpb $0x00, %ah\n\t"
        "jne 1f\n\t"
        "pushw %ax\n\t"
        "movb $0x01, %ah\n\t"   // is a key waiting? ZF clear if so
        "pushfw\n\t"
        "lcallw *%cs:OldKeyboard\n\t"
        "popw %ax\n\t"
        "jnz 1f\n\t"
        "calll SimulateBreak\n"
        "1:\n\t"
        "ljmpw *%cs:OldKeyboard");
}

// INT 21h: the first file deletion (function 41h) gets a Ctrl-Break first, when the job asks.
__attribute__((naked)) void DosHook()
{
    asm("cmpb $0x41, %ah\n\t"
        "jne 1f\n\t"
        "cmpb $0, %cs:BreakAtDelete\n\t"
        "je 1f\n\t"
        "movb $0, %cs:BreakAtDelete\n\t"
        "calll SimulateBreak\n"
        "1:\n\t"
        "ljmpw *%cs:OldDos");
}
}

namespace {
struct ExecBlock {
    uint16_t environment;   // 0: a copy of ours
    FarPointer tail, fcb1, fcb2;
};

struct Result {
    uint16_t cells[80 * 25];
    uint8_t cursorRow, cursorColumn;
    uint16_t execError;
    uint8_t exitCode, endType;
    FarPointer breakBefore, breakAfter;
};

unsigned char job[512];
unsigned char tail[128];
char path[128];
Result result;

[[noreturn]] void Exit(uint8_t status)
{
    Registers r{};
    r.ax = static_cast<uint16_t>(0x4C00 | status);
    Interrupt<0x21>(r);
    __builtin_unreachable();
}

uint16_t Call21(uint16_t ax, uint16_t bx, uint16_t cx, const void* dx)
{
    Registers r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = Offset(dx);
    if (Interrupt<0x21>(r))
        Exit(1);   // the test finds no result file
    return r.ax;
}

// Word number wanted (from 1) of our own command tail, NUL-terminated, into out.
void TailWord(unsigned int wanted, char* out)
{
    unsigned int count = 0, n = 0;
    for (unsigned int p = 1; p <= CommandTail[0]; ++p) {
        if (CommandTail[p] <= 0x20)
            continue;
        if (p == 1 || CommandTail[p - 1] <= 0x20)
            ++count;
        if (count == wanted)
            out[n++] = static_cast<char>(CommandTail[p]);
    }
    out[n] = 0;
}

void ReadJob(const char* name)
{
    uint16_t handle = Call21(0x3D00, 0, 0, name);
    Call21(0x3F00, handle, sizeof job, job);
    Call21(0x3E00, handle, 0, nullptr);
}

void WriteResult(const char* name)
{
    uint16_t handle = Call21(0x3C00, 0, 0, name);
    Call21(0x4000, handle, sizeof result, &result);
    Call21(0x3E00, handle, 0, nullptr);
}

void Video(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx)
{
    Registers r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    Interrupt<0x10>(r);
}

uint16_t Keyboard(uint16_t ax, uint16_t cx)
{
    Registers r{};
    r.ax = ax;
    r.cx = cx;
    Interrupt<0x16>(r);
    return r.ax;
}

// Text mode 3, the screen blank in the job's attribute, the cursor where the job says.
void PrepareScreen(uint8_t attribute, uint8_t row, uint8_t column)
{
    Video(0x0003, 0, 0, 0);
    Video(0x0600, static_cast<uint16_t>(attribute << 8), 0, 0x184F);
    Video(0x0200, 0, 0, static_cast<uint16_t>(row << 8 | column));
}

// Empties the keyboard buffer, then fills it with the job's keys.
void PrepareKeys(const unsigned char* keys, unsigned int count)
{
    while (Peek<uint16_t>(0x40, 0x1A) != Peek<uint16_t>(0x40, 0x1C))   // the buffer's head and tail
        Keyboard(0x0000, 0);
    for (unsigned int i = 0; i < count; ++i)
        Keyboard(0x0500, static_cast<uint16_t>(keys[2 * i] | keys[2 * i + 1] << 8));
}

// Runs the program; gives 0, or DOS's error code when it could not be started.
uint16_t Execute(const char* program, const ExecBlock* block)
{
    uint16_t ax = 0x4B00, bx = Offset(block), dx = Offset(program);
    bool failed;
    // DOS before version 3 keeps no register but CS:IP across EXEC, so the stack and the data
    // segment come back from CS, which equals them in this program.
    asm volatile("pushl %%ebp\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "movl %%esp, SavedStack\n\t"
                 "int $0x21\n\t"
                 "movw %%cs, %%bp\n\t"
                 "movw %%bp, %%ds\n\t"
                 "movw %%bp, %%ss\n\t"
                 "movl SavedStack, %%esp\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "popl %%ebp"
                 : "+a"(ax), "+b"(bx), "+d"(dx), "=@ccc"(failed)
                 :
                 : "ecx", "esi", "edi", "memory");
    return failed ? ax : 0;
}

void RunJob()
{
    const unsigned char* p = job;
    uint8_t attribute = *p++, row = *p++, column = *p++;
    BreakAtDelete = *p++ & 1;
    unsigned int keyCount = *p++;
    const unsigned char* keys = p;
    p += 2 * keyCount;
    unsigned int pathLength = *p++;
    for (unsigned int i = 0; i < pathLength; ++i)
        path[i] = static_cast<char>(*p++);
    path[pathLength] = 0;
    tail[0] = *p++;
    for (unsigned int i = 1; i <= tail[0]; ++i)
        tail[i] = *p++;
    tail[tail[0] + 1] = '\r';

    PrepareScreen(attribute, row, column);
    PrepareKeys(keys, keyCount);

    uint16_t segment = CodeSegment();
    ExecBlock block{0, {Offset(tail), segment}, {0x5C, segment}, {0x6C, segment}};
    result.breakBefore = GetVector(0x1B);
    OldKeyboard = GetVector(0x16);
    OldDos = GetVector(0x21);
    SetVector(0x16, {Offset(reinterpret_cast<const void*>(KeyboardHook)), segment});
    SetVector(0x21, {Offset(reinterpret_cast<const void*>(DosHook)), segment});
    result.execError = Execute(path, &block);
    SetVector(0x21, OldDos);
    SetVector(0x16, OldKeyboard);
    result.breakAfter = GetVector(0x1B);
    if (result.execError == 0) {
        uint16_t status = Call21(0x4D00, 0, 0, nullptr);
        result.exitCode = static_cast<uint8_t>(status);
        result.endType = static_cast<uint8_t>(status >> 8);
    }

    Registers r{};
    r.ax = 0x0300;   // the cursor, page 0
    Interrupt<0x10>(r);
    result.cursorRow = static_cast<uint8_t>(r.dx >> 8);
    result.cursorColumn = static_cast<uint8_t>(r.dx);
    for (unsigned int i = 0; i < 80 * 25; ++i)
        result.cells[i] = Peek<uint16_t>(0xB800, static_cast<uint16_t>(2 * i));
}
}  // namespace

extern "C" [[noreturn]] void ProgramMain()
{
    char jobName[128], resultName[128];
    TailWord(1, jobName);
    TailWord(2, resultName);
    ReadJob(jobName);
    RunJob();
    WriteResult(resultName);
    Exit(0);
}
