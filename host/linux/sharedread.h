// A reading of every entry of the run's directory, left open where it stopped, with the entries
// it found before, for the next reading of every entry with the same mask: that one reads them
// back and goes on reading where the first stopped. Validation's pass and the sweep's then read
// the directory once between them. The entries are kept in a fixed store; when they do not fit,
// nothing is kept, and the next reading starts afresh.
#pragma once

// Drops whatever was kept, as when another directory becomes the run's.
void DropShared();
// A reading of every entry begins, with the search's mask; whatever was kept is dropped.
void StartSharing(unsigned char mask);
// An entry the reading found, with its d_type and inode number.
void ShareEntry(const char* name, unsigned char type, unsigned long long inode);
// The reading is done with: its open directory stream (a DIR*) is kept when every entry it found
// fitted, else closed.
void KeepShared(void* dir);

// The directory stream kept by a reading of this mask, whose entries NextShared then gives back
// once; nullptr when none is kept.
void* TakeShared(unsigned char mask);
// The next entry given back, its d_type and inode number, or nullptr after the last.
const char* NextShared(unsigned char* type, unsigned long long* inode);
