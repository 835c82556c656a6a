// The quiet sweep's erasers: worker threads fed with batches of names in two fixed stores. The
// producer fills one store while the workers take the names of the other, sorted by inode number,
// which on a disk touches the inode table in order; on a disk file system the batches are large,
// elsewhere small, so that the workers start at once. Workers take several names at a time, so
// that waking each other stays rare. How many work follows the rate of files gone: one at first,
// one more while that pays, one fewer when the rate drops. Where the calls are seen to wait (off
// the processor, not for it), the workers take turns together: all look up their names, then all
// dispose of them.
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "host/limits.h"
#include "host/linux/erasers.h"
#include "host/linux/files.h"
#include "host/linux/turns.h"
#include "host/terminal/signals.h"

namespace {

// Workers on calls that compute: more than four, or more than the processors, only queue for the
// directory's lock or a processor. Where the calls wait, more wait side by side, in turns.
constexpr unsigned int kMostComputing = 4;
constexpr unsigned int kMostWorkers = 16;
constexpr unsigned int kTakenAtOnce = 16;

struct Entry {
    unsigned long long inode;
    unsigned int name;   // where the name starts in the store's bytes
    DisposalWay way;
};

struct Store {
    char names[kBatchNameBytes];
    Entry entries[kSortedBatchEntries];
    unsigned int count, used;
};

// The rate of files gone, measured over periods of at least kPeriodNs and a take of every worker,
// and the search for the number of workers that gives the most: after a change (a probe) the
// next two periods tell whether it paid, and the count stays or goes back. A rate is the better
// of two periods: a worker that waits for a processor while others run slows one period, not the
// count's rate. Between probes the count holds for a number of periods that doubles with each
// probe that did not pay; a rate that drops two periods in a row tries one worker fewer. The run
// begins as if one worker had paid.
constexpr unsigned long long kPeriodNs = 4000000;
constexpr unsigned int kCalmAtFirst = 4, kCalmAtMost = 256;

struct Pace {
    unsigned long long start = 0;   // of the period
    unsigned int goneAtStart = 0;
    double last = 0;                // the rate of the period before, files a second
    double best = 0;                // at the count held
    bool probing = true;
    unsigned int probed = 0;        // periods of the probe so far
    unsigned int before = 0;        // the count before the probe
    unsigned int calm = 0, calmFor = kCalmAtFirst;
    unsigned int drops = 0;
};

// Names the workers did not dispose of (one already gone included), packed: each its outcome's
// byte, the name and its NUL, in the order they were done. The main thread takes them after each
// name it hands on, so that no more wait than the names of two batches (the one handed on before,
// which it waits to be taken, and the one handed on since) and those in the workers' hands.
constexpr unsigned int kUndisposedBytes =
    2 * (kBatchNameBytes + kSortedBatchEntries) + kMostWorkers * kTakenAtOnce * 257;

struct Erasers {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t work = PTHREAD_COND_INITIALIZER;   // names to take, a change of count, the end
    pthread_cond_t room = PTHREAD_COND_INITIALIZER;   // the store handed on is taken whole
    Store stores[2];
    unsigned int filling = 0;      // the store the producer fills; the other is handed on
    // Entries a batch takes: the first batches are small, so that the workers start soon, and
    // each is twice the one before up to the most the file system's kind pays for.
    unsigned int batchEntries = kPlainBatchEntries, mostBatchEntries = kPlainBatchEntries;
    // Of the store handed on: how many entries it holds and how many were taken.
    unsigned int handed = 0, taken = 0;
    bool producerWaits = false;
    unsigned int gone = 0;         // names done with
    // Names not disposed of: those from undisposedTaken on are not yet taken. Both go back to 0
    // when all are taken.
    char undisposed[kUndisposedBytes];
    unsigned int undisposedUsed = 0, undisposedTaken = 0;
    bool waiting = false;          // whether the calls have been seen to wait: turns are taken
    unsigned int waited = 0;       // takes in a row whose calls waited
    Turns turns;
    bool closing = false;
    unsigned int processors = 1;   // that the process may run on
    unsigned int count = 0;        // workers started
    unsigned int working = 0;      // of them, those that may take names: the first ones
    Pace pace;
    pthread_t threads[kMostWorkers];
};
Erasers erasers;

// The producer's own: whether the workers of this sweep are started, and whether there are any.
bool decided = false, started = false;

// A signal that ends the run lets each worker finish the name in hand and take no more.
std::atomic<bool> stopping{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal's handler sets it");

void* EraseWhatComes(void* index);

unsigned long long Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned long long>(now.tv_sec) * 1000000000u + static_cast<unsigned long long>(now.tv_nsec);
}

// What a thread did: nanoseconds on a processor and waiting for one, from the kernel's own count
// for the thread (0 and 0 where it keeps none).
struct ThreadTimes {
    unsigned long long running = 0, queued = 0;
};

ThreadTimes TimesOf(int schedstat)
{
    ThreadTimes times;
    char text[96];
    ssize_t size = schedstat >= 0 ? pread(schedstat, text, sizeof text - 1, 0) : -1;
    if (size > 0) {
        text[size] = 0;
        char* end;
        times.running = strtoull(text, &end, 10);
        times.queued = strtoull(end, nullptr, 10);
    }
    return times;
}

// Calls that slept half their time and at least this long a name waited for a disk or a server,
// not for a processor (time on the run queue is not sleep); more workers can wait beside them.
constexpr unsigned long long kWaitingNameNs = 25000;

bool Waited(unsigned int names, unsigned long long wall, const ThreadTimes& from, const ThreadTimes& to)
{
    unsigned long long busy = (to.running - from.running) + (to.queued - from.queued);
    if (to.running == 0 || busy >= wall)
        return false;
    unsigned long long slept = wall - busy;
    return 2 * slept > wall && slept > names * kWaitingNameNs;
}

// The most workers that may pay now.
unsigned int MostWorkers()
{
    return erasers.waiting ? kMostWorkers : std::min(kMostComputing, erasers.processors);
}

// Lets the first `count` workers take names, starting those not yet running. Workers block every
// signal, so that handlers run on the main thread, and the workers they start inherit the mask.
void SetWorking(unsigned int count)
{
    while (erasers.count < count &&
           pthread_create(&erasers.threads[erasers.count], nullptr, EraseWhatComes,
                          reinterpret_cast<void*>(static_cast<unsigned long>(erasers.count))) == 0)
        ++erasers.count;
    unsigned int before = erasers.working;
    erasers.working = std::min(count, erasers.count);
    if (erasers.working > before)
        pthread_cond_broadcast(&erasers.work);
}

// Starts a probe of another count of workers: where calls compute, one more or one fewer; where
// they wait, twice as many or half.
void Probe(unsigned int count, bool more, double rate)
{
    Pace& pace = erasers.pace;
    pace.probing = true;
    pace.probed = 0;
    pace.before = count;
    pace.best = rate;
    pace.last = 0;
    pace.calm = pace.drops = 0;
    unsigned int step = erasers.waiting ? std::max(more ? count : count / 2, 1u) : 1;
    SetWorking(more ? std::min(count + step, MostWorkers()) : count - step);
}

// At the end of a period: whether the probe paid, or the rate dropped, or it is time for a probe.
// One more computing worker stays unless the rate fell by a twentieth: a gain may be one that a
// busy machine hides. Twice as many waiting workers stay only when the rate rose by a twentieth
// (where the calls wait for a log, as on XFS, they only wait for each other). Fewer stay when
// they do as well, nearly.
void JudgePeriod(unsigned long long now)
{
    Pace& pace = erasers.pace;
    double rate = static_cast<double>(erasers.gone - pace.goneAtStart) * 1e9 / static_cast<double>(now - pace.start);
    pace.start = now;
    pace.goneAtStart = erasers.gone;
    double recent = std::max(rate, pace.last);
    pace.last = rate;
    unsigned int count = erasers.working;
    if (pace.probing) {
        if (++pace.probed < 2)
            return;
        pace.probing = false;
        bool grew = count > pace.before;
        if (recent >= pace.best * (!grew ? 0.97 : erasers.waiting ? 1.05 : 0.95)) {
            pace.calmFor = kCalmAtFirst;
            // Growth that paid tries more at once.
            if (grew && count < MostWorkers())
                Probe(count, true, recent);
            else
                pace.best = recent;
        } else {
            pace.calmFor = std::min(2 * pace.calmFor, kCalmAtMost);
            pace.last = 0;
            SetWorking(pace.before);
        }
        return;
    }
    pace.drops = recent < pace.best * 0.8 ? pace.drops + 1 : 0;
    if (pace.drops == 2 && count > 1)
        Probe(count, false, recent);
    else if (++pace.calm >= pace.calmFor && count < MostWorkers())
        Probe(count, true, recent);
    else if (pace.drops == 0)
        pace.best = (pace.best + recent) / 2;
}

// Disposes of the names taken, one after the other, until a signal ending the run stops it; how
// many were done.
unsigned int DisposeTaken(const char (*names)[256], const DisposalWay* ways, unsigned int n, Outcome* outcomes)
{
    unsigned int done = 0;
    for (; done < n && !stopping.load(); ++done)
        outcomes[done] = DisposeInRunDir(names[done], ways[done]);
    return done;
}

// Keeps a name not disposed of, for the main thread to take. Called with the lock held.
void KeepUndisposed(const char* name, Outcome outcome)
{
    char* at = &erasers.undisposed[erasers.undisposedUsed];
    at[0] = static_cast<char>(outcome);
    size_t size = strlen(name) + 1;
    memcpy(at + 1, name, size);
    erasers.undisposedUsed += static_cast<unsigned int>(size + 1);
}

void LookUp(const char (*names)[256], unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i) {
        struct stat st;
        fstatat(RunDir, names[i], &st, AT_SYMLINK_NOFOLLOW);
    }
}

void* EraseWhatComes(void* indexArgument)
{
    unsigned int index = static_cast<unsigned int>(reinterpret_cast<unsigned long>(indexArgument));
    int schedstat = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    char names[kTakenAtOnce][256];
    DisposalWay ways[kTakenAtOnce];
    pthread_mutex_lock(&erasers.lock);
    for (;;) {
        // A worker past the count that pays waits, unless the last names are gone.
        bool left = erasers.taken != erasers.handed;
        if (stopping.load() || (!left && erasers.closing))
            break;
        if (!left || index >= erasers.working) {
            pthread_cond_wait(&erasers.work, &erasers.lock);
            continue;
        }
        const Store& store = erasers.stores[1 - erasers.filling];
        unsigned int n = 0;
        for (; n < kTakenAtOnce && erasers.taken != erasers.handed; ++n, ++erasers.taken) {
            const Entry& entry = store.entries[erasers.taken];
            strcpy(names[n], &store.names[entry.name]);
            ways[n] = entry.way;
        }
        if (erasers.taken == erasers.handed) {
            if (erasers.producerWaits) {
                erasers.producerWaits = false;
                pthread_cond_signal(&erasers.room);
            }
            if (erasers.closing)
                pthread_cond_broadcast(&erasers.work);
        }
        if (erasers.pace.start == 0)
            erasers.pace.start = Now();
        // Calls are timed until they are seen to wait; in turns, the turns' own waits would count.
        // A lone worker has no look-ups to run side by side.
        bool inTurn = erasers.waiting && erasers.working > 1;
        ThreadTimes from;
        if (inTurn) {
            JoinLookUpTurn(erasers.turns, erasers.lock);
            pthread_mutex_unlock(&erasers.lock);
            LookUp(names, n);
            pthread_mutex_lock(&erasers.lock);
            AwaitDisposalTurn(erasers.turns, erasers.lock);
        } else {
            from = TimesOf(schedstat);
        }
        pthread_mutex_unlock(&erasers.lock);
        unsigned long long start = Now();
        Outcome outcomes[kTakenAtOnce];
        unsigned int done = DisposeTaken(names, ways, n, outcomes);
        unsigned long long now = Now();
        ThreadTimes to = inTurn ? from : TimesOf(schedstat);
        pthread_mutex_lock(&erasers.lock);
        if (inTurn)
            EndDisposalTurn(erasers.turns);
        for (unsigned int i = 0; i < done; ++i)
            if (outcomes[i] != kDisposed)
                KeepUndisposed(names[i], outcomes[i]);
        erasers.gone += done;
        if (done < n)
            break;
        // Calls that wait, twice in a row (once may be a page fault or a reading of the directory),
        // start the turns, and a probe of more workers. Judged while one works: workers side by
        // side wait for each other too.
        if (!inTurn && !erasers.waiting && erasers.working == 1)
            erasers.waited = Waited(n, now - start, from, to) ? erasers.waited + 1 : 0;
        if (erasers.waited == 2) {
            erasers.waited = 0;
            erasers.waiting = true;
            if (!erasers.pace.probing)
                Probe(1, true, erasers.pace.best);
        }
        // Timed under the lock, so that periods follow each other.
        now = Now();
        if (now - erasers.pace.start >= kPeriodNs && erasers.gone - erasers.pace.goneAtStart >= kTakenAtOnce * erasers.working)
            JudgePeriod(now);
    }
    // A stop wakes the workers that wait to take names, and a producer that waits for room.
    if (stopping.load()) {
        pthread_cond_broadcast(&erasers.work);
        pthread_cond_broadcast(&erasers.room);
    }
    pthread_mutex_unlock(&erasers.lock);
    if (schedstat >= 0)
        close(schedstat);
    return nullptr;
}

// Whether the run's directory is on a file system that keeps its inodes on a disk, in tables that
// a walk in inode order reads and writes in order.
bool OnDisk()
{
    struct statfs fs;
    if (fstatfs(RunDir, &fs) < 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:   // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// One worker at first; none with one processor, where the caller disposes at once.
void StartErasers()
{
    decided = true;
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0 || CPU_COUNT(&cpus) < 2)
        return;
    erasers.processors = static_cast<unsigned int>(CPU_COUNT(&cpus));
    erasers.batchEntries = kPlainBatchEntries;
    erasers.mostBatchEntries = OnDisk() ? kSortedBatchEntries : kPlainBatchEntries;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_mutex_lock(&erasers.lock);
    SetWorking(1);
    started = erasers.count > 0;
    pthread_mutex_unlock(&erasers.lock);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Hands the filled store on, its names in the order of their inode numbers, once the workers have
// taken every name of the one handed on before; none once they stop, and the store is emptied.
void HandOnBatch()
{
    Store& store = erasers.stores[erasers.filling];
    std::sort(store.entries, store.entries + store.count,
              [](const Entry& a, const Entry& b) { return a.inode < b.inode; });
    pthread_mutex_lock(&erasers.lock);
    while (erasers.taken != erasers.handed && !stopping.load()) {
        erasers.producerWaits = true;
        pthread_cond_wait(&erasers.room, &erasers.lock);
    }
    if (stopping.load()) {
        pthread_mutex_unlock(&erasers.lock);
        store.count = store.used = 0;
        return;
    }
    erasers.handed = store.count;
    erasers.taken = 0;
    erasers.filling = 1 - erasers.filling;
    pthread_cond_broadcast(&erasers.work);
    pthread_mutex_unlock(&erasers.lock);
    Store& next = erasers.stores[erasers.filling];
    next.count = next.used = 0;
    erasers.batchEntries = std::min(2 * erasers.batchEntries, erasers.mostBatchEntries);
}

}  // namespace

bool HandToErasers(const char* name, DisposalWay way, unsigned long long inode)
{
    if (!decided)
        StartErasers();
    if (!started)
        return false;
    Store& store = erasers.stores[erasers.filling];
    unsigned int size = static_cast<unsigned int>(strlen(name)) + 1;
    if (store.count == erasers.batchEntries || size > kBatchNameBytes - store.used)
        HandOnBatch();
    Store& filled = erasers.stores[erasers.filling];
    filled.entries[filled.count++] = {inode, filled.used, way};
    memcpy(&filled.names[filled.used], name, size);
    filled.used += size;
    return true;
}

bool TakeFromErasers(char (&name)[256], Outcome* outcome)
{
    pthread_mutex_lock(&erasers.lock);
    bool any = erasers.undisposedTaken < erasers.undisposedUsed;
    if (any) {
        const char* at = &erasers.undisposed[erasers.undisposedTaken];
        *outcome = static_cast<Outcome>(at[0]);
        strcpy(name, at + 1);
        erasers.undisposedTaken += static_cast<unsigned int>(strlen(at + 1)) + 2;
    } else {
        erasers.undisposedUsed = erasers.undisposedTaken = 0;
    }
    pthread_mutex_unlock(&erasers.lock);
    return any;
}

void StopErasers()
{
    stopping.store(true);
}

void FinishErasers()
{
    if (!started) {
        decided = false;
        return;
    }
    if (erasers.stores[erasers.filling].count > 0)
        HandOnBatch();
    pthread_mutex_lock(&erasers.lock);
    erasers.closing = true;
    pthread_cond_broadcast(&erasers.work);
    pthread_mutex_unlock(&erasers.lock);
    // Workers may start others until the last has ended.
    for (unsigned int i = 0;; ++i) {
        pthread_mutex_lock(&erasers.lock);
        bool more = i < erasers.count;
        pthread_mutex_unlock(&erasers.lock);
        if (!more)
            break;
        pthread_join(erasers.threads[i], nullptr);
    }
    // What was not disposed of stays to be taken.
    Erasers& e = erasers;
    e.stores[0].count = e.stores[0].used = e.stores[1].count = e.stores[1].used = 0;
    e.filling = e.handed = e.taken = e.gone = e.count = e.working = e.waited = 0;
    e.closing = e.waiting = e.producerWaits = false;
    e.pace = Pace();
    decided = started = false;
}
