// The Linux host's journal of runs to the trash: written by a run that moves files, read back by
// /U. Each run has a file of its own, named by its start time and process, so that runs side by
// side never share one; each line is a record that starts with the format's version, with every
// name and path %-encoded so that a line holds no blank or line end of its own. The journal keeps
// the newest kMostRuns runs within kMostBytes in all; older runs drop off, the oldest first.
#include "host/linux/journal.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "host/linux/files.h"
#include "host/linux/trash.h"

namespace {

constexpr unsigned int kMostRuns = 128;
constexpr unsigned long long kMostBytes = 256ull << 20;
constexpr char kVersion[] = "v1";
// A run line holds two paths of up to PATH_MAX bytes, each byte at most 3 when encoded.
constexpr size_t kLongestLine = 6 * PATH_MAX + 128;
// The journal is written a block at a time: few calls, and few moves lost to it by a kill.
constexpr size_t kBlock = 8192;
// The longest line of a file: two names of NAME_MAX bytes, each byte at most 3 when encoded.
constexpr size_t kLongestFileLine = 6 * NAME_MAX + 160;
// Where the journal past its bound says why.
constexpr int kPastBound = -1;

// The journal's folder: $XDG_STATE_HOME/vorn/runs, or ~/.local/state/vorn/runs when that is unset
// or not absolute; false when neither is known.
bool JournalPath(char (&path)[PATH_MAX])
{
    const char* state = getenv("XDG_STATE_HOME");
    const char* home = getenv("HOME");
    int length;
    if (state != nullptr && state[0] == '/')
        length = snprintf(path, sizeof path, "%s/vorn/runs", state);
    else if (home != nullptr && home[0] == '/')
        length = snprintf(path, sizeof path, "%s/.local/state/vorn/runs", home);
    else
        return false;
    return length > 0 && static_cast<size_t>(length) < sizeof path;
}

// A byte that stands for itself in a line: no blank, control character, '%' or byte past ASCII.
bool IsPlain(unsigned char c)
{
    return c > ' ' && c < 0x7F && c != '%';
}

char* Encode(const char* from, char* to)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (; *from != 0; ++from) {
        unsigned char c = static_cast<unsigned char>(*from);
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

// The run being written: its file, opened at the first move noted, and what waits to be written.
struct Writer {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    bool started = false;
    int error = 0;   // why the run cannot be undone; kPastBound, or an errno
    int dir = -1, fd = -1;
    char id[32] = "";
    unsigned long noted = 0;
    unsigned long long bytes = 0;   // written so far
    size_t used = 0;
    char buffer[kLongestLine + kBlock];
};
Writer writer;

void Fail(int error)
{
    writer.error = error;
    if (writer.fd >= 0) {
        close(writer.fd);
        unlinkat(writer.dir, writer.id, 0);   // a run noted in part would bring back only that part
        writer.fd = -1;
    }
}

void Flush()
{
    for (size_t done = 0; writer.fd >= 0 && done < writer.used;) {
        ssize_t n = write(writer.fd, writer.buffer + done, writer.used - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Fail(n < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<size_t>(n);
    }
    writer.bytes += writer.used;
    writer.used = 0;
}

// Room for a line in the buffer, which is written out first when it is short of it; false when
// the run cannot be noted.
bool Room(size_t length)
{
    if (writer.used + length > kBlock)
        Flush();
    if (writer.fd >= 0 && writer.bytes + writer.used + length > kMostBytes)
        Fail(kPastBound);
    return writer.fd >= 0;
}

// Makes each missing folder of path, mode 0700; 0 or the error.
int MakeFolders(char* path)
{
    for (char* slash = strchr(path + 1, '/');; slash = strchr(slash + 1, '/')) {
        if (slash != nullptr)
            *slash = 0;
        int made = mkdir(path, 0700);
        int error = errno;
        if (slash != nullptr)
            *slash = '/';
        if (made != 0 && error != EEXIST)
            return error;
        if (slash == nullptr)
            return 0;
    }
}

// The journal's folder, open; with make, each missing folder of it is made first. -1 and errno
// when it cannot be.
int OpenJournal(bool make)
{
    char path[PATH_MAX];
    if (!JournalPath(path)) {
        errno = ENOENT;   // no place for a journal: none was made
        return -1;
    }
    if (make && (errno = MakeFolders(path)) != 0)
        return -1;
    return open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The run's file, made with its first line: the run's directory (device, inode and path), the time
// and the trash its files go to.
void StartRun()
{
    writer.started = true;
    struct stat run;
    writer.dir = OpenJournal(true);
    if (writer.dir < 0 || fstat(RunDir, &run) != 0) {
        writer.error = errno;
        return;
    }
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    snprintf(writer.id, sizeof writer.id, "%016llx-%u",
             static_cast<unsigned long long>(now.tv_sec) * 1000000000ull + static_cast<unsigned long long>(now.tv_nsec),
             static_cast<unsigned int>(getpid()));
    writer.fd = openat(writer.dir, writer.id, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (writer.fd < 0) {
        writer.error = errno;
        return;
    }
    char runPath[PATH_MAX];
    if (getcwd(runPath, sizeof runPath) == nullptr)
        strcpy(runPath, ".");
    char* line = writer.buffer;
    line += sprintf(line, "%s run %llu %llu %lld ", kVersion, static_cast<unsigned long long>(run.st_dev),
                    static_cast<unsigned long long>(run.st_ino), static_cast<long long>(now.tv_sec));
    line = Encode(runPath, line);
    *line++ = ' ';
    line = Encode(TrashPath(), line);
    *line++ = '\n';
    writer.used = static_cast<size_t>(line - writer.buffer);
}

// The runs in the journal's folder, by name, which sorts them oldest first; each with its size.
struct Listed {
    char id[32];
    unsigned long long size;
};

bool IsRunId(const char* name)
{
    size_t i = 0;
    for (; i < 16; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f')))
            return false;
    if (name[i++] != '-' || name[i] == 0)
        return false;
    for (; name[i] != 0; ++i)
        if (name[i] < '0' || name[i] > '9' || i >= 31)
            return false;
    return true;
}

int ById(const void* a, const void* b)
{
    return strcmp(static_cast<const Listed*>(a)->id, static_cast<const Listed*>(b)->id);
}

// The runs of the journal's folder, sorted, in storage the caller frees; nullptr when it cannot be read.
Listed* ListRuns(int dir, size_t* count)
{
    int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* stream = fd >= 0 ? fdopendir(fd) : nullptr;
    if (stream == nullptr) {
        int error = errno;
        if (fd >= 0)
            close(fd);
        errno = error;
        return nullptr;
    }
    size_t room = 256;
    Listed* runs = static_cast<Listed*>(malloc(room * sizeof *runs));
    *count = 0;
    while (dirent* entry = runs != nullptr ? readdir(stream) : nullptr) {
        struct stat st;
        if (!IsRunId(entry->d_name) || fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        if (*count == room) {
            room *= 2;
            Listed* more = static_cast<Listed*>(realloc(runs, room * sizeof *runs));
            if (more == nullptr) {
                free(runs);
                runs = nullptr;
                break;
            }
            runs = more;
        }
        strcpy(runs[*count].id, entry->d_name);
        runs[(*count)++].size = static_cast<unsigned long long>(st.st_size);
    }
    closedir(stream);
    if (runs != nullptr)
        qsort(runs, *count, sizeof *runs, ById);
    return runs;
}

// Drops the oldest runs until the journal is within its bounds; the run just written stays.
void Prune()
{
    size_t count = 0;
    Listed* runs = ListRuns(writer.dir, &count);
    if (runs == nullptr)
        return;
    unsigned long long total = 0;
    for (size_t i = 0; i < count; ++i)
        total += runs[i].size;
    size_t left = count;
    for (size_t i = 0; i < count && (left > kMostRuns || total > kMostBytes); ++i) {
        if (strcmp(runs[i].id, writer.id) != 0 && unlinkat(writer.dir, runs[i].id, 0) == 0) {
            total -= runs[i].size;
            --left;
        }
    }
    free(runs);
}

// Why the run cannot be undone, as the message says it.
const char* FailureText(int error)
{
    switch (error) {
    case kPastBound:
        return "it passes the journal's bound of 256 MiB";
    case EACCES:
    case EPERM:
        return "the journal may not be written";
    case EROFS:
        return "the journal is on a read-only file system";
    case ENOSPC:
    case EDQUOT:
        return "no room for the journal";
    case ENOTDIR:
    case EEXIST:
        return "the journal's folder is not a folder";
    case ENOENT:
        return "no folder for the journal";
    default:
        return strerror(error);
    }
}

int HexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Decodes a %-encoded field into to, of room bytes with its NUL; false when it is no field of ours.
bool Decode(const char* from, size_t length, char* to, size_t room)
{
    size_t n = 0;
    for (size_t i = 0; i < length; ++i, ++n) {
        if (n + 1 >= room)
            return false;
        unsigned char c = static_cast<unsigned char>(from[i]);
        if (c == '%') {
            int high = i + 2 < length ? HexValue(from[i + 1]) : -1;
            int low = i + 2 < length ? HexValue(from[i + 2]) : -1;
            if (high < 0 || low < 0)
                return false;
            to[n] = static_cast<char>(high * 16 + low);
            i += 2;
        } else if (IsPlain(c)) {
            to[n] = static_cast<char>(c);
        } else {
            return false;
        }
    }
    to[n] = 0;
    return n > 0 && memchr(to, 0, n) == nullptr;
}

// A line cut into its blank-separated fields: false unless it has exactly count of them and starts
// with this version and kind.
bool Fields(const char* line, size_t length, const char* kind, unsigned int count, const char** starts, size_t* lengths)
{
    unsigned int n = 0;
    for (size_t i = 0; i <= length;) {
        size_t end = i;
        while (end < length && line[end] != ' ')
            ++end;
        if (n == count || end == i)
            return false;
        starts[n] = line + i;
        lengths[n++] = end - i;
        i = end + 1;
    }
    return n == count && lengths[0] == sizeof kVersion - 1 && memcmp(starts[0], kVersion, lengths[0]) == 0 &&
           lengths[1] == strlen(kind) && memcmp(starts[1], kind, lengths[1]) == 0;
}

// A field of decimal digits, as a number.
bool Number(const char* field, size_t length, unsigned long long* value)
{
    if (length == 0 || length > 19)
        return false;
    *value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (field[i] < '0' || field[i] > '9')
            return false;
        *value = *value * 10 + static_cast<unsigned long long>(field[i] - '0');
    }
    return true;
}

// The run line at the start of text: the run's directory and its trash.
bool ReadRunLine(const char* text, size_t length, unsigned long long* device, unsigned long long* inode,
                 char (&trashPath)[PATH_MAX])
{
    const char* end = static_cast<const char*>(memchr(text, '\n', length));
    const char* starts[7];
    size_t lengths[7];
    unsigned long long time;
    char runPath[PATH_MAX];
    return end != nullptr && Fields(text, static_cast<size_t>(end - text), "run", 7, starts, lengths) &&
           Number(starts[2], lengths[2], device) && Number(starts[3], lengths[3], inode) &&
           Number(starts[4], lengths[4], &time) && Decode(starts[5], lengths[5], runPath, sizeof runPath) &&
           Decode(starts[6], lengths[6], trashPath, sizeof trashPath) && trashPath[0] == '/';
}

bool ReadFileLine(const char* line, size_t length, NotedFile* file)
{
    const char* starts[9];
    size_t lengths[9];
    unsigned long long mtime, mtimeNs;
    if (!Fields(line, length, "file", 9, starts, lengths) || !Number(starts[2], lengths[2], &file->device) ||
        !Number(starts[3], lengths[3], &file->inode) || !Number(starts[4], lengths[4], &file->size) ||
        !Number(starts[5], lengths[5], &mtime) || !Number(starts[6], lengths[6], &mtimeNs) || mtimeNs >= 1000000000 ||
        !Decode(starts[7], lengths[7], file->name, sizeof file->name) ||
        !Decode(starts[8], lengths[8], file->trashName, sizeof file->trashName))
        return false;
    file->mtime = static_cast<long long>(mtime);
    file->mtimeNs = static_cast<long long>(mtimeNs);
    return strchr(file->name, '/') == nullptr && strchr(file->trashName, '/') == nullptr &&
           strcmp(file->name, ".") != 0 && strcmp(file->name, "..") != 0 && strcmp(file->trashName, ".") != 0 &&
           strcmp(file->trashName, "..") != 0;
}

// Up to room bytes of a file of the journal from its start; how many, or -1.
ssize_t ReadStart(int dir, const char* id, char* to, size_t room)
{
    int fd = openat(dir, id, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done < room) {
        ssize_t n = read(fd, to + done, room - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return static_cast<ssize_t>(done);
}

// Where the line after the one that starts there starts.
size_t NextLine(const NotedRun& run, size_t start)
{
    const char* end = static_cast<const char*>(memchr(run.text + start, '\n', run.length - start));
    return end != nullptr ? static_cast<size_t>(end - run.text) + 1 : run.length;
}

}  // namespace

void NoteMove(const char* name, const char* trashName, const struct stat& st)
{
    pthread_mutex_lock(&writer.lock);
    if (!writer.started)
        StartRun();
    if (Room(kLongestFileLine)) {
        char* line = writer.buffer + writer.used;
        line += sprintf(line, "%s file %llu %llu %llu %lld %ld ", kVersion, static_cast<unsigned long long>(st.st_dev),
                        static_cast<unsigned long long>(st.st_ino), static_cast<unsigned long long>(st.st_size),
                        static_cast<long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
        line = Encode(name, line);
        *line++ = ' ';
        line = Encode(trashName, line);
        *line++ = '\n';
        writer.used = static_cast<size_t>(line - writer.buffer);
        ++writer.noted;
    }
    pthread_mutex_unlock(&writer.lock);
}

void WriteNotes()
{
    pthread_mutex_lock(&writer.lock);
    Flush();
    pthread_mutex_unlock(&writer.lock);
}

unsigned long NotedMoves()
{
    if (!writer.started)
        return 0;
    Flush();
    if (writer.fd >= 0 && close(writer.fd) != 0) {
        writer.fd = -1;   // closed all the same
        Fail(errno);
    }
    writer.fd = -1;
    if (writer.error != 0) {
        StartWarning();
        WriteText(MakeText("vorn: this run cannot be undone with /U: "));
        WriteText(MakeText(FailureText(writer.error)));
        EndLine();
        return 0;
    }
    Prune();
    return writer.noted;
}

bool FindNotedRun(unsigned long long device, unsigned long long inode, NotedRun* run)
{
    *run = NotedRun{};
    int dir = OpenJournal(false);
    size_t count = 0;
    Listed* runs = dir >= 0 ? ListRuns(dir, &count) : nullptr;
    // A journal not made yet, or that has no place, holds no run; one that cannot be read may.
    if (dir >= 0 ? runs == nullptr : errno != ENOENT && errno != ENOTDIR)
        run->error = errno;
    static char start[kLongestLine];
    bool found = false;
    for (size_t i = count; i-- > 0 && !found && run->error == 0;) {
        ssize_t length = ReadStart(dir, runs[i].id, start, sizeof start);
        if (length < 0) {
            run->error = errno;
            break;
        }
        unsigned long long runDevice, runInode;
        // Empty, the file of a run killed before it wrote a line: nothing to read, nor to warn of.
        if (length == 0)
            continue;
        if (!ReadRunLine(start, static_cast<size_t>(length), &runDevice, &runInode, run->trashPath)) {
            ++run->unreadable;
            continue;
        }
        if (runDevice != device || runInode != inode || runs[i].size > kMostBytes)
            continue;
        run->text = static_cast<char*>(malloc(runs[i].size + 1));
        ssize_t whole = run->text != nullptr ? ReadStart(dir, runs[i].id, run->text, runs[i].size) : -1;
        if (whole < 0) {
            run->error = errno;
            free(run->text);
            run->text = nullptr;
            break;
        }
        run->length = static_cast<size_t>(whole);
        const char* firstEnd = static_cast<const char*>(memchr(run->text, '\n', run->length));
        run->next = firstEnd != nullptr ? static_cast<size_t>(firstEnd - run->text) + 1 : run->length;
        strcpy(run->id, runs[i].id);
        found = true;
    }
    free(runs);
    if (dir >= 0)
        close(dir);
    return found;
}

bool ReadNotedLine(const NotedRun& run, size_t start, NotedFile* file)
{
    const char* line = run.text + start;
    const char* end = static_cast<const char*>(memchr(line, '\n', run.length - start));
    // A line without its end was cut short.
    return end != nullptr && ReadFileLine(line, static_cast<size_t>(end - line), file);
}

bool NextNotedFile(NotedRun* run, NotedFile* file)
{
    while (run->next < run->length) {
        size_t start = run->next;
        run->next = NextLine(*run, start);
        ++run->line;
        if (ReadNotedLine(*run, start, file))
            return true;
        ++run->unreadable;
    }
    return false;
}

size_t* NotedLineStarts(const NotedRun& run, size_t* count)
{
    *count = 0;
    for (size_t at = run.next; at < run.length; at = NextLine(run, at))
        ++*count;
    size_t* starts = static_cast<size_t*>(malloc((*count + 1) * sizeof *starts));
    size_t n = 0;
    for (size_t at = run.next; starts != nullptr && at < run.length; at = NextLine(run, at))
        starts[n++] = at;
    return starts;
}

int DropNotedRun(const NotedRun& run)
{
    int dir = OpenJournal(false);
    int error = dir < 0 || unlinkat(dir, run.id, 0) != 0 ? errno : 0;
    if (dir >= 0)
        close(dir);
    return error;
}

bool IsNotedFile(const struct stat& st, const NotedFile& file)
{
    return static_cast<unsigned long long>(st.st_dev) == file.device &&
           static_cast<unsigned long long>(st.st_ino) == file.inode &&
           static_cast<unsigned long long>(st.st_size) == file.size && st.st_mtim.tv_sec == file.mtime &&
           st.st_mtim.tv_nsec == file.mtimeNs;
}

void WarnUnreadable(unsigned int lines)
{
    if (lines == 0)
        return;
    char said[128];
    snprintf(said, sizeof said, "vorn: Warning: %u line%s of the journal cannot be read, and %s skipped.", lines,
             lines == 1 ? "" : "s", lines == 1 ? "was" : "were");
    StartWarning();
    WriteText(MakeText(said));
    EndLine();
}
