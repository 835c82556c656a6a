// The Linux host's disposal of a file of the run's directory: deletion or the move to the trash,
// awaited or handed to the erasers, and the judgement of a listing, which tells what either would
// do.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/linux/erasers.h"
#include "host/linux/files.h"
#include "host/linux/journal.h"
#include "host/linux/trash.h"
#include "host/terminal/signals.h"

namespace {

// The entry as it is now, in st: kDisposed when nothing of its own keeps it.
Outcome Examine(const char* name, struct statx* st)
{
    if (statx(RunDir, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_UID, st) < 0)
        return OutcomeOf(errno);
    if (S_ISDIR(st->stx_mode))
        return kStayed;
    if ((st->stx_mode & S_IWUSR) == 0)
        return kStayedReadOnly;
    return kDisposed;
}

// What a deletion would do, in the order it would find out: the entry itself, then what the
// kernel asks of an unlink: a writable file system, write and search permission on the
// directory, the sticky bit's ownership, a file neither immutable nor append-only, and no mount
// on the name.
Outcome JudgeInRunDir(const char* name)
{
    struct statx st;
    Outcome outcome = Examine(name, &st);
    if (outcome == kDisposed)
        outcome = RunDirVerdict();
    if (outcome != kDisposed)
        return outcome;
    unsigned long long attributes = st.stx_attributes & st.stx_attributes_mask;
    if (StickyKeeps(st.stx_uid) || (attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0)
        return kStayedDenied;
    return (attributes & STATX_ATTR_MOUNT_ROOT) != 0 ? kStayedInUse : kDisposed;
}

// The trash, found at the first disposal to it, from the main thread before any is handed on:
// chosen, and made where it is missing, for moves; only judged for a listing, which makes nothing.
bool trashFound;
Outcome trashVerdict;

Outcome FindTheTrash(bool make)
{
    if (!trashFound) {
        trashFound = true;
        char runPath[PATH_MAX];
        if (getcwd(runPath, sizeof runPath) == nullptr)
            runPath[0] = 0;   // no trash is found for it, and every move says so
        trashVerdict = FindTrash(RunDir, runPath, make);
    }
    return trashVerdict;
}

// The erasers end first: the moves that wait in their batches are then the main thread's to do.
void FinishQueued()
{
    FinishErasers();
    FinishTrashing();
}

// A signal that ends the run once files are disposed of: the erasers finish the names in hand,
// the files whose records are written move under them, and the journal has every move. Arranged
// at the first file acted on.
bool endingArranged;

void EndDisposing()
{
    StopErasers();   // for a signal held since before they were arranged
    FinishQueued();
    WriteNotes();
}

}  // namespace

Outcome EraseInRunDir(const char* name)
{
    struct statx st;
    Outcome outcome = Examine(name, &st);
    if (outcome == kDisposed && unlinkat(RunDir, name, 0) < 0)
        return OutcomeOf(errno);
    return outcome;
}

Outcome DisposeInRunDir(const char* name, DisposalWay way)
{
    return way == kTrash ? TrashFile(name, true) : EraseInRunDir(name);
}

Outcome DisposeFile(const DirEntry& entry, DisposalWay way, DisposalWait wait)
{
    // Only a bare name of the run's directory is taken.
    const Text& name = entry.name;
    char path[256];
    if (name.len == 0 || !ToPath(name, path) || strchr(path, '/') != nullptr)
        return kStayed;
    if (way == kTrash && FindTheTrash(wait != kJudge) == kInTrashFolder)
        return kInTrashFolder;
    if (wait == kJudge) {
        // A rename from the directory meets what an unlink meets there, and then the trash.
        Outcome outcome = JudgeInRunDir(path);
        return way == kTrash && outcome == kDisposed ? trashVerdict : outcome;
    }
    if (!endingArranged) {
        endingArranged = true;
        TerminalFinishFirst(StopErasers, EndDisposing);
    }
    if (wait == kAwait)
        return way == kTrash ? TrashFile(path, false) : EraseInRunDir(path);
    if (HandToErasers(path, way, entry.search.inode))
        return kQueued;
    // A move whose rename waits for its batch is told by TakeUndisposed if it fails.
    Outcome outcome = DisposeInRunDir(path, way);
    return way == kTrash && outcome == kDisposed ? kQueued : outcome;
}

// A signal that came while the last were done ends the run here: the erasers it stopped left names
// that the counts would take as gone.
void FinishDisposing()
{
    FinishQueued();
    TerminalLetSignals();
}

bool TakeUndisposed(Text* name, Outcome* outcome)
{
    char path[256];
    if (!TakeFromErasers(path, outcome) && !TakeUntrashed(path, outcome))
        return false;
    *name = MakeText(path);
    return true;
}

namespace {

// A path as a text: where it is too long for one, its end, which names the file, from the start
// of a character.
Text PathText(const char* path)
{
    size_t length = strlen(path);
    if (length <= 255)
        return MakeText(path);
    const char* end = path + length - 252;
    while ((static_cast<unsigned char>(*end) & 0xC0) == 0x80)
        ++end;
    return Join(MakeText("..."), end);
}

}  // namespace

Text TrashPlace()
{
    return PathText(TrashPath());
}

Text StrayRecord()
{
    return PathText(StrayRecordPath());
}
