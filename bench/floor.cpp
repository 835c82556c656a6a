// The least a sweep of "." can do: readdir, and unlinkat of every entry no pattern keeps.
// With --stat first, each such entry is looked up once (fstatat) and directories and entries
// the owner may not write are passed over: the work needed to know the read-only bit.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Kept(const char* name, int patternCount, char** patterns)
{
    for (int i = 0; i < patternCount; ++i)
        if (fnmatch(patterns[i], name, 0) == 0)
            return true;
    return false;
}

// Without the look-up, unlinkat itself refuses a directory.
bool Erasable(int dirFd, const char* name, bool lookUp)
{
    if (!lookUp)
        return true;
    struct stat st;
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
           (st.st_mode & S_IWUSR) != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bool lookUp = argc > 1 && strcmp(argv[1], "--stat") == 0;
    int first = lookUp ? 2 : 1;
    DIR* dir = opendir(".");
    if (dir == nullptr)
        return 1;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || Kept(name, argc - first, argv + first))
            continue;
        if (Erasable(dirfd(dir), name, lookUp))
            unlinkat(dirfd(dir), name, 0);
    }
    closedir(dir);
    return 0;
}
