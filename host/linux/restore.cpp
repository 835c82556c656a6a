// The Linux host's undo: each file the newest run to the trash in the run's directory noted, brought
// back from the trash by a rename that never replaces, when the trash still holds that very file;
// then its record is removed. At every moment a file is in the folder or in the trash with its
// record (between the rename and the record's removal, both). A quiet undo brings them back side by
// side, as a quiet run to the trash moves them.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "host/host.h"
#include "host/linux/files.h"
#include "host/linux/journal.h"

namespace {

constexpr char kInfoSuffix[] = ".trashinfo";

// A quiet undo brings its files back side by side, up to this many at a time, before the core asks
// for the first outcome.
constexpr unsigned int kMostWorkers = 4;
constexpr size_t kLinesAtOnce = 64;

struct Undoing {
    NotedRun run;
    NotedFile file;
    int filesDir = -1, infoDir = -1;   // the run's trash; -1 when it is gone
    DisposalWait wait = kAwait;
    std::atomic<unsigned long> unhandled{0};   // files that could come back but did not
    // A quiet undo's lines, where each starts, what became of each file, and the next to take.
    size_t* starts = nullptr;
    unsigned char* outcomes = nullptr;
    size_t lines = 0;
    std::atomic<size_t> taken{0};
};
Undoing undoing;

// Removes the file's record, once its file is no longer in the trash under its name.
void RemoveRecord(const NotedFile& file)
{
    char record[NAME_MAX + sizeof kInfoSuffix];
    snprintf(record, sizeof record, "%s%s", file.trashName, kInfoSuffix);
    unlinkat(undoing.infoDir, record, 0);
}

// Renames the file back, never over an entry there; 0 or the error.
int MoveBack(const NotedFile& file)
{
    const char* from = file.trashName;
    const char* to = file.name;
    if (renameat2(undoing.filesDir, from, RunDir, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // A file system that cannot promise not to replace: a look first must do.
    struct stat st;
    if (fstatat(RunDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return renameat(undoing.filesDir, from, RunDir, to) == 0 ? 0 : errno;
}

Restoring Refusal(int error)
{
    switch (error) {
    case EEXIST:
        return kNameTaken;
    case EACCES:
    case EPERM:
        return kRestoreDenied;
    case EROFS:
        return kRestoreReadOnlyFs;
    default:
        return kNotRestored;
    }
}

// Where the file is not in the trash as noted: back in the folder (its record, left by a move back
// that stopped before removing it, goes), or gone.
Restoring NotInTrash(const NotedFile& file, bool act)
{
    struct stat st;
    if (fstatat(RunDir, file.name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsNotedFile(st, file))
        return kNoLongerInTrash;
    if (act && undoing.infoDir >= 0 && fstatat(undoing.filesDir, file.trashName, &st, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT)
        RemoveRecord(file);
    return kAlreadyRestored;
}

// What a move back would meet: a name taken in the folder, then what the folder lets the user do.
Restoring JudgeMoveBack(const NotedFile& file)
{
    struct stat st;
    if (fstatat(RunDir, file.name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return kNameTaken;
    switch (RunDirVerdict()) {
    case kDisposed:
        return kRestored;
    case kStayedReadOnlyFs:
        return kRestoreReadOnlyFs;
    case kStayedDenied:
        return kRestoreDenied;
    default:
        return kNotRestored;
    }
}

Restoring Restore(const NotedFile& file, bool act)
{
    struct stat st;
    if (undoing.filesDir < 0) {
        Restoring restoring = NotInTrash(file, false);
        return restoring == kAlreadyRestored ? restoring : kTrashNotFound;
    }
    if (fstatat(undoing.filesDir, file.trashName, &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsNotedFile(st, file))
        return NotInTrash(file, act);
    if (!act)
        return JudgeMoveBack(file);
    int error = MoveBack(file);
    if (error == 0) {
        RemoveRecord(file);
        return kRestored;
    }
    // Gone from the trash in the meantime.
    if (error == ENOENT)
        return NotInTrash(file, act);
    return Refusal(error);
}

// Brings a file back, counting one that could come back but did not.
Restoring RestoreCounted(const NotedFile& file)
{
    Restoring restoring = Restore(file, true);
    if (restoring != kRestored && restoring != kAlreadyRestored && restoring != kNoLongerInTrash)
        ++undoing.unhandled;
    return restoring;
}

// A worker of a quiet undo: lines taken a few at a time, each file brought back and its outcome kept.
void* RestoreWhatComes(void*)
{
    for (;;) {
        size_t first = undoing.taken.fetch_add(kLinesAtOnce);
        if (first >= undoing.lines)
            return nullptr;
        size_t end = first + kLinesAtOnce < undoing.lines ? first + kLinesAtOnce : undoing.lines;
        for (size_t i = first; i < end; ++i) {
            NotedFile file;
            if (ReadNotedLine(undoing.run, undoing.starts[i], &file))
                undoing.outcomes[i] = RestoreCounted(file);
        }
    }
}

// Brings every file of a quiet undo back at once, on workers where there are processors for them;
// false when there is no storage for the outcomes, and each file is then brought back when asked.
bool RestoreAhead()
{
    undoing.starts = NotedLineStarts(undoing.run, &undoing.lines);
    undoing.outcomes = static_cast<unsigned char*>(malloc(undoing.lines + 1));
    if (undoing.starts == nullptr || undoing.outcomes == nullptr)
        return false;
    cpu_set_t cpus;
    unsigned int wanted = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? static_cast<unsigned int>(CPU_COUNT(&cpus)) : 1;
    if (wanted > kMostWorkers)
        wanted = kMostWorkers;
    pthread_t workers[kMostWorkers];
    unsigned int started = 0;
    while (started + 1 < wanted && pthread_create(&workers[started], nullptr, RestoreWhatComes, nullptr) == 0)
        ++started;
    RestoreWhatComes(nullptr);
    for (unsigned int i = 0; i < started; ++i)
        pthread_join(workers[i], nullptr);
    return true;
}

int OpenPart(int trash, const char* name)
{
    return trash >= 0 ? openat(trash, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
}

}  // namespace

UndoStart StartUndo(DisposalWait wait)
{
    undoing.wait = wait;
    struct stat run;
    if (RunDir < 0 || fstat(RunDir, &run) != 0 ||
        !FindNotedRun(static_cast<unsigned long long>(run.st_dev), static_cast<unsigned long long>(run.st_ino),
                      &undoing.run)) {
        WarnUnreadable(undoing.run.unreadable);
        if (undoing.run.error != 0) {
            StartWarning();
            WriteText(MakeText("vorn: the journal cannot be read: "));
            WriteText(MakeText(strerror(undoing.run.error)));
            EndLine();
        }
        return kNothingToUndo;
    }
    int trash = open(undoing.run.trashPath, O_PATH | O_DIRECTORY | O_CLOEXEC);
    undoing.filesDir = OpenPart(trash, "files");
    undoing.infoDir = OpenPart(trash, "info");
    if (trash >= 0)
        close(trash);
    if (wait == kMayQueue && !RestoreAhead())
        undoing.wait = kAwait;
    return kUndoReady;
}

bool NextUndoFile(Text* name)
{
    if (!NextNotedFile(&undoing.run, &undoing.file))
        return false;
    *name = MakeText(undoing.file.name);
    return true;
}

Restoring RestoreFile(DisposalWait wait)
{
    if (wait == kJudge)
        return Restore(undoing.file, false);
    if (undoing.wait == kMayQueue)
        return static_cast<Restoring>(undoing.outcomes[undoing.run.line - 1]);
    return RestoreCounted(undoing.file);
}

void FinishUndo()
{
    WarnUnreadable(undoing.run.unreadable);
    if (undoing.wait == kJudge || undoing.unhandled > 0)
        return;
    if (int error = DropNotedRun(undoing.run)) {
        StartWarning();
        WriteText(MakeText("vorn: this undo cannot be marked done, and the next /U takes it up again: "));
        WriteText(MakeText(strerror(error)));
        EndLine();
    }
}
