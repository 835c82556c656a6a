// The fake host's undo, for the variants with kHasUndo.
#include "fake/fake_undo.h"

#include "fake/fake_host.h"

namespace fake {
// Plays back an undo scripted in U: NextUndoFile steps through the files, RestoreFile answers for
// the one last stepped to, and U.calls logs the other steps.
Undo U;
}

using fake::U;

// Leaves U.next where it is, so a second run needs a fresh U.
UndoStart StartUndo(DisposalWait wait)
{
    U.calls.push_back(wait == kJudge ? "StartUndo judging" : wait == kMayQueue ? "StartUndo quiet" : "StartUndo");
    return U.noted ? kUndoReady : kNothingToUndo;
}

bool NextUndoFile(Text* name)
{
    if (U.next == U.files.size())
        return false;
    *name = fake::ToText(U.files[U.next++].name);
    return true;
}

Restoring RestoreFile(DisposalWait wait)
{
    // NextUndoFile has already moved next past this file; it must have returned true first, or
    // next - 1 wraps at 0.
    const fake::NotedFile& file = U.files[U.next - 1];
    U.calls.push_back((wait == kJudge ? "Judge " : wait == kMayQueue ? "Restored " : "Restore ") + file.name);
    return file.outcome;
}

void FinishUndo()
{
    U.calls.push_back("FinishUndo");
}

unsigned long NotedMoves()
{
    return U.notedMoves;
}
