// The undo run: each file the newest run to the trash in this folder moved, brought back by the
// host, asked about and reported as the sweep does its files.
#include "sweep/undo.h"

#include "sweep/driver.h"
#include "util/screen.h"

// Builds without the undo compile what follows but call none of it: maybe unused.

// Why a file stays in the trash, by its outcome; a name that is taken is said with the name.
[[maybe_unused]] static const char* const kRestoreReasons[] = {
    "", "", "", ": no longer in " VORN_TRASH_NAME, ": permission denied", ": read-only file system",
    ": " VORN_TRASH_NAME " cannot be found", "",
};
static_assert(sizeof kRestoreReasons / sizeof kRestoreReasons[0] == kNotRestored + 1, "a reason for every outcome");

[[maybe_unused]] static void ReportRestoring(const Text& name, Restoring restoring)
{
    static const char* const kSaid[2][3] = {
        {" |07- restored.", " |07- already restored.", " |12- not restored"},
        {" |07- would be restored.", " |07- already restored.", " |07- would not be restored"},
    };
    unsigned int kind = restoring == kRestored ? 0 : restoring == kAlreadyRestored ? 1 : 2;
    PipeWrite("|07file: |15");
    WriteShown(name);
    PipeWrite(kSaid[Driver.ListMode][kind]);
    if (kind == 2) {
        if (restoring == kNameTaken) {
            PipeWrite(": ");
            WriteShown(name);
            PipeWrite(" exists");
        } else {
            PipeWrite(kRestoreReasons[restoring]);
        }
        PipeWrite(Driver.ListMode ? "." : ".|07");
    }
    EndLine();
}

// One file of the run: judged for a listing, asked about under /P when it would come back, else
// brought back, by the host as it likes where nothing is shown of each (wait); then counted. Every
// one is told under /V and /L; otherwise only one that did not come back, as a warning.
[[maybe_unused]] static void UndoFile(const Text& name, DisposalWait wait)
{
    Restoring restoring = kNotRestored;
    if (Driver.ListMode) {
        restoring = RestoreFile(kJudge);
    } else if (Driver.PromptMode && (restoring = RestoreFile(kJudge)) == kRestored) {
        ConfirmEntry();
        if (!Driver.Confirmed) {
            ++Driver.FilesKept;
            return;
        }
        restoring = RestoreFile(kAwait);
    } else {
        restoring = RestoreFile(wait);
    }
    bool back = restoring == kRestored || restoring == kAlreadyRestored;
    if (restoring == kRestored)
        ++Driver.FilesDisposed;
    if (!back)
        ++Driver.FilesStayed;
    if (Driver.ListMode || Driver.VerboseMode) {
        ReportRestoring(name, restoring);
    } else if (!back) {
        StartWarning();
        ReportRestoring(name, restoring);
    }
}

// A build without the option compiles none of it: its host has no undo to call.
void Undo()
{
    if constexpr (kHasUndo && sizeof kUndoRefusal > 1) {
        Refuse(kUndoRefusal);
    } else if constexpr (kHasUndo) {
        DisposalWait wait = Driver.ListMode                             ? kJudge
                            : Driver.PromptMode || Driver.VerboseMode ? kAwait
                                                                      : kMayQueue;
        if (StartUndo(wait) == kNothingToUndo)
            Refuse("nothing to undo in this folder!");
        while (NextUndoFile(&Driver.SearchEntry.name))
            UndoFile(Driver.SearchEntry.name, wait);
        FinishUndo();
    }
}
