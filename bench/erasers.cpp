// Prototype erasers of "." for the benchmarks: one thread reads the folder into batches of a
// fixed number of entries, sorted by inode number when asked, and N threads look each entry up
// (fstatat, passing over folders and entries the owner may not write, as the floor's --stat does)
// and unlink it. Two batches at most are held: one read while the other is erased.
// Run as: erasers [--threads N] [--batch B] [--sort] [--no-stat] [--lockstep] PATTERN...
// With --threads 0 the reading thread erases each batch itself; --no-stat leaves the look-up out.
// --lockstep makes the threads take turns together: every thread looks up its next few entries,
// then every thread unlinks them. An unlink holds its folder's lock for its whole call, and a
// look-up waits for that lock, so look-ups overlap each other only while no unlink runs.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kTakenAtOnce = 16;   // entries a worker claims per visit to the lock

struct Entry {
    uint64_t ino;
    uint32_t name;   // offset in the batch's names
};

struct Batch {
    std::vector<Entry> entries;
    std::vector<char> names;
    size_t taken = 0, left = 0;   // claimed by workers, not yet erased
};

int dirFd;
bool lookUp = true;
std::mutex lock;
std::condition_variable work, room;
std::deque<Batch*> ready;
bool closing = false;
Batch batches[2];
unsigned int published = 0;   // batches handed to the workers so far, in turn from batches[]
unsigned int threadCount = 4;
pthread_barrier_t turn;

bool Erasable(const char* name)
{
    struct stat st;
    return !lookUp || (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
                       (st.st_mode & S_IWUSR) != 0);
}

void EraseRange(const Batch& batch, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i) {
        const char* name = &batch.names[batch.entries[i].name];
        if (Erasable(name))
            unlinkat(dirFd, name, 0);
    }
}

void EraseWhatComes()
{
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        work.wait(held, [] { return !ready.empty() || closing; });
        if (ready.empty())
            return;
        Batch* batch = ready.front();
        size_t from = batch->taken;
        size_t to = std::min(from + kTakenAtOnce, batch->entries.size());
        batch->taken = to;
        if (to == batch->entries.size())
            ready.pop_front();
        held.unlock();
        EraseRange(*batch, from, to);
        held.lock();
        batch->left -= to - from;
        if (batch->left == 0)
            room.notify_one();
    }
}

// Thread `index` of the lockstep erasers: in each turn it looks up its share of the next
// threadCount * kTakenAtOnce entries, waits for the others, unlinks what may go, and waits again.
void EraseInLockstep(unsigned int index)
{
    bool erasable[kTakenAtOnce];
    for (unsigned int round = 0;; ++round) {
        {
            std::unique_lock<std::mutex> held(lock);
            work.wait(held, [&] { return published > round || closing; });
            if (published == round)
                return;
        }
        const Batch& batch = batches[round % 2];
        size_t size = batch.entries.size();
        for (size_t base = 0; base < size; base += threadCount * kTakenAtOnce) {
            size_t from = std::min(size, base + index * kTakenAtOnce);
            size_t to = std::min(size, from + kTakenAtOnce);
            for (size_t i = from; i < to; ++i)
                erasable[i - from] = Erasable(&batch.names[batch.entries[i].name]);
            pthread_barrier_wait(&turn);
            for (size_t i = from; i < to; ++i)
                if (erasable[i - from])
                    unlinkat(dirFd, &batch.names[batch.entries[i].name], 0);
            pthread_barrier_wait(&turn);
        }
        if (pthread_barrier_wait(&turn) == PTHREAD_BARRIER_SERIAL_THREAD) {
            std::lock_guard<std::mutex> held(lock);
            batches[round % 2].left = 0;
            room.notify_one();
        }
    }
}

bool Kept(const char* name, int patternCount, char** patterns)
{
    for (int i = 0; i < patternCount; ++i)
        if (fnmatch(patterns[i], name, 0) == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    size_t batchSize = 4096;
    bool sorted = false;
    bool lockstep = false;
    int first = 1;
    for (; first < argc && strncmp(argv[first], "--", 2) == 0; ++first) {
        std::string option = argv[first];
        if (option == "--sort")
            sorted = true;
        else if (option == "--no-stat")
            lookUp = false;
        else if (option == "--lockstep")
            lockstep = true;
        else if (option == "--threads" && first + 1 < argc)
            threadCount = static_cast<unsigned int>(atoi(argv[++first]));
        else if (option == "--batch" && first + 1 < argc)
            batchSize = static_cast<size_t>(atol(argv[++first]));
        else {
            fprintf(stderr, "erasers: unknown option %s\n", argv[first]);
            return 2;
        }
    }
    DIR* dir = opendir(".");
    if (dir == nullptr || batchSize == 0)
        return 1;
    dirFd = dirfd(dir);
    std::vector<std::thread> workers;
    if (lockstep && threadCount > 0)
        pthread_barrier_init(&turn, nullptr, threadCount);
    for (unsigned int i = 0; i < threadCount; ++i) {
        if (lockstep)
            workers.emplace_back(EraseInLockstep, i);
        else
            workers.emplace_back(EraseWhatComes);
    }
    for (Batch& batch : batches) {
        batch.entries.reserve(batchSize);
        batch.names.reserve(batchSize * 16);
    }
    for (unsigned int round = 0;; ++round) {
        Batch& batch = batches[round % 2];
        {
            std::unique_lock<std::mutex> held(lock);
            room.wait(held, [&] { return batch.left == 0; });
        }
        batch.entries.clear();
        batch.names.clear();
        while (batch.entries.size() < batchSize) {
            dirent* entry = readdir(dir);
            if (entry == nullptr)
                break;
            const char* name = entry->d_name;
            if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || Kept(name, argc - first, argv + first))
                continue;
            batch.entries.push_back({entry->d_ino, static_cast<uint32_t>(batch.names.size())});
            batch.names.insert(batch.names.end(), name, name + strlen(name) + 1);
        }
        if (batch.entries.empty())
            break;
        if (sorted)
            std::sort(batch.entries.begin(), batch.entries.end(),
                      [](const Entry& a, const Entry& b) { return a.ino < b.ino; });
        if (workers.empty()) {
            EraseRange(batch, 0, batch.entries.size());
            continue;
        }
        std::lock_guard<std::mutex> held(lock);
        batch.taken = 0;
        batch.left = batch.entries.size();
        if (!lockstep)
            ready.push_back(&batch);
        ++published;
        work.notify_all();
    }
    {
        std::lock_guard<std::mutex> held(lock);
        closing = true;
        work.notify_all();
    }
    for (std::thread& worker : workers)
        worker.join();
    closedir(dir);
    return 0;
}
