// What the Linux host's file operations share: the run's directory they all act on, and what it
// lets the user do (rundir.cpp), and the deletion or move to the trash that the disposal and its
// erasers do (dispose.cpp).
#pragma once
#include "host/host.h"

// Opens the current directory as the run's directory, which every later search and disposal acts
// on, and keeps its path for GetCurDir. Called once at start-up, before anything else.
void HoldRunDirectory();

// The run's directory held open, or -1; then RunDirError is the errno of why it could not be.
extern int RunDir;
extern int RunDirError;

// Whether a search failed because the process had no descriptor left to read a directory with.
bool SearchLackedDescriptors();

// Whether a search's directory part is the held directory: none, or the run's path as given.
bool IsRunPath(const Text& dirPart);

// Readies the set of entries kept by identity for this many exact names, and keeps in it the files
// that standard output and standard error go into; false when there is no memory for it.
bool StartKeptEntries(unsigned int names);

// The text as a path for the system; false when it holds a NUL, which would cut it short.
bool ToPath(const Text& t, char (&path)[256]);

// What the held directory says of every unlink from it, judged at the first question after it was
// held: kStayedReadOnlyFs on a read-only file system, kStayedDenied when the user may not write
// and search it or it is append-only, else kDisposed.
Outcome RunDirVerdict();

// Whether the held directory's sticky bit keeps the user from unlinking a file of this owner:
// only the file's or the directory's owner may then, or a process that may act as any owner.
bool StickyKeeps(unsigned int owner);

// What a disposal that met the error says of the file: ENOENT, that it is already gone. Bare names
// of the held directory never meet ENOTDIR or ELOOP; a trash that is no folder does.
Outcome OutcomeOf(int error);

// Deletes a bare name of the held directory unless it is a directory or read-only, judged by the
// mode read now, after whatever output or wait came since the search; what became of it.
Outcome EraseInRunDir(const char* name);
// Deletes it so, or moves it to the trash, which the first disposal to it has found; a move may
// wait for others to share the flush of their records, and then kDisposed says only that its
// record is written: FinishDisposing counts it if it stays.
Outcome DisposeInRunDir(const char* name, DisposalWay way);
