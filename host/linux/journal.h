// The journal of runs to the trash, which /U brings back: one file a run, of one line a record, in
// $XDG_STATE_HOME/vorn/runs (else ~/.local/state/vorn/runs).
#pragma once
#include <limits.h>
#include <stddef.h>
#include <sys/stat.h>

// Notes a file of the run's directory moved into the trash under trashName; st is what the move
// found of it. Cheap, and may be called from several threads at once.
void NoteMove(const char* name, const char* trashName, const struct stat& st);

// Writes out the moves noted so far, for a run that a signal ends: /U brings them back. Called
// when no thread notes any more.
void WriteNotes();

// One run read back, and one file of it.
struct NotedRun {
    char id[32];       // its file's name in the journal
    char* text;        // the whole file, and how far NextNotedFile has read it
    size_t length, next;
    size_t line;       // lines read after the first
    char trashPath[PATH_MAX];
    unsigned int unreadable;   // lines skipped so far
    int error;                 // why the journal, or its newest run here, could not be read; else 0
};
struct NotedFile {
    char name[NAME_MAX + 1];
    char trashName[NAME_MAX + 1];
    unsigned long long device, inode, size;
    long long mtime, mtimeNs;
};

// The newest run noted for the directory of that device and inode; false when none is, or when
// run->error tells why the search stopped. run->unreadable counts the lines that could not be read
// on the way.
bool FindNotedRun(unsigned long long device, unsigned long long inode, NotedRun* run);
// The run's next file, past the lines that cannot be read; false after the last. Its line, counted
// from the one after the first, is run->line - 1.
bool NextNotedFile(NotedRun* run, NotedFile* file);
// Where each line after the first starts, in storage the caller frees, and how many there are;
// nullptr when there is no storage for them.
size_t* NotedLineStarts(const NotedRun& run, size_t* count);
// The file of the line that starts there; false when the line cannot be read.
bool ReadNotedLine(const NotedRun& run, size_t start, NotedFile* file);
// Marks the run undone: it drops off the journal. 0 or the error.
int DropNotedRun(const NotedRun& run);

// Whether the file is the one noted: device, inode, size and modification time.
bool IsNotedFile(const struct stat& st, const NotedFile& file);

// Says on standard error, as a warning, that lines of the journal were skipped.
void WarnUnreadable(unsigned int lines);
