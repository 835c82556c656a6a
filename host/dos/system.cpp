// The DOS host: parameters from the command tail; directory search, deletion, current directory
// and clock through INT 21h; the program's start and its one way out.
#include "host/dos/bios.h"
#include "host/dos/console.h"
#include "host/dos/vectors.h"
#include "host/host.h"
#include "sweep/driver.h"
#include "sweep/keepindex.h"

const char* const kSelfNames[kSelfNameCount] = {"vorn.exe"};

// The command tail in the program segment prefix, which lies at the start of the program's
// segment (dos.ld puts this symbol at PSP:80h): a length byte, then the text.
extern "C" const unsigned char CommandTail[128];

namespace {
// DOS's error codes that the host gives meaning to.
constexpr unsigned int kFileNotFound = 2;
constexpr unsigned int kPathNotFound = 3;

// The keep index of the longest command tail: 127 characters hold at most 64 words.
alignas(4) unsigned char keepStorage[KeepIndexBytes(64)];

// Word number wanted (from 1) of the command tail, and in count the number of words. The
// characters 0x00 to 0x20 separate words; quotes are characters like any other.
Text TailWord(unsigned int wanted, unsigned int& count)
{
    Text word;
    word.len = 0;
    count = 0;
    unsigned int length = CommandTail[0] < 127 ? CommandTail[0] : 127;
    for (unsigned int p = 1; p <= length; ++p) {
        if (CommandTail[p] <= 0x20)
            continue;
        if (p == 1 || CommandTail[p - 1] <= 0x20)
            ++count;
        if (count == wanted)
            word.ch[word.len++] = CommandTail[p];   // at most 127: no bound to check
    }
    return word;
}

// A name as DOS takes it: NUL-terminated, and no more than its first 79 characters.
struct DosName {
    char text[80];
};

DosName ToDos(const Text& name)
{
    DosName dos;
    unsigned int length = name.len < 79 ? name.len : 79;
    for (unsigned int i = 0; i < length; ++i)
        dos.text[i] = static_cast<char>(name.ch[i]);
    dos.text[length] = 0;
    return dos;
}

// The entry the last search step found, while its search is open. A disposal nobody waits for
// comes right after it, on a DOS that runs nothing else meanwhile, so the attributes the search
// read are still the file's.
const DirEntry* lastFound;

// DOS writes each found entry into the search record that INT 21h 1Ah named last, so a search
// names its own record before each step: another search may have run in between.
unsigned int SearchStep(Registers& r, DirEntry* entry)
{
    Registers dta{};
    dta.ax = 0x1A00;
    dta.dx = Offset(&entry->search);
    Interrupt<0x21>(dta);
    // A path that leads nowhere, or a name DOS cannot hold (which it answers alike), has nothing
    // to find; any other failure is one.
    if (Interrupt<0x21>(r))
        return r.ax == kFileNotFound || r.ax == kPathNotFound ? kNoMoreFiles : r.ax;
    Text& name = entry->name;
    name = MakeText(entry->search.name);
    // DOSBox's FAT-image driver gives a name without an extension a trailing '.', which real
    // DOS does not; "." and ".." are the only names that begin with one.
    if (name.len > 1 && name.ch[0] != '.' && name.ch[name.len - 1] == '.')
        --name.len;
    entry->attr = entry->search.attr;
    lastFound = entry;
    return 0;
}
}  // namespace

unsigned int ArgCount()
{
    unsigned int count;
    TailWord(0, count);
    return count;
}

void* KeepIndexStorage(unsigned long bytes)
{
    return bytes <= sizeof keepStorage ? keepStorage : nullptr;
}

Text ArgText(unsigned int i)
{
    unsigned int count;
    return TailWord(i, count);
}

unsigned int ArgLength(unsigned int i)
{
    return ArgText(i).len;   // the command tail holds no more than 127 characters
}

unsigned int FindFirst(const Text& pattern, unsigned char mask, DirEntry* entry)
{
    DosName name = ToDos(pattern);
    Registers r{};
    r.ax = 0x4E00;
    r.cx = mask;
    r.dx = Offset(name.text);
    return SearchStep(r, entry);
}

unsigned int FindNext(DirEntry* entry)
{
    Registers r{};
    r.ax = 0x4F00;
    return SearchStep(r, entry);
}

// DOS holds nothing open for a search.
void FindClose(DirEntry* entry)
{
    if (entry == lastFound)
        lastFound = nullptr;
}

// A search delivers each entry under the name DOS holds it by, which the keep test compares
// as DOS does: no entry needs keeping by anything else.
void KeepEntry(const DirEntry&) {}
bool IsKeptEntry(const DirEntry&)
{
    return false;
}

// Deletion on the one thread DOS runs: a disposal nobody waits for is done at once too. The
// attributes are judged first: DOSBox, for one, deletes a read-only file that DOS refuses. They
// are all a judgement reads; a deletion says no more than whether the file stayed.
Outcome DisposeFile(const Text& name, DisposalWay, DisposalWait wait)
{
    DosName dos = ToDos(name);
    Registers r{};
    if (wait == kMayQueue && lastFound != nullptr && SameText(lastFound->name, name)) {
        r.cx = lastFound->attr;
    } else {
        r.ax = 0x4300;
        r.dx = Offset(dos.text);
        if (Interrupt<0x21>(r))
            return kStayed;
    }
    if (r.cx & kDirectory)
        return kStayed;
    if (r.cx & kReadOnly)
        return wait == kJudge ? kStayedReadOnly : kStayed;
    if (wait == kJudge)
        return kDisposed;
    r.ax = 0x4100;
    r.dx = Offset(dos.text);
    return Interrupt<0x21>(r) ? kStayed : kDisposed;
}

unsigned int FinishDisposing()
{
    return 0;   // nothing was queued
}

Text GetCurDir(unsigned char drive)
{
    Registers r{};
    if (drive == 0) {
        r.ax = 0x1900;   // the current drive, 0 for A
        Interrupt<0x21>(r);
        drive = static_cast<unsigned char>((r.ax & 0xFF) + 1);
    }
    // DOS puts the path, without drive and leading backslash and at most 63 characters with its
    // NUL, after the three characters of the drive.
    Text dir;
    dir.ch[0] = static_cast<unsigned char>('A' + drive - 1);
    dir.ch[1] = ':';
    dir.ch[2] = '\\';
    r.ax = 0x4700;
    r.dx = drive;
    r.si = Offset(dir.ch + 3);
    if (Interrupt<0x21>(r))
        dir.ch[3] = 0;
    dir.len = 3;
    while (dir.ch[dir.len] != 0)
        ++dir.len;
    return dir;
}

ClockReading ReadClock()
{
    Registers r{};
    r.ax = 0x2C00;
    Interrupt<0x21>(r);
    return {static_cast<ClockField>(r.cx >> 8), static_cast<ClockField>(r.cx & 0xFF),
            static_cast<ClockField>(r.dx >> 8), static_cast<ClockField>(r.dx & 0xFF)};
}

void Terminate(unsigned char status)
{
    RestoreBreakVector();
    Registers r{};
    r.ax = static_cast<uint16_t>(0x4C00 | status);
    Interrupt<0x21>(r);
    __builtin_unreachable();
}

extern "C" [[noreturn]] void ProgramMain()
{
    InstallHandlers();
    ConsoleStart();
    RunVorn();
}
