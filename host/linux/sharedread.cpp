// The kept reading of the run's directory: each entry as its inode number, its d_type, its name
// and a NUL, one after the other, and the directory stream where the reading stopped.
#include "host/linux/sharedread.h"

#include <dirent.h>
#include <string.h>

namespace {

// Room for 100,000 entries of names of 13 bytes; pages are touched only as far as they are used.
constexpr unsigned int kInodeBytes = sizeof(unsigned long long);
constexpr unsigned int kSharedBytes = 100000 * (kInodeBytes + 15);

struct SharedRead {
    char bytes[kSharedBytes];
    unsigned int used;
    unsigned int next;   // where giving back goes on
    unsigned char mask;
    bool fits;
    DIR* dir;            // the kept stream
};
SharedRead shared;

}  // namespace

void DropShared()
{
    if (shared.dir != nullptr)
        closedir(shared.dir);
    shared.dir = nullptr;
}

void StartSharing(unsigned char mask)
{
    DropShared();
    shared.used = shared.next = 0;
    shared.mask = mask;
    shared.fits = true;
}

void ShareEntry(const char* name, unsigned char type, unsigned long long inode)
{
    unsigned int size = kInodeBytes + static_cast<unsigned int>(strlen(name)) + 2;
    if (!shared.fits || size > kSharedBytes - shared.used) {
        shared.fits = false;
        return;
    }
    char* at = &shared.bytes[shared.used];
    memcpy(at, &inode, kInodeBytes);
    at[kInodeBytes] = static_cast<char>(type);
    memcpy(at + kInodeBytes + 1, name, size - kInodeBytes - 1);
    shared.used += size;
}

void KeepShared(void* dir)
{
    DropShared();
    if (shared.fits)
        shared.dir = static_cast<DIR*>(dir);
    else
        closedir(static_cast<DIR*>(dir));
}

void* TakeShared(unsigned char mask)
{
    if (shared.dir == nullptr || shared.mask != mask)
        return nullptr;
    DIR* dir = shared.dir;
    shared.dir = nullptr;
    return dir;
}

const char* NextShared(unsigned char* type, unsigned long long* inode)
{
    if (shared.next == shared.used)
        return nullptr;
    const char* at = &shared.bytes[shared.next];
    memcpy(inode, at, kInodeBytes);
    *type = static_cast<unsigned char>(at[kInodeBytes]);
    const char* name = at + kInodeBytes + 1;
    shared.next += kInodeBytes + static_cast<unsigned int>(strlen(name)) + 2;
    return name;
}
