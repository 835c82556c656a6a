// The Linux host's undo: each file the newest run to the trash in the run's directory noted, brought
// back from the trash by a rename that never replaces, when the trash still holds that very file;
// then its record is removed. At every moment a file is in the folder or in the trash with its
// record (between the rename and the record's removal, both).
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "host/posix/files.h"
#include "host/posix/journal.h"

namespace {

constexpr char kInfoSuffix[] = ".trashinfo";

struct Undoing {
    NotedRun run;
    NotedFile file;
    int filesDir = -1, infoDir = -1;   // the run's trash; -1 when it is gone
    bool judge = false;
    unsigned long unhandled = 0;   // files that could come back but did not
};
Undoing undoing;

// Removes the file's record, once its file is no longer in the trash under its name.
void RemoveRecord()
{
    char record[NAME_MAX + sizeof kInfoSuffix];
    snprintf(record, sizeof record, "%s%s", undoing.file.trashName, kInfoSuffix);
    unlinkat(undoing.infoDir, record, 0);
}

// Renames the file back, never over an entry there; 0 or the error.
int MoveBack()
{
    const char* from = undoing.file.trashName;
    const char* to = undoing.file.name;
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
Restoring NotInTrash(bool act)
{
    struct stat st;
    if (fstatat(RunDir, undoing.file.name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsNotedFile(st, undoing.file))
        return kNoLongerInTrash;
    if (act && undoing.infoDir >= 0 && fstatat(undoing.filesDir, undoing.file.trashName, &st, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT)
        RemoveRecord();
    return kAlreadyRestored;
}

// What a move back would meet: a name taken in the folder, then what the folder lets the user do.
Restoring JudgeMoveBack()
{
    struct stat st;
    if (fstatat(RunDir, undoing.file.name, &st, AT_SYMLINK_NOFOLLOW) == 0)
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

Restoring Restore(bool act)
{
    struct stat st;
    if (undoing.filesDir < 0 || fstatat(undoing.filesDir, undoing.file.trashName, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IsNotedFile(st, undoing.file))
        return NotInTrash(act);
    if (!act)
        return JudgeMoveBack();
    int error = MoveBack();
    if (error == 0) {
        RemoveRecord();
        return kRestored;
    }
    // Gone from the trash in the meantime.
    if (error == ENOENT)
        return NotInTrash(act);
    return Refusal(error);
}

int OpenPart(int trash, const char* name)
{
    return trash >= 0 ? openat(trash, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
}

}  // namespace

UndoStart StartUndo(bool judge)
{
    undoing.judge = judge;
    struct stat run;
    if (RunDir < 0 || fstat(RunDir, &run) != 0 ||
        !FindNotedRun(static_cast<unsigned long long>(run.st_dev), static_cast<unsigned long long>(run.st_ino),
                      &undoing.run)) {
        WarnUnreadable(undoing.run.unreadable);
        return kNothingToUndo;
    }
    int trash = open(undoing.run.trashPath, O_PATH | O_DIRECTORY | O_CLOEXEC);
    undoing.filesDir = OpenPart(trash, "files");
    undoing.infoDir = OpenPart(trash, "info");
    if (trash >= 0)
        close(trash);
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
    bool act = wait != kJudge;
    Restoring restoring = Restore(act);
    if (act && restoring != kRestored && restoring != kAlreadyRestored && restoring != kNoLongerInTrash)
        ++undoing.unhandled;
    return restoring;
}

void FinishUndo()
{
    WarnUnreadable(undoing.run.unreadable);
    if (undoing.judge || undoing.unhandled > 0)
        return;
    if (int error = DropNotedRun(undoing.run)) {
        StartWarning();
        WriteText(MakeText("vorn: this undo cannot be marked done, and the next /U takes it up again: "));
        WriteText(MakeText(strerror(error)));
        EndLine();
    }
}
