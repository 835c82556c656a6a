// The kept reading of the run's directory: each entry as its d_type, its name and a NUL, one
// after the other, and the directory stream where the reading stopped.
#include "host/posix/listing.h"

#include <dirent.h>
#include <string.h>

namespace {

// Room for 100,000 entries of names of 13 bytes; pages are touched only as far as they are used.
constexpr unsigned int kListingBytes = 3u << 19;

struct Listing {
    char bytes[kListingBytes];
    unsigned int used;
    unsigned int next;   // where giving back goes on
    unsigned char mask;
    bool fits;
    DIR* dir;            // the kept stream
};
Listing listing;

}  // namespace

void DropListing()
{
    if (listing.dir != nullptr)
        closedir(listing.dir);
    listing.dir = nullptr;
}

void StartListing(unsigned char mask)
{
    DropListing();
    listing.used = listing.next = 0;
    listing.mask = mask;
    listing.fits = true;
}

void ListEntry(const char* name, unsigned char type)
{
    unsigned int size = static_cast<unsigned int>(strlen(name)) + 2;
    if (!listing.fits || size > kListingBytes - listing.used) {
        listing.fits = false;
        return;
    }
    listing.bytes[listing.used] = static_cast<char>(type);
    memcpy(&listing.bytes[listing.used + 1], name, size - 1);
    listing.used += size;
}

void KeepListing(void* dir)
{
    DropListing();
    if (listing.fits)
        listing.dir = static_cast<DIR*>(dir);
    else
        closedir(static_cast<DIR*>(dir));
}

void* ReplayListing(unsigned char mask)
{
    if (listing.dir == nullptr || listing.mask != mask)
        return nullptr;
    DIR* dir = listing.dir;
    listing.dir = nullptr;
    return dir;
}

const char* NextListed(unsigned char* type)
{
    if (listing.next == listing.used)
        return nullptr;
    *type = static_cast<unsigned char>(listing.bytes[listing.next]);
    const char* name = &listing.bytes[listing.next + 1];
    listing.next += static_cast<unsigned int>(strlen(name)) + 2;
    return name;
}
