// The sizes of the hosts' fixed stores. The test build with small limits (VORN_SMALL_LIMITS)
// shrinks them to a few entries and bytes, so that every test run goes through their wraps,
// overflows and flushes of a full store, which the ordinary sizes reach only in huge folders.
#pragma once

#ifdef VORN_SMALL_LIMITS
constexpr unsigned int kSortedBatchEntries = 5;   // the erasers' batches, where sorting pays
constexpr unsigned int kPlainBatchEntries = 3;    // and elsewhere
constexpr unsigned int kBatchNameBytes = 300;     // the names of one batch, each with its NUL
constexpr unsigned int kSharedReadBytes = 4096;   // the entries a shared read keeps
constexpr unsigned int kOutputBytes = 64;         // the terminal's output buffer
#else
constexpr unsigned int kSortedBatchEntries = 65536;
constexpr unsigned int kPlainBatchEntries = 256;
constexpr unsigned int kBatchNameBytes = 1u << 20;
constexpr unsigned int kSharedReadBytes = 100000 * 23;  // 100,000 entries of 13-byte names, each with its inode; pages touched as used
constexpr unsigned int kOutputBytes = 32768;
#endif

static_assert(kBatchNameBytes >= 256, "a batch holds the longest name");
