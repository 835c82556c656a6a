// What the Linux host's trash offers the rest of the host: files of the run's directory moved into
// the user's trash, each with the record of where it came from that lets other programs list and
// restore it.
#pragma once

// What became of a file handed to the trash. Every value but kMoved leaves the file where it was,
// and nothing of it in the trash.
enum class Trashing : unsigned char {
    kMoved,               // in the trash, with its record
    kGone,                // not there any more: something else removed it first (not a failure)
    kReadOnly,            // read-only, which stays as for deletion
    kDirectory,           // a directory, which stays as for deletion
    kDenied,              // permission denied, on the file's directory or on the trash
    kReadOnlyFileSystem,  // the file's directory or the trash is on a read-only file system
    kNoRoom,              // no room for the record (the file system or the quota is full)
    kOtherFileSystem,     // the trash is on another mount than the file, which a rename cannot cross
    kNotMoved,            // the trash could not be found or made, or the move failed otherwise
};

// Chooses the trash for the files of the run's directory, open as runDir (which stays open) with
// runPath the absolute path getcwd gives for it, and makes the trash when it is missing: the home
// trash when the run's directory is on its file system, else the trash at the top of the mount
// the run's directory is on. Called once, before any TrashFile; false when there is no trash to
// use, and then every TrashFile says why.
bool ChooseTrash(int runDir, const char* runPath);

// What the trash ChooseTrash would choose would do with a file of the run's directory that nothing
// of its own keeps, found without making anything: kMoved when the trash is there to take it, or
// could be made; else why every file would stay. Called once, instead of ChooseTrash, for a
// listing; TrashPath then says where it looked.
Trashing JudgeTrash(int runDir, const char* runPath);

// Where the chosen trash is, or where it was looked for: an absolute path, for messages; empty when
// not even the top of the run directory's mount could be found.
const char* TrashPath();

// Moves a file of the run's directory, given by its bare name, into the trash; never a directory
// or a read-only entry, judged now by the file's mode, so that a caller need not look first; a
// link goes as a link. May be called from several threads at once.
Trashing TrashFile(const char* name);
