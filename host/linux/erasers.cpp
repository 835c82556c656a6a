// The quiet sweep's erasers: worker threads fed through a ring of name slots in fixed storage.
// The producer fills a quarter of the ring as a batch, sorts it by inode number, which on a disk
// touches the inode table in order, and hands it on whole; it sleeps while the places of the next
// batch still hold names not taken. Workers take several names at a time, so that waking each
// other stays rare. Where calls wait, the workers take turns together: all look up their names,
// then all dispose of them.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>

#include "host/linux/erasers.h"
#include "host/linux/files.h"

namespace {

// Workers start one a processor, up to four, as many as calls that compute keep busy; more are
// added while the calls wait, up to kMostWorkers.
constexpr unsigned int kWorkersAtFirst = 4;
constexpr unsigned int kMostWorkers = 16;
constexpr unsigned int kSlots = 1024;
constexpr unsigned int kBatch = kSlots / 4;
constexpr unsigned int kTakenAtOnce = 16;
// The main thread takes the names that were not disposed of after each name it hands on, so
// that no more wait than the erasers hold at once: the ring's names, those in the workers' hands,
// and the one handed on since.
constexpr unsigned int kUndisposedRoom = kSlots + kMostWorkers * kTakenAtOnce + 1;

struct Undisposed {
    char name[256];
    Outcome outcome;
};

struct Erasers {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t work = PTHREAD_COND_INITIALIZER;
    pthread_cond_t room = PTHREAD_COND_INITIALIZER;
    char slots[kSlots][256];
    DisposalWay ways[kSlots];
    unsigned long long inodes[kSlots];
    unsigned short order[kSlots];         // the slot of each place in the ring, sorted per batch
    // Counts of names that wrap at a multiple of kSlots: queued - taken names wait for a worker,
    // and the producer alone fills the places from queued to filled, the batch not yet handed on.
    unsigned int queued = 0, taken = 0, filled = 0;
    unsigned int idle = 0;                // workers waiting for work
    // Names not disposed of, in the order they were done: those from undisposedTaken on are not
    // yet taken. Both go back to 0 when all are taken.
    Undisposed undisposed[kUndisposedRoom];
    unsigned int undisposedCount = 0, undisposedTaken = 0;
    bool producerWaits = false;
    bool waiting = false;                 // whether the calls have been seen to wait
    // The turns of waiting calls: workers looking up their names, workers disposing of them, and
    // whose turn it is. Look-ups start only in their turn, which ends when the last has ended.
    pthread_cond_t turn = PTHREAD_COND_INITIALIZER;
    unsigned int lookingUp = 0, disposing = 0;
    bool disposalTurn = false;
    bool closing = false;
    bool decided = false;                 // whether the workers of this sweep are started
    unsigned int count = 0;
    pthread_t threads[kMostWorkers];
};
Erasers erasers;

void* EraseWhatComes(void*);

unsigned long long Nanoseconds(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return static_cast<unsigned long long>(now.tv_sec) * 1000000000u + static_cast<unsigned long long>(now.tv_nsec);
}

// Names that took a quarter of a millisecond each while the whole process used under a quarter of
// a processor waited for round trips to a server, and one more worker can wait beside them. On a
// local disk the calls compute, or queue for the directory's lock held by a worker that computes,
// where more workers would only queue too.
constexpr unsigned long long kWaitingNameNs = 250000;

void GrowWhenWaiting(unsigned int names, unsigned long long wall, unsigned long long cpu)
{
    if (wall > 4 * cpu && wall > names * kWaitingNameNs && !erasers.closing && erasers.count < kMostWorkers &&
        pthread_create(&erasers.threads[erasers.count], nullptr, EraseWhatComes, nullptr) == 0) {
        ++erasers.count;
        erasers.waiting = true;
    }
}

// Looks each name up before any is disposed of, in a turn of every worker's look-ups: an unlink
// holds its directory's lock for a whole round trip to the server, and a look-up there waits for
// that lock, so look-ups go to the server side by side only while no unlink runs. The disposals
// that follow find each name known. Called and returns with the lock held.
void LookUpInTurn(const char (*names)[256], unsigned int n)
{
    while (erasers.disposalTurn)
        pthread_cond_wait(&erasers.turn, &erasers.lock);
    ++erasers.lookingUp;
    pthread_mutex_unlock(&erasers.lock);
    for (unsigned int i = 0; i < n; ++i) {
        struct stat st;
        fstatat(RunDir, names[i], &st, AT_SYMLINK_NOFOLLOW);
    }
    pthread_mutex_lock(&erasers.lock);
    --erasers.lookingUp;
    ++erasers.disposing;
    if (erasers.lookingUp == 0) {
        erasers.disposalTurn = true;
        pthread_cond_broadcast(&erasers.turn);
    }
    while (!erasers.disposalTurn)
        pthread_cond_wait(&erasers.turn, &erasers.lock);
}

// Ends a worker's part in the disposal turn; the last one gives the turn to the look-ups.
void EndDisposalTurn()
{
    if (--erasers.disposing == 0) {
        erasers.disposalTurn = false;
        pthread_cond_broadcast(&erasers.turn);
    }
}

void* EraseWhatComes(void*)
{
    char names[kTakenAtOnce][256];
    DisposalWay ways[kTakenAtOnce];
    pthread_mutex_lock(&erasers.lock);
    for (;;) {
        while (erasers.queued == erasers.taken && !erasers.closing) {
            ++erasers.idle;
            pthread_cond_wait(&erasers.work, &erasers.lock);
            --erasers.idle;
        }
        if (erasers.queued == erasers.taken)
            break;
        unsigned int n = 0;
        for (; n < kTakenAtOnce && erasers.queued != erasers.taken; ++n, ++erasers.taken) {
            unsigned int slot = erasers.order[erasers.taken % kSlots];
            strcpy(names[n], erasers.slots[slot]);
            ways[n] = erasers.ways[slot];
        }
        if (erasers.producerWaits && erasers.queued - erasers.taken <= kSlots - kBatch) {
            erasers.producerWaits = false;
            pthread_cond_signal(&erasers.room);
        }
        bool inTurn = erasers.waiting;
        if (inTurn)
            LookUpInTurn(names, n);
        pthread_mutex_unlock(&erasers.lock);
        unsigned long long wall = Nanoseconds(CLOCK_MONOTONIC), cpu = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
        Outcome outcomes[kTakenAtOnce];
        for (unsigned int i = 0; i < n; ++i)
            outcomes[i] = DisposeInRunDir(names[i], ways[i]);
        wall = Nanoseconds(CLOCK_MONOTONIC) - wall;
        cpu = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
        pthread_mutex_lock(&erasers.lock);
        if (inTurn)
            EndDisposalTurn();
        for (unsigned int i = 0; i < n; ++i) {
            if (outcomes[i] != kDisposed) {
                Undisposed& left = erasers.undisposed[erasers.undisposedCount++];
                strcpy(left.name, names[i]);
                left.outcome = outcomes[i];
            }
        }
        GrowWhenWaiting(n, wall, cpu);
    }
    pthread_mutex_unlock(&erasers.lock);
    return nullptr;
}

// One worker per processor the process may run on, up to four; none with one processor, where
// the caller disposes at once. Workers block every signal, so that handlers run on the main thread,
// and the workers they start inherit the mask.
void StartErasers()
{
    erasers.decided = true;
    cpu_set_t cpus;
    unsigned int wanted = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? static_cast<unsigned int>(CPU_COUNT(&cpus)) : 1;
    if (wanted > kWorkersAtFirst)
        wanted = kWorkersAtFirst;
    if (wanted < 2)
        return;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    while (erasers.count < wanted && pthread_create(&erasers.threads[erasers.count], nullptr, EraseWhatComes, nullptr) == 0)
        ++erasers.count;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Hands the filled places on to the workers, in the order of their inode numbers.
void HandOnBatch()
{
    unsigned short* first = &erasers.order[erasers.queued % kSlots];
    std::sort(first, first + (erasers.filled - erasers.queued),
              [](unsigned short a, unsigned short b) { return erasers.inodes[a] < erasers.inodes[b]; });
    pthread_mutex_lock(&erasers.lock);
    erasers.queued = erasers.filled;
    if (erasers.idle > 0)
        pthread_cond_broadcast(&erasers.work);
    pthread_mutex_unlock(&erasers.lock);
}

}  // namespace

bool HandToErasers(const char* name, DisposalWay way, unsigned long long inode)
{
    if (!erasers.decided)
        StartErasers();
    if (erasers.count == 0)
        return false;
    // A batch begins where the one before the last has been taken whole: no worker reads its slots.
    if (erasers.filled == erasers.queued) {
        pthread_mutex_lock(&erasers.lock);
        while (erasers.queued - erasers.taken > kSlots - kBatch) {
            erasers.producerWaits = true;
            pthread_cond_wait(&erasers.room, &erasers.lock);
        }
        pthread_mutex_unlock(&erasers.lock);
    }
    unsigned int slot = erasers.filled++ % kSlots;
    erasers.order[slot] = static_cast<unsigned short>(slot);
    erasers.inodes[slot] = inode;
    erasers.ways[slot] = way;
    strcpy(erasers.slots[slot], name);
    if (erasers.filled - erasers.queued == kBatch)
        HandOnBatch();
    return true;
}

bool TakeFromErasers(char (&name)[256], Outcome* outcome)
{
    pthread_mutex_lock(&erasers.lock);
    bool any = erasers.undisposedTaken < erasers.undisposedCount;
    if (any) {
        const Undisposed& left = erasers.undisposed[erasers.undisposedTaken++];
        strcpy(name, left.name);
        *outcome = left.outcome;
    } else {
        erasers.undisposedCount = erasers.undisposedTaken = 0;
    }
    pthread_mutex_unlock(&erasers.lock);
    return any;
}

void FinishErasers()
{
    if (erasers.filled != erasers.queued)
        HandOnBatch();
    pthread_mutex_lock(&erasers.lock);
    erasers.closing = true;
    pthread_cond_broadcast(&erasers.work);
    pthread_mutex_unlock(&erasers.lock);
    for (unsigned int i = 0; i < erasers.count; ++i)
        pthread_join(erasers.threads[i], nullptr);
    erasers.count = 0;
    erasers.queued = erasers.taken = erasers.filled = 0;
    erasers.closing = false;
    erasers.decided = false;
    erasers.waiting = false;
}
