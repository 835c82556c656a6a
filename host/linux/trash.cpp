// The Linux host's trash, filled: each file moved into the chosen trash after its record is on the
// disk, the records of a thread's quiet moves flushed together.
#include "host/linux/trash.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include "host/linux/files.h"
#include "host/linux/journal.h"
#include "host/linux/trashstate.h"

namespace {

constexpr char kInfoSuffix[] = ".trashinfo";

// The local time as DeletionDate gives it, formatted anew only when the second has changed since
// the thread last asked.
struct Stamp {
    time_t second = -1;
    size_t length = 0;
    char text[32] = {};
};
thread_local Stamp stamp;

// Letters, digits, "-._~" and '/' stand for themselves in a record's path; every other byte is
// written as %XX.
bool IsPlain(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

char* Encode(const char* from, size_t length, char* to)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(from[i]);
        if (IsPlain(c)) {
            *to++ = static_cast<char>(c);
        } else {
            *to++ = '%';
            *to++ = kHex[c >> 4];
            *to++ = kHex[c & 15];
        }
    }
    return to;
}

// The record's end, after the start common to the run: the file's name URL-encoded and the date.
size_t RecordEnd(const char* name, size_t length, char* record)
{
    constexpr char kDate[] = "\nDeletionDate=";
    char* end = Encode(name, length, record);
    memcpy(end, kDate, sizeof kDate - 1);
    end += sizeof kDate - 1;
    time_t now = time(nullptr);
    if (now != stamp.second) {
        tm local = {};
        localtime_r(&now, &local);
        stamp.length = strftime(stamp.text, sizeof stamp.text, "%Y-%m-%dT%H:%M:%S", &local);
        stamp.second = now;
    }
    memcpy(end, stamp.text, stamp.length);
    end += stamp.length;
    *end++ = '\n';
    return static_cast<size_t>(end - record);
}

// The names at the nth try, in files/ and info/: the file's own name, then with ".2", ".3", ...
// after it; cut at the start of a character where the record's name would pass a name's limit.
void NamesInTrash(const char* name, size_t length, unsigned int n, char* trashName, char* infoName)
{
    char number[16] = "";
    size_t numberLength = n > 1 ? static_cast<size_t>(snprintf(number, sizeof number, ".%u", n)) : 0;
    size_t kept = length;
    size_t room = NAME_MAX - (sizeof kInfoSuffix - 1) - numberLength;
    if (kept > room) {
        kept = room;
        while (kept > 1 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80)
            --kept;
    }
    memcpy(trashName, name, kept);
    memcpy(trashName + kept, number, numberLength + 1);
    memcpy(infoName, trashName, kept + numberLength);
    memcpy(infoName + kept + numberLength, kInfoSuffix, sizeof kInfoSuffix);
}

// Creates the record under infoName, exclusively, which reserves the name in the trash; 0, or the
// error with nothing left behind. The record reaches the disk at the next FlushRecords.
int WriteRecord(const char* infoName, char* recordEnd, size_t recordEndLength)
{
    int fd = openat(Trash.infoDir, infoName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    iovec parts[2] = {{Trash.recordStart, Trash.recordStartLength}, {recordEnd, recordEndLength}};
    ssize_t written = writev(fd, parts, 2);
    int error = written < 0 ? errno : static_cast<size_t>(written) != Trash.recordStartLength + recordEndLength ? ENOSPC : 0;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        unlinkat(Trash.infoDir, infoName, 0);
    return error;
}

// Puts every record written so far on the disk, data and folder entries: a power cut after a
// file's rename finds its record whole. One flush of the trash's file system serves any number of
// records; 0 or the error.
int FlushRecords()
{
    if (!Trash.onDisk)
        return 0;
    return syncfs(Trash.infoDir) == 0 && fsync(Trash.infoDir) == 0 ? 0 : errno;
}

// Renames the file into files/, never over an entry already there; 0 or the error.
int RenameIntoTrash(const char* name, const char* trashName)
{
    if (renameat2(Trash.runDir, name, Trash.filesDir, trashName, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // A file system that cannot promise not to replace: a look first must do.
    struct stat st;
    if (fstatat(Trash.filesDir, trashName, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return renameat(Trash.runDir, name, Trash.filesDir, trashName) == 0 ? 0 : errno;
}

// The name in info/ of the record that the thread's last failed move left, or that the last file
// taken from those that waited left.
thread_local char strayRecord[NAME_MAX + 1];

// Takes back the record of a file that stays; false, with the record noted, when it stays too.
bool TakeBackRecord(const char* infoName)
{
    if (unlinkat(Trash.infoDir, infoName, 0) == 0 || errno == ENOENT)
        return true;
    strcpy(strayRecord, infoName);
    return false;
}

// What became of a file that stays after a failed step of its move, its record taken back.
Outcome Stays(const char* name, const char* infoName, int error)
{
    if (!TakeBackRecord(infoName))
        return kStayedRecordStayed;
    struct stat st;
    if (error == ENOENT)   // the file, or files/, gone
        return fstatat(Trash.runDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT ? kAlreadyGone : kStayed;
    return OutcomeOf(error);
}

// The move of one file whose record is on the disk, st what the move found of it: the rename,
// noted in the journal, or the file stays and its record goes. *taken tells that files/ holds the
// name already, and the file is to try the next.
Outcome MoveUnderRecord(const char* name, const char* trashName, const char* infoName, const struct stat& st,
                        bool* taken)
{
    int error = RenameIntoTrash(name, trashName);
    *taken = false;
    if (error == 0) {
        NoteMove(name, trashName, st);
        return kDisposed;
    }
    Outcome outcome = Stays(name, infoName, error);
    *taken = error == EEXIST && outcome != kStayedRecordStayed;
    return outcome;
}

// The quiet moves of a thread that wait for one flush of their records, each given by its name
// and its attempt. A thread's first quiet move takes one of kBatches, made then, with room for as
// many files that did not go, which wait with their outcomes until they are taken; a thread that
// gets none moves each file on its own. Nothing of it is made for a run that moves no file quietly.
constexpr unsigned int kBatches = 20;

struct Waiting {
    char name[NAME_MAX + 1];
    unsigned int attempt;
    struct stat st;
};

struct Batch {
    unsigned int count;
    Waiting files[kTrashBatch];
};

struct Untrashed {
    char name[NAME_MAX + 1];
    Outcome outcome;
    char record[NAME_MAX + 1];   // for kStayedRecordStayed, the record's name in info/
};

// The batches made, and the files that did not go, under one lock: those from taken on are not
// yet taken; both go back to 0 when all are. The room for them comes in blocks of kTrashBatch,
// made before a file joins a batch so that each file waiting has room should it stay: the main
// thread may take them only after an eraser has moved many batches.
constexpr unsigned int kLeftBlocks = 512;

struct Batches {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    unsigned int made = 0;
    Batch* batches[kBatches] = {};
    Untrashed* left[kLeftBlocks] = {};
    unsigned int blocks = 0;
    unsigned int count = 0, taken = 0;
    unsigned int waiting = 0;   // files in the batches
};
Batches all;
thread_local Batch* batch;
thread_local bool noBatch;

Untrashed& LeftAt(unsigned int i)
{
    return all.left[i / kTrashBatch][i % kTrashBatch];
}

void Leave(const char* name, Outcome outcome)
{
    pthread_mutex_lock(&all.lock);
    Untrashed& u = LeftAt(all.count++);
    strcpy(u.name, name);
    u.outcome = outcome;
    strcpy(u.record, outcome == kStayedRecordStayed ? strayRecord : "");
    pthread_mutex_unlock(&all.lock);
}

// Room for one more file to wait, should it stay; false when no more can be made.
bool RoomToWait()
{
    pthread_mutex_lock(&all.lock);
    if (all.count + all.waiting == all.blocks * kTrashBatch && all.blocks < kLeftBlocks &&
        (all.left[all.blocks] = static_cast<Untrashed*>(calloc(kTrashBatch, sizeof(Untrashed)))) != nullptr)
        ++all.blocks;
    bool room = all.count + all.waiting < all.blocks * kTrashBatch;
    all.waiting += room;
    pthread_mutex_unlock(&all.lock);
    return room;
}

// The thread's batch, made at its first quiet move; false when none is left.
bool HaveBatch()
{
    if (batch != nullptr || noBatch)
        return batch != nullptr;
    pthread_mutex_lock(&all.lock);
    if (all.made < kBatches && (batch = static_cast<Batch*>(calloc(1, sizeof(Batch)))) != nullptr)
        all.batches[all.made++] = batch;
    pthread_mutex_unlock(&all.lock);
    noBatch = batch == nullptr;
    return batch != nullptr;
}

Outcome TrashFrom(const char* name, size_t length, const struct stat& st, unsigned int first, bool batched);

// Moves the files of the batch after their records, flushed now or with error the error of the
// flush that was to put them on the disk.
void MoveBatch(Batch& b, int error)
{
    for (unsigned int i = 0; i < b.count; ++i) {
        const Waiting& w = b.files[i];
        size_t length = strlen(w.name);
        char trashName[NAME_MAX + 1], infoName[NAME_MAX + 1];
        NamesInTrash(w.name, length, w.attempt, trashName, infoName);
        bool taken = false;
        Outcome outcome = error != 0 ? Stays(w.name, infoName, error)
                                     : MoveUnderRecord(w.name, trashName, infoName, w.st, &taken);
        if (taken)
            outcome = TrashFrom(w.name, length, w.st, w.attempt + 1, false);
        if (outcome != kDisposed)
            Leave(w.name, outcome);
    }
    pthread_mutex_lock(&all.lock);
    all.waiting -= b.count;
    pthread_mutex_unlock(&all.lock);
    b.count = 0;
}

// Adds the file, whose record is written, to the thread's batch, and moves the batch when it is
// full; false when the thread has none, or no room is left to tell of it.
bool Await(const char* name, size_t length, const struct stat& st, unsigned int attempt)
{
    if (!HaveBatch() || !RoomToWait())
        return false;
    Waiting& w = batch->files[batch->count++];
    memcpy(w.name, name, length + 1);
    w.attempt = attempt;
    w.st = st;
    if (batch->count == kTrashBatch)
        MoveBatch(*batch, FlushRecords());
    return true;
}

// The file's record under the first free name from the attempt on, then its move, at once or with
// the thread's batch. A name taken in the trash, by a record or by an entry of files/ left without
// one, takes the next number.
Outcome TrashFrom(const char* name, size_t length, const struct stat& st, unsigned int first, bool batched)
{
    char recordEnd[3 * NAME_MAX + 64];
    size_t recordEndLength = RecordEnd(name, length, recordEnd);
    char trashName[NAME_MAX + 1], infoName[NAME_MAX + 1];
    for (unsigned int n = first;; ++n) {
        NamesInTrash(name, length, n, trashName, infoName);
        int error = WriteRecord(infoName, recordEnd, recordEndLength);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return TrashFailure(error);
        // Where nothing is to be flushed, nothing is gained by waiting.
        if (batched && Trash.onDisk && Await(name, length, st, n))
            return kDisposed;
        error = FlushRecords();
        if (error != 0)
            return Stays(name, infoName, error);
        bool taken;
        Outcome outcome = MoveUnderRecord(name, trashName, infoName, st, &taken);
        if (!taken)
            return outcome;
    }
}

}  // namespace

void SetRecordStart(const char* path)
{
    memcpy(Trash.recordStart, kRecordHeader, sizeof kRecordHeader - 1);
    char* end = Encode(path, strlen(path), Trash.recordStart + sizeof kRecordHeader - 1);
    if (path[0] != 0 && end[-1] != '/')
        *end++ = '/';
    Trash.recordStartLength = static_cast<size_t>(end - Trash.recordStart);
}

Outcome TrashFile(const char* name, bool batched)
{
    size_t length = strlen(name);
    if (length == 0 || memchr(name, '/', length) != nullptr)
        return kStayed;
    struct stat st;
    if (fstatat(Trash.runDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return OutcomeOf(errno);
    if (S_ISDIR(st.st_mode))
        return kStayed;
    if ((st.st_mode & S_IWUSR) == 0)
        return kStayedReadOnly;
    if (Trash.outcome != kDisposed)
        return Trash.outcome;
    return TrashFrom(name, length, st, 1, batched);
}

void FinishTrashing()
{
    pthread_mutex_lock(&all.lock);
    unsigned int made = all.made;
    pthread_mutex_unlock(&all.lock);
    // One flush puts the records of every batch on the disk.
    bool waiting = false;
    for (unsigned int i = 0; i < made; ++i)
        waiting = waiting || all.batches[i]->count > 0;
    int error = waiting ? FlushRecords() : 0;
    for (unsigned int i = 0; i < made; ++i)
        MoveBatch(*all.batches[i], error);
}

bool TakeUntrashed(char (&name)[256], Outcome* outcome)
{
    pthread_mutex_lock(&all.lock);
    bool any = all.taken < all.count;
    if (any) {
        const Untrashed& u = LeftAt(all.taken++);
        strcpy(name, u.name);
        *outcome = u.outcome;
        strcpy(strayRecord, u.record);   // for the caller's StrayRecordPath
    } else {
        all.count = all.taken = 0;
    }
    pthread_mutex_unlock(&all.lock);
    return any;
}

const char* StrayRecordPath()
{
    thread_local char path[PATH_MAX + NAME_MAX + 8];
    snprintf(path, sizeof path, "%s/info/%s", Trash.path, strayRecord);
    return path;
}
