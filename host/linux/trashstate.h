// What the Linux host's trash shares between choosing the trash (trashplace.cpp) and moving each
// file into it (trash.cpp).
#pragma once
#include "host/linux/trash.h"

#include <limits.h>
#include <stddef.h>

// Every record starts with this, then the path of the run's directory.
constexpr char kRecordHeader[] = "[Trash Info]\nPath=";

// Set while the trash is chosen, only read while files are moved, so that the moves from several
// threads need no lock.
struct TrashState {
    // The run's directory; the chosen trash's files/ and info/, held open (info/ readable, so that
    // its file system can be flushed through it), and whether that file system keeps its files on
    // a disk; its path, for messages; what every move meets (kDisposed when the trash takes files).
    int runDir = -1;
    int filesDir = -1;
    int infoDir = -1;
    bool onDisk = true;   // false on a file system in memory, which a flush cannot make safer
    char path[PATH_MAX];
    Outcome outcome = kStayed;
    // Every record up to the file's own name: the header and the URL-encoded path of the run's
    // directory with a '/' after it, made once for the run.
    char recordStart[sizeof kRecordHeader + 3 * PATH_MAX + 1];
    size_t recordStartLength;
};
extern TrashState Trash;

// Makes the records' common start, for files of the directory at path (absolute, or relative to
// the trash's mount; empty for the top of it).
void SetRecordStart(const char* path);

// What a failure of the trash itself says of every file: that the trash's folder went missing is
// no file gone.
Outcome TrashFailure(int error);
