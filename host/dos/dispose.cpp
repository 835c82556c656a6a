// The DOS host's disposal: deletion through INT 21h.
#include "host/dos/bios.h"
#include "host/dos/files.h"
#include "host/host.h"

// Deletion on the one thread DOS runs: a disposal nobody waits for is done at once too. The
// attributes are judged first: DOSBox, for one, deletes a read-only file that DOS refuses. They
// are all a judgement reads; a deletion says no more than whether the file stayed. A disposal
// nobody waits for comes right after the search step, on a DOS that runs nothing else meanwhile,
// so the attributes the search read are still the file's.
Outcome DisposeFile(const DirEntry& entry, DisposalWay, DisposalWait wait)
{
    DosName dos = ToDos(entry.name);
    Registers r{};
    if (wait == kMayQueue) {
        r.cx = entry.attr;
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

// Every disposal is done at once: nothing is queued.
void FinishDisposing()
{
}

bool TakeUndisposed(Text*, Outcome*)
{
    return false;
}
