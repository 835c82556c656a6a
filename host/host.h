// The operations the program needs of its platform. Each build links exactly one variant.
#pragma once
#include "text/text.h"

// The variant's own types and constants: ClockField, ElapsedField (signed), HostSearch,
// kSearchMask, kPathSeparator, kHasDrives, kSelfNames and kSelfNameCount; kLongOptions (whether
// "--help" and "--version" are options), kDashOptions (whether every parameter that starts with
// '-' is an option: letters after '-', the other names such as "--verbose", and "--" that ends
// the options; only with kLongOptions); kProgramName, as the usage screen names the program,
// kUsageSummary (whether the usage screen says in a line what the program does), kExitStatuses
// (the exit status of each RunStatus), kShellPatterns (whether the keep test takes the system's
// wildcard rules too, as the users know them from its shells) and kSearchWildcards (whether those
// are the rules of the system's file search, by which a leading '.' is a character like any
// other, rather than a shell's, by which only a leading '.' matches it);
// kUtf8Names (whether names are UTF-8, so that '?' stands for one character of a name that is
// valid UTF-8 rather than for one byte); kKeptEntries (whether the host keeps entries by what
// they are: KeepEntry and IsKeptEntry); kHasTrash (whether files
// can go to a trash the user can take them back from); kHasRetention (whether files can be kept
// by when they were last modified); kShortNames (whether entries may have a
// short name that the search matches too); kCutsCommandLine (whether the system cuts a command
// line too long for it, unsaid); kHasQuiet (whether a run can be asked to
// say no more than what went wrong) and kClosingCounts (whether a run closes with its counts);
// kWarningPrefix, what opens each warning (the program's name where warnings share a stream with
// other programs'), and kOptionHint, the line after a refused option, or nullptr; kHasUndo
// (whether /U is an option) and kUndoRefusal (empty where /U brings files back, else the warning
// it refuses with). The build puts the folder of its variant on the include path.
#include "host_config.h"

// The place a host with a trash moves files to, as its usage screen, questions and reports name it.
#ifndef VORN_TRASH_NAME
#define VORN_TRASH_NAME "the trash"
#endif

// How a run ended, as the host's exit status tells it: the run did all it was asked; the sweep
// ran but left some file it meant to dispose of; the run was refused before anything was touched.
enum RunStatus : unsigned char { kRunComplete, kSomeStayed, kRefused };

// Attribute bits of a directory entry.
enum : unsigned char {
    kReadOnly = 0x01,
    kHidden = 0x02,
    kSystem = 0x04,
    kVolumeLabel = 0x08,
    kDirectory = 0x10,
    kArchive = 0x20,
    // No system's bit: the name passes the 255 characters of a text, so the entry holds its
    // start only. Such an entry is never acted on.
    kNameCut = 0x80,
};

struct DirEntry {
    Text name;            // without directory part, in the case the file system holds it
    unsigned char attr;
    HostSearch search;    // what the host keeps of the open search
};

struct ClockReading {
    ClockField hours, minutes, seconds, hundredths;
};

// Parameters, numbered from 1; ArgText gives empty text beyond ArgCount. ArgLength is the length
// of the parameter as the host holds it, which may pass 255: ArgText then has its first 255.
unsigned int ArgCount();
Text ArgText(unsigned int i);
unsigned int ArgLength(unsigned int i);

// Whether the command line is as long as the system passes to a program, so that more of it may
// have been cut. Only hosts with kCutsCommandLine have it.
bool CommandLineFull();

// Storage for the keep patterns' index, asked for once, at start-up, for the parameters given:
// bytes, zeroed and aligned for any object, that last the run; 0 when the host cannot give
// that much. A host with a fixed limit of parameters gives fixed storage for that limit.
void* KeepIndexStorage(unsigned long bytes);

// The rules that keep files by when they were last modified (hosts with kHasRetention). A time is
// seconds of the host's own epoch and a fraction of a second in the host's units (nanoseconds on
// Linux); an identity tells a file from every other of the folder, whatever name it has later.
struct FileTime {
    long long seconds;
    unsigned long fraction;
};
struct FileId {
    unsigned long long high, low;
};
// Storage for the newest files, asked for once, as for the keep index: 0 when the host cannot give
// that many bytes.
void* NewestStorage(unsigned long bytes);
// What the search itself tells of the identity of the entry it delivered, without a look-up:
// files with different ones are different files, files with the same one may be one.
FileId SearchIdOf(const DirEntry& entry);
// The modification time and identity of the entry the search delivered, looked up now; false for
// what the rules never count: a directory, a link to one, a read-only file, a file gone.
bool ModifiedTime(const DirEntry& entry, FileTime* time, FileId* id);
// The time that many seconds before now.
FileTime TimeAgo(unsigned long long seconds);
// The local midnight that starts a day; false when there is no such day, or it starts after now.
bool DayStart(unsigned int year, unsigned int month, unsigned int day, FileTime* time);

// The colour attribute of all later output: foreground in bits 0-3, background in bits 4-6.
void SetForeground(unsigned char colour);
void SetBackground(unsigned char colour);

// The screen at the cursor. WriteChar moves the cursor right, wrapping after the last column;
// CR, LF, BS and BEL act. WriteText and EndLine show their output before they return; after a
// run of WriteChar calls, FlushScreen does. A host may hold back output that comes close behind
// other output, so that a fast run of lines goes out in large writes; it shows all of it before
// it waits for a key and when the program ends.
unsigned int CursorColumn();
void WriteChar(unsigned char ch);
void WriteText(Text s);
void EndLine();
void FlushScreen();
// The output that follows, up to its next line end, is a warning or an error message. A host with
// a stream of its own for them (Linux: standard error) writes it there, after all output before
// it; the others show it as any output.
void StartWarning();

// One key, not echoed. A key without a character gives 0, then its scan code at the next call.
unsigned char ReadKey();
unsigned char UpperChar(unsigned char c);

// Directory search with the host's wildcards; a status of 0 means an entry was delivered,
// kNoMoreFiles that the search found nothing (more), any other that the directory could not be
// searched, from the start or from that point on. FindClose may follow any FindFirst, also one
// that failed. The read-only bit of the mask asks for the read-only bit of each entry: without it
// a host may leave that bit clear and save a look-up per entry. A name without wildcards may be
// looked up directly, in the letter case given.
constexpr unsigned int kNoMoreFiles = 18;
unsigned int FindFirst(const Text& pattern, unsigned char mask, DirEntry* entry);
unsigned int FindNext(DirEntry* entry);
void FindClose(DirEntry* entry);

// The shell's own matching of a pattern that holds what only the shell's syntax gives (a bracket
// expression, a '\' escape), on a host with kShellPatterns and not kSearchWildcards: whether the
// pattern, as typed, matches the name, as the file system holds it, as the shell's globbing would
// list it in the user's locale, a leading '.' only by a '.'.
bool ShellGlobMatches(const Text& pattern, const Text& name);

// Entries kept by what they are, not by their name: KeepEntry keeps the entry that a look-up of
// a keep pattern's exact name delivered (the file the system opens by that name, whatever case the
// directory holds it in); IsKeptEntry tells whether an entry of the run's directory is such a
// one, or the file that the program's own output goes into. Only hosts with kKeptEntries have
// them: on the others every entry is delivered under the name that the keep test matches.
void KeepEntry(const DirEntry& entry);
bool IsKeptEntry(const DirEntry& entry);

// The entry's short name (8.3) where the system's search matches it too, so that what the search
// finds by it is kept by the same pattern; empty where it has none. Only hosts with kShortNames
// have it.
Text ShortName(const DirEntry& entry);

// Whether the drive and directory part of a keep pattern (as typed, up to and including its
// last separator) leads to the run's directory, whose path with a trailing separator is curDir.
bool IsRunDirectory(const Text& dir, const Text& curDir);

// How a file of the run's directory is to go, and whether anybody waits for the outcome. kTrash
// only where kHasTrash: the file is moved to the user's trash, never deleted.
enum DisposalWay : unsigned char { kDelete, kTrash };
enum DisposalWait : unsigned char {
    kAwait,      // done before the call returns; the outcome tells what became of the file
    kMayQueue,   // nobody waits: the host may do it at once or hand it on (a quiet run)
    kJudge,      // nothing is done: the outcome tells what would become of the file (a listing)
};
// What became of a file, or would. A host that cannot tell why a file stays says kStayed.
enum Outcome : unsigned char {
    kDisposed,
    kStayed,
    kStayedReadOnly,        // the entry's own read-only bit
    kStayedDenied,          // the user may not remove it from the directory
    kStayedReadOnlyFs,      // the file system takes no changes
    kStayedInUse,
    kAlreadyGone,           // somebody else removed it first: not a failure
    kStayedNameTooLong,     // the core's own: a name the host had to cut is never acted on
    kStayedNoRoom,          // no room in the trash for the file or its record
    kStayedTrashElsewhere,  // the trash is on another file system, which a file cannot be moved to
    kStayedNotYours,        // the trash, or a folder of it, belongs to another user or others may write it
    kStayedTrashNotFolder,  // the trash, or a folder of it, is a link, a file or a FIFO
    kStayedTooManyFiles,    // the process may open no more files
    kStayedTooLarge,        // the record passes the file size limit the process runs under
    kStayedRecordStayed,    // the move failed and its record could not be taken back (StrayRecord)
    kQueued,
    kInTrashFolder,         // no file goes: the run's folder is a trash's own files/ or info/
};

// The entry is one the search delivered, with what the host keeps of it. Never a directory or a
// read-only entry, judged just before the act (after the last output or key wait); a file link
// goes as a link. A host that cannot queue does a kMayQueue disposal at once and answers as for
// kAwait.
Outcome DisposeFile(const DirEntry& entry, DisposalWay way, DisposalWait wait);
// Returns when every disposal queued so far is done.
void FinishDisposing();
// A queued disposal, done since the last call, that did not dispose of its file (one already gone
// included): its name and outcome; false when there is none left to tell. The core asks after
// each queued disposal and after FinishDisposing, so a host holds no more of them than disposals
// it has in hand at once.
bool TakeUndisposed(Text* name, Outcome* outcome);
// Where the trash of the run's files is, or where it was looked for, once a disposal to the trash
// has been asked for; empty when there is nothing to tell. Only hosts with kHasTrash have it.
Text TrashPlace();
// The record left in the trash by the last disposal that said kStayedRecordStayed. Only hosts with
// kHasTrash have it.
Text StrayRecord();

// The undo of a run to the trash, on hosts with kHasUndo and an empty kUndoRefusal: the newest run
// noted for the run's directory that is not undone yet, its files brought back one at a time.
// StartUndo finds it: for a listing (kJudge), which changes nothing then or later; for a run that
// reports each file as it comes (kAwait); or for a quiet one (kMayQueue), for which the host may
// bring every file back at once, side by side. NextUndoFile gives the name of each file in turn,
// false after the last; RestoreFile brings back the one given last (kAwait), gives what became of
// it (kMayQueue), or tells what bringing it back would do (kJudge). FinishUndo marks the run undone
// when every file is back or can come back no more, so that an undo that stopped part-way is taken
// up by the next.
enum UndoStart : unsigned char { kUndoReady, kNothingToUndo };
enum Restoring : unsigned char {
    kRestored,
    kAlreadyRestored,     // the folder holds that very file again: not a failure
    kNameTaken,           // another file of its name is in the folder; it stays in the trash
    kNoLongerInTrash,     // neither in the trash nor back
    kRestoreDenied,
    kRestoreReadOnlyFs,
    kTrashNotFound,       // the run's trash cannot be opened (a drive not mounted): kept for later
    kNotRestored,
};
UndoStart StartUndo(DisposalWait wait);
bool NextUndoFile(Text* name);
Restoring RestoreFile(DisposalWait wait);
void FinishUndo();
// After FinishDisposing of a run to the trash: how many of its moves /U can bring back.
unsigned long NotedMoves();

// The current directory of a drive (0: the current one): drive, ':', separator and the path,
// with a trailing separator only at the root. Hosts without drives give the path alone.
Text GetCurDir(unsigned char drive);
// The sweep searches the run's directory as its path, a separator and "*.*", in one text: the
// room that takes beyond the path. A host gives a path without that room as ".", which names the
// same directory and is never cut.
constexpr unsigned int kSearchAllRoom = 4;

// The time of day; or, on a host whose clock counts from the start of the run (Linux), the time
// since then, whose hours may pass 23 and which no change of day or of the clock sets back.
ClockReading ReadClock();

// Ends the program with the exit status, after pending output.
[[noreturn]] void Terminate(unsigned char status);
