// What the Linux host's trash offers the rest of the host: files of the run's directory moved into
// the user's trash, each with the record of where it came from that lets other programs list and
// restore it.
#pragma once
#include "host/host.h"

// Chooses the trash for the files of the run's directory, open as runDir (which stays open) with
// runPath the absolute path getcwd gives for it: the home trash when the run's directory is on its
// file system, else the trash at the top of the mount the run's directory is on. With make, it is
// made where it is missing and held open for TrashFile; without, it is only judged, making
// nothing, for a listing. Called once, before any TrashFile. kDisposed when the trash takes files;
// else why every file stays, or kInTrashFolder when the run's directory is a trash's files/ or
// info/. TrashPath then says where it looked.
Outcome FindTrash(int runDir, const char* runPath, bool make);

// Where the chosen trash is, or where it was looked for: an absolute path, for messages; empty when
// not even the top of the run directory's mount could be found.
const char* TrashPath();

// Moves a file of the run's directory, given by its bare name, into the trash; never a directory
// or a read-only entry, judged now by the file's mode, so that a caller need not look first; a
// link goes as a link. Its record is on the disk before the file is renamed. With batched, on a
// file system that keeps its files on a disk, the rename waits until the thread has written the
// records of kTrashBatch files, which share one flush, and kDisposed then says that the record is
// written: TakeUntrashed tells the file if it stays. May be called from several threads at once.
Outcome TrashFile(const char* name, bool batched);
constexpr unsigned int kTrashBatch = 512;

// Moves the files that wait in the batches of every thread. Called when no thread trashes any
// more.
void FinishTrashing();

// A file whose move waited for its batch and did not go (one already gone included), with its
// outcome; false when there is none left to take. Taken after each batched move and after
// FinishTrashing.
bool TakeUntrashed(char (&name)[256], Outcome* outcome);

// The record that the last move of the thread that said kStayedRecordStayed left, as a path.
const char* StrayRecordPath();
