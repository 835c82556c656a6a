// The syscall floor of a sweep: readdir of ".", unlinkat of every entry no pattern keeps.
#include <dirent.h>
#include <fnmatch.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    DIR* dir = opendir(".");
    if (dir == nullptr)
        return 1;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        bool keep = false;
        for (int i = 1; i < argc && !keep; ++i)
            keep = fnmatch(argv[i], name, 0) == 0;
        // No stat first: unlinkat itself refuses a directory.
        if (!keep)
            unlinkat(dirfd(dir), name, 0);
    }
    closedir(dir);
    return 0;
}
