// The entries the Linux host keeps by what they are (device and inode), not by their names: those
// that look-ups of exact keep names found, and the files that the run's own output goes into.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "host/host.h"
#include "host/linux/files.h"

namespace {

// An open-addressed set of device (high) and inode (low), at most half full: a slot per name and
// output file, twice over. Inode 0: a free slot.
FileId* kept;
unsigned long keptMask;
bool anyKept;

unsigned long SlotOf(const FileId& id)
{
    return static_cast<unsigned long>((id.low * 0x9E3779B97F4A7C15ull) ^ id.high) & keptMask;
}

bool SameIdentity(const FileId& a, const FileId& b)
{
    return a.low != 0 && a.low == b.low && a.high == b.high;
}

// Whether the set holds the identity, or, with add, makes sure that it does.
bool Find(const FileId& id, bool add)
{
    if (kept == nullptr || id.low == 0)
        return false;
    unsigned long i = SlotOf(id);
    while (kept[i].low != 0) {
        if (SameIdentity(kept[i], id))
            return true;
        i = (i + 1) & keptMask;
    }
    if (add) {
        kept[i] = id;
        anyKept = true;
    }
    return false;
}

// The identity of a name of the run's directory, as it is now; inode 0 when it has none.
FileId IdentityOf(const Text& name)
{
    char path[256];
    struct stat st;
    if (RunDir < 0 || !ToPath(name, path) || fstatat(RunDir, path, &st, AT_SYMLINK_NOFOLLOW) < 0)
        return FileId{0, 0};
    return FileId{st.st_dev, st.st_ino};
}

// Whether the directory may hold the file under another name than the one typed, which the sweep
// would then not spare by name: a name beyond plain ASCII (a file system may fold its case or its
// Unicode form), or one whose letters in the other case open the same file. On a file system that
// compares names byte for byte, the look-up found the very name the directory holds.
bool MayHoldAnotherName(const Text& name, const FileId& id)
{
    Text other = name;
    bool letters = false;
    for (unsigned int i = 0; i < other.len; ++i) {
        unsigned char c = other.ch[i];
        if (c >= 0x80)
            return true;
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
            other.ch[i] = static_cast<unsigned char>(c ^ 0x20);
            letters = true;
        }
    }
    return !letters || SameIdentity(IdentityOf(other), id);
}

}  // namespace

bool StartKeptEntries(unsigned int names)
{
    unsigned long slots = 2;
    while (slots < 2ul * (names + 2ul))
        slots *= 2;
    // Anonymous memory comes zeroed, and a page is only taken when the set first touches it.
    void* storage = mmap(nullptr, slots * sizeof(FileId), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (storage == MAP_FAILED)
        return false;
    kept = static_cast<FileId*>(storage);
    keptMask = slots - 1;
    anyKept = false;
    // The run's own output stays, as the program itself does: `vorn keep.txt >> old.log` leaves
    // old.log, and says nothing of it.
    for (int fd = 1; fd <= 2; ++fd) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            Find(FileId{st.st_dev, st.st_ino}, true);
    }
    return true;
}

void KeepEntry(const DirEntry& entry)
{
    FileId id = IdentityOf(entry.name);
    if (MayHoldAnotherName(entry.name, id))
        Find(id, true);
}

// Asked only of entries that would go, and looked up afresh: the inode a directory read gives is
// not the file's own on every file system (FUSE, overlays, FAT). Only a run that keeps some entry
// so pays for the look-up.
bool IsKeptEntry(const DirEntry& entry)
{
    return anyKept && Find(IdentityOf(entry.name), false);
}
