// The Linux host's trash, filled: each file moved into the chosen trash after its record.
#include "host/linux/trash.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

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
// error with nothing left behind.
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

// Renames the file into files/, never over an entry already there; 0 or the error.
int MoveIntoTrash(const char* name, const char* trashName)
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

}  // namespace

Trashing Reason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return Trashing::kDenied;
    case EROFS:
        return Trashing::kReadOnlyFileSystem;
    case ENOSPC:
    case EDQUOT:
        return Trashing::kNoRoom;
    case EXDEV:
        return Trashing::kOtherFileSystem;
    default:
        return Trashing::kNotMoved;
    }
}

void SetRecordStart(const char* path)
{
    memcpy(Trash.recordStart, kRecordHeader, sizeof kRecordHeader - 1);
    char* end = Encode(path, strlen(path), Trash.recordStart + sizeof kRecordHeader - 1);
    if (path[0] != 0 && end[-1] != '/')
        *end++ = '/';
    Trash.recordStartLength = static_cast<size_t>(end - Trash.recordStart);
}

Trashing TrashFile(const char* name)
{
    size_t length = strlen(name);
    if (length == 0 || memchr(name, '/', length) != nullptr)
        return Trashing::kNotMoved;
    struct stat st;
    if (fstatat(Trash.runDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Trashing::kGone : Reason(errno);
    if (S_ISDIR(st.st_mode))
        return Trashing::kDirectory;
    if ((st.st_mode & S_IWUSR) == 0)
        return Trashing::kReadOnly;
    if (Trash.error != 0)
        return Reason(Trash.error);
    char recordEnd[3 * NAME_MAX + 64];
    size_t recordEndLength = RecordEnd(name, length, recordEnd);
    char trashName[NAME_MAX + 1], infoName[NAME_MAX + 1];
    // A name taken in the trash, by a record or by an entry of files/ left without one, takes the
    // next number.
    for (unsigned int n = 1;; ++n) {
        NamesInTrash(name, length, n, trashName, infoName);
        int error = WriteRecord(infoName, recordEnd, recordEndLength);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return Reason(error);
        error = MoveIntoTrash(name, trashName);
        if (error == 0) {
            NoteMove(name, trashName, st);
            return Trashing::kMoved;
        }
        unlinkat(Trash.infoDir, infoName, 0);
        if (error == EEXIST)
            continue;
        if (error == ENOENT)
            return fstatat(Trash.runDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT ? Trashing::kGone
                                                                                          : Trashing::kNotMoved;
        return Reason(error);
    }
}
