// The least a move of "." into a trash can do, on one thread: readdir, and renameat2 of every
// entry no pattern keeps into FILES. With --flush, the renames go in batches of 512 and each batch
// pays one syncfs and one fsync of INFO first, as the trash of a disk file system does. With
// --records, each file first gets a record of its own in INFO (open, one write, close), so that
// the flush has the records to carry.
//   renamefloor [--flush] [--records] FILES INFO [PATTERN...]
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr int kBatch = 512;

bool Kept(const char* name, int patternCount, char** patterns)
{
    for (int i = 0; i < patternCount; ++i)
        if (fnmatch(patterns[i], name, 0) == 0)
            return true;
    return false;
}

void WriteRecord(int infoFd, const char* name)
{
    char infoName[NAME_MAX + 16], record[NAME_MAX + 96];
    snprintf(infoName, sizeof infoName, "%s.trashinfo", name);
    int length = snprintf(record, sizeof record, "[Trash Info]\nPath=/bench/%s\nDeletionDate=2027-01-01T00:00:00\n",
                          name);
    int fd = openat(infoFd, infoName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (write(fd, record, static_cast<size_t>(length)) != length)
        perror("write");
    close(fd);
}

void MoveBatch(int dirFd, int filesFd, int infoFd, bool flush, char (*names)[NAME_MAX + 1], int count)
{
    if (flush && (syncfs(infoFd) != 0 || fsync(infoFd) != 0))
        perror("flush");
    for (int i = 0; i < count; ++i)
        renameat2(dirFd, names[i], filesFd, names[i], RENAME_NOREPLACE);
}

}  // namespace

int main(int argc, char** argv)
{
    bool flush = false, records = false;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        flush = flush || strcmp(argv[first], "--flush") == 0;
        records = records || strcmp(argv[first], "--records") == 0;
    }
    if (argc - first < 2)
        return 2;
    int filesFd = open(argv[first], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int infoFd = open(argv[first + 1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = opendir(".");
    if (filesFd < 0 || infoFd < 0 || dir == nullptr)
        return 1;
    static char names[kBatch][NAME_MAX + 1];
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || Kept(name, argc - first - 2, argv + first + 2))
            continue;
        if (records)
            WriteRecord(infoFd, name);
        strcpy(names[count++], name);
        if (count == kBatch) {
            MoveBatch(dirfd(dir), filesFd, infoFd, flush, names, count);
            count = 0;
        }
    }
    MoveBatch(dirfd(dir), filesFd, infoFd, flush && count > 0, names, count);
    closedir(dir);
    return 0;
}
