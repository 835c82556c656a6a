// The Linux host's directory search, disposal and current directory, run against the real file system.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/linux/files.h"
#include "host/linux/turns.h"
#include "tests/linux/as_user.h"

namespace {

typedef std::map<std::string, unsigned> Found;   // name -> attribute byte
typedef std::set<std::string> Names;

std::string Str(const Text& t)
{
    return std::string(reinterpret_cast<const char*>(t.ch), t.len);
}

Text Txt(const std::string& s)
{
    return MakeText(s.c_str());
}

// An entry of that name, as no search delivered it: its inode number is not known.
DirEntry Entry(const std::string& name)
{
    DirEntry entry{};
    entry.name = Txt(name);
    return entry;
}

int OpenFds()
{
    int count = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d) != nullptr)
        ++count;
    closedir(d);
    return count;
}

// Each test works in a folder of its own, which is its current directory and the run's directory
// while it runs.
class HostFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vorn-host-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_NE(getcwd(before, sizeof before), nullptr);
        EnterRunDirectory(dir);
    }

    // Makes the folder the current directory, and the run's directory as at start-up.
    static void EnterRunDirectory(const std::string& path)
    {
        ASSERT_EQ(chdir(path.c_str()), 0) << path;
        HoldRunDirectory();
    }

    void TearDown() override
    {
        ASSERT_EQ(chdir(before), 0);
        nftw(dir.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
             FTW_DEPTH | FTW_PHYS);
    }

    static void File(const std::string& name, mode_t mode = 0644)
    {
        int fd = open(name.c_str(), O_CREAT | O_WRONLY, mode);
        ASSERT_GE(fd, 0) << name;
        close(fd);
        ASSERT_EQ(chmod(name.c_str(), mode), 0);
    }

    static void Dir(const std::string& name, mode_t mode = 0755)
    {
        ASSERT_EQ(mkdir(name.c_str(), mode), 0) << name;
    }

    static void Link(const std::string& target, const std::string& name)
    {
        ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0) << name;
    }

    static bool Exists(const std::string& name)
    {
        struct stat st;
        return lstat(name.c_str(), &st) == 0;
    }

    // Every entry a search for the pattern delivers.
    static Found Search(const std::string& pattern, unsigned char mask = kSearchMask)
    {
        Found found;
        DirEntry entry;
        for (unsigned status = FindFirst(Txt(pattern), mask, &entry); status == 0; status = FindNext(&entry))
            EXPECT_TRUE(found.emplace(Str(entry.name), entry.attr).second) << "delivered twice: " << Str(entry.name);
        FindClose(&entry);
        return found;
    }

    static Names NamesOf(const Found& found)
    {
        Names names;
        for (const auto& f : found)
            names.insert(f.first);
        return names;
    }

    std::string dir;
    char before[PATH_MAX];
};

TEST_F(HostFiles, AttributeOfEachKindOfEntry)
{
    File("file");
    File("readonly", 0444);
    File(".dot");
    File(".dotro", 0400);
    Dir("dir");
    Dir(".dotdir");
    Dir("rodir", 0555);
    Link("file", "link_file");
    Link("dir", "link_dir");
    Link("readonly", "link_ro");
    Link("nowhere", "dangling");
    ASSERT_EQ(mkfifo("fifo", 0644), 0);

    // A directory is 0x10 alone, and so is a link to one, which stays as a directory does;
    // everything else, links not followed, is 0x20 with read-only and hidden added. "." and ".."
    // are not delivered.
    const Found all = {{"file", 0x20}, {"readonly", 0x21}, {".dot", 0x22}, {".dotro", 0x23},
                       {"dir", 0x10}, {".dotdir", 0x10}, {"rodir", 0x10}, {"link_file", 0x20},
                       {"link_dir", 0x10}, {"link_ro", 0x20}, {"dangling", 0x20}, {"fifo", 0x20}};
    EXPECT_EQ(Search("*.*"), all);
    EXPECT_EQ(Search(dir + "/*.*"), all);
    EXPECT_EQ(Search("./*.*"), all);

    // Without the read-only bit in the mask the search may leave it clear, and this host does; a
    // name without wildcards is looked up alone, with the same attributes.
    const unsigned char noReadOnly = kSearchMask & ~kReadOnly;
    Found cleared;
    for (const auto& f : all)
        cleared.emplace(f.first, f.second & ~kReadOnly);
    EXPECT_EQ(Search("*.*", noReadOnly), cleared);
    for (const auto& f : all) {
        EXPECT_EQ(Search(f.first), Found({f})) << f.first;
        EXPECT_EQ(Search(f.first, noReadOnly), Found({{f.first, f.second & ~kReadOnly}})) << f.first;
    }

    // The mask admits hidden entries and directories only when it holds their bits.
    const struct {
        unsigned char mask;
        Names names;
    } masks[] = {
        {0x00, {"file", "readonly", "link_file", "link_ro", "dangling", "fifo"}},
        {0x02, {"file", "readonly", "link_file", "link_ro", "dangling", "fifo", ".dot", ".dotro"}},
        {0x10, {"file", "readonly", "link_file", "link_dir", "link_ro", "dangling", "fifo", "dir", ".dotdir",
                "rodir"}},
    };
    for (const auto& m : masks)
        EXPECT_EQ(NamesOf(Search("*.*", m.mask)), m.names) << "mask " << int(m.mask);
}

TEST_F(HostFiles, WildcardRules)
{
    const Names all = {"a.txt", "B.TXT", "readme", "archive.tar.txt", ".profile", "ab", "abc", "Makefile",
                       "\xC3\xA9.txt"};
    for (const auto& name : all)
        File(name);
    Dir("sub");
    File("sub/x.c");
    File("sub/y.h");
    Names everything = all;
    everything.insert("sub");

    const struct {
        std::string pattern;
        Names names;
    } cases[] = {
        {"*.*", everything},
        {"*", everything},
        // A name without wildcards is looked up as given: case matters, as it does to the file system.
        {"a.txt", {"a.txt"}},
        {"A.TXT", {}},
        {"B.TXT", {"B.TXT"}},
        {"b.txt", {}},
        {"Makefile", {"Makefile"}},
        {"makefile", {}},
        {"makefil?", {"Makefile"}},
        // '*' is any run, '.' included, so these three find the same.
        {"*.txt", {"a.txt", "B.TXT", "archive.tar.txt", "\xC3\xA9.txt"}},
        {"*txt", {"a.txt", "B.TXT", "archive.tar.txt", "\xC3\xA9.txt"}},
        {"*.TXT", {"a.txt", "B.TXT", "archive.tar.txt", "\xC3\xA9.txt"}},
        {"*.*.*", {"archive.tar.txt"}},
        {"?b", {"ab"}},
        {"a?", {"ab"}},
        {"A??", {"abc"}},
        {"a*", {"a.txt", "ab", "abc", "archive.tar.txt"}},
        {"*E", {"readme", "Makefile", ".profile"}},
        {"m*e", {"Makefile"}},
        {".*", {".profile"}},
        // Only A-Z are compared without regard to case.
        {"\xC3\x89.TXT", {}},
        {"*.zzz", {}},
        {"", {}},
        {"sub", {"sub"}},
        {"sub/*.C", {"x.c"}},
        {dir + "/SUB/x.c", {}},   // the directory part is the file system's, case and all
        {dir + "/sub/?.*", {"x.c", "y.h"}},
        {"nosuch/*.*", {}},
        {"a.txt/*.*", {}},
    };
    for (const auto& c : cases) {
        DirEntry entry;
        unsigned status = FindFirst(Txt(c.pattern), kSearchMask, &entry);
        FindClose(&entry);
        EXPECT_EQ(status == 0, !c.names.empty()) << c.pattern;
        EXPECT_EQ(NamesOf(Search(c.pattern)), c.names) << c.pattern;
    }
}

// Each entry the search delivers, read or looked up, holds its inode number, which the erasers
// sort their batches by.
TEST_F(HostFiles, TheEntryHoldsItsInode)
{
    File("a");
    File("b");
    auto inode = [](const char* name) {
        struct stat st;
        EXPECT_EQ(lstat(name, &st), 0) << name;
        return static_cast<unsigned long long>(st.st_ino);
    };
    DirEntry entry;
    for (const std::string pattern : {"*", "b"}) {
        Names seen;
        for (unsigned status = FindFirst(Txt(pattern), kSearchMask, &entry); status == 0; status = FindNext(&entry)) {
            const std::string name = Str(entry.name);
            seen.insert(name);
            EXPECT_EQ(entry.search.inode, inode(name.c_str())) << pattern << " " << name;
        }
        FindClose(&entry);
        EXPECT_EQ(seen, pattern == "*" ? Names({"a", "b"}) : Names({"b"}));
    }
}

TEST_F(HostFiles, DisposalDeletesFilesAndLinksOnly)
{
    File("file");
    File(".hidden");
    File("readonly", 0444);
    Dir("full");
    File("full/inner");
    Dir("empty");
    Dir("rodir", 0555);
    Dir("target_dir");
    File("target_dir/inner");
    File("target_ro", 0444);
    Link("file2", "link_file");
    File("file2");
    Link("target_dir", "link_dir");
    Link("target_ro", "link_ro");
    Link("nowhere", "dangling");
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    std::string longName(251, 'n');
    longName += ".txt";
    File(longName);

    const struct {
        std::string name;
        Outcome outcome;
    } cases[] = {
        {"file", kDisposed},       {".hidden", kDisposed},  {"readonly", kStayedReadOnly},
        {"full", kStayed},         {"empty", kStayed},      {"rodir", kStayed},
        {"link_file", kDisposed},  {"link_dir", kDisposed}, {"link_ro", kDisposed},
        {"dangling", kDisposed},   {"fifo", kDisposed},     {longName, kDisposed},
        {"missing", kAlreadyGone}, {"full/inner", kStayed}, {"./file2", kStayed}, {"", kStayed},
    };
    // A judgement first, which changes nothing and tells what the deletion then does.
    for (const auto& c : cases) {
        bool existed = Exists(c.name);
        EXPECT_EQ(DisposeFile(Entry(c.name), kDelete, kJudge), c.outcome) << c.name;
        EXPECT_EQ(Exists(c.name), existed) << c.name;
        EXPECT_EQ(DisposeFile(Entry(c.name), kDelete, kAwait), c.outcome) << c.name;
        EXPECT_EQ(Exists(c.name), existed && c.outcome != kDisposed) << c.name;
    }
    // What the links pointed to, and what the folders held, is still there.
    for (const char* kept : {"file2", "target_dir/inner", "target_ro", "full/inner"})
        EXPECT_TRUE(Exists(kept)) << kept;
}

// The disposal judges the entry as it is when it comes, not as the search saw it: a prompt or a
// blocked write may lie between the two.
TEST_F(HostFiles, DisposalJudgesTheEntryAsItIsNow)
{
    const struct {
        std::string name;
        unsigned char attrAtSearch;
        void (*change)(const std::string&);
        Outcome outcome;
    } cases[] = {
        {"late", kArchive, [](const std::string& n) { ASSERT_EQ(chmod(n.c_str(), 0444), 0); }, kStayedReadOnly},
        {"freed", kArchive | kReadOnly, [](const std::string& n) { ASSERT_EQ(chmod(n.c_str(), 0644), 0); }, kDisposed},
        {"swapped", kArchive, [](const std::string& n) { ASSERT_EQ(unlink(n.c_str()), 0); Dir(n); }, kStayed},
        {"gone", kArchive, [](const std::string& n) { ASSERT_EQ(unlink(n.c_str()), 0); }, kAlreadyGone},
    };
    for (const auto& c : cases) {
        File(c.name, c.attrAtSearch & kReadOnly ? 0444 : 0644);
        DirEntry entry;
        ASSERT_EQ(FindFirst(Txt(c.name), kSearchMask, &entry), 0u) << c.name;
        FindClose(&entry);
        EXPECT_EQ(entry.attr, c.attrAtSearch) << c.name;
        c.change(c.name);
        EXPECT_EQ(DisposeFile(entry, kDelete, kJudge), c.outcome) << c.name;
        EXPECT_EQ(DisposeFile(entry, kDelete, kAwait), c.outcome) << c.name;
        EXPECT_EQ(Exists(c.name), c.outcome != kDisposed && c.outcome != kAlreadyGone) << c.name;
    }
}

// Sets an entry's inode flags (immutable, append-only); false where the file system has none.
bool SetInodeFlags(const std::string& path, int flags)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    bool set = fd >= 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        close(fd);
    return set;
}

struct JudgedCase {
    std::string folder, name;
    Outcome outcome;
};

// In each case's folder as the run's directory: what the judgement says, then what the deletion
// does; an empty text when both are the outcome wanted and the file went exactly when it should.
std::string JudgeThenDelete(const std::vector<JudgedCase>& cases)
{
    std::string failures;
    for (const auto& c : cases) {
        if (chdir(c.folder.c_str()) != 0)
            return "cannot enter " + c.folder;
        HoldRunDirectory();
        Outcome judged = DisposeFile(Entry(c.name), kDelete, kJudge);
        Outcome done = DisposeFile(Entry(c.name), kDelete, kAwait);
        struct stat st;
        bool gone = lstat(c.name.c_str(), &st) != 0;
        if (judged != c.outcome || done != c.outcome || gone != (c.outcome == kDisposed))
            failures += c.folder + "/" + c.name + ": judged " + std::to_string(judged) + ", then " +
                        std::to_string(done) + (gone ? ", gone" : ", there") + "; wanted " +
                        std::to_string(c.outcome) + "\n";
        if (chdir("..") != 0)
            return "cannot leave " + c.folder;
    }
    return failures;
}

// A listing's judgement is what the deletion then does, as the kernel decides it: the folder's
// write and search permission, its sticky bit, immutable and append-only entries. The user
// without privileges is nobody; root passes the permission and sticky checks, never the flags.
TEST_F(HostFiles, JudgementIsWhatTheDeletionDoes)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of other users";
    ASSERT_EQ(chmod(".", 0755), 0);
    const struct {
        const char* name;
        mode_t mode;
        uid_t owner;
    } folders[] = {
        {"shut", 0755, 0},       {"open", 0777, 0},
        {"sticky", 01777, 0},    {"stickymine", 01777, kNobody},
        {"flags", 0777, 0},      {"appendonly", 0777, 0},
    };
    for (const auto& f : folders) {
        Dir(f.name);
        ASSERT_EQ(chmod(f.name, f.mode), 0);
        ASSERT_EQ(chown(f.name, f.owner, f.owner), 0);
    }
    const struct {
        std::string path;
        uid_t owner;
        mode_t mode;
    } files[] = {
        {"shut/f", kNobody, 0644},       {"open/theirs", 0, 0644},
        {"open/ro", kNobody, 0444},      {"sticky/mine", kNobody, 0644},     {"sticky/theirs", 0, 0644},
        {"sticky/other", 1234, 0644},    {"stickymine/theirs", 0, 0644},     {"flags/immutable", kNobody, 0666},
        {"flags/appends", kNobody, 0666}, {"appendonly/f", kNobody, 0666},
    };
    for (const auto& f : files) {
        File(f.path, f.mode);
        ASSERT_EQ(chown(f.path.c_str(), f.owner, f.owner), 0);
    }
    const bool haveFlags = SetInodeFlags("flags/immutable", FS_IMMUTABLE_FL) &&
                           SetInodeFlags("flags/appends", FS_APPEND_FL) &&
                           SetInodeFlags("appendonly", FS_APPEND_FL);
    struct ClearFlags {
        ~ClearFlags()
        {
            for (const char* path : {"flags/immutable", "flags/appends", "appendonly"})
                SetInodeFlags(path, 0);
        }
    } clearFlags;

    std::vector<JudgedCase> asNobody = {
        {"shut", "f", kStayedDenied},
        {"open", "theirs", kDisposed},         {"open", "ro", kStayedReadOnly},
        {"sticky", "mine", kDisposed},         {"sticky", "theirs", kStayedDenied},
        {"sticky", "other", kStayedDenied},    {"stickymine", "theirs", kDisposed},
    };
    if (haveFlags)
        asNobody.insert(asNobody.end(), {{"flags", "immutable", kStayedDenied},
                                         {"flags", "appends", kStayedDenied},
                                         {"appendonly", "f", kStayedDenied}});
    EXPECT_EXIT(
        {
            if (!BecomeNobody())
                _exit(2);
            std::string failures = JudgeThenDelete(asNobody);
            fprintf(stderr, "%s", failures.c_str());
            _exit(failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    std::vector<JudgedCase> asRoot = {{"shut", "f", kDisposed}, {"sticky", "other", kDisposed}};
    if (haveFlags)
        asRoot.insert(asRoot.end(), {{"flags", "immutable", kStayedDenied}, {"appendonly", "f", kStayedDenied}});
    EXPECT_EQ(JudgeThenDelete(asRoot), "");
}

// Signals of a worker thread that are blocked, from the kernel's account of the thread.
unsigned long long BlockedSignals(const std::string& task)
{
    FILE* f = fopen(("/proc/self/task/" + task + "/status").c_str(), "r");
    unsigned long long blocked = 0;
    char line[256];
    while (f != nullptr && fgets(line, sizeof line, f) != nullptr)
        if (sscanf(line, "SigBlk: %llx", &blocked) == 1)
            break;
    if (f != nullptr)
        fclose(f);
    return blocked;
}

// The threads of the process other than the main one.
std::vector<std::string> OtherThreads()
{
    std::vector<std::string> tasks;
    DIR* d = opendir("/proc/self/task");
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' && atoi(e->d_name) != getpid())
            tasks.push_back(e->d_name);
    closedir(d);
    return tasks;
}

// What the disposals that left their file told: by the call's outcome, or by TakeUndisposed, which
// is asked after each call as the driver asks it. Each name is told once.
using Told = std::map<std::string, Outcome>;

void TakeTold(Told* told)
{
    Text name;
    Outcome outcome;
    while (TakeUndisposed(&name, &outcome)) {
        EXPECT_TRUE(told->emplace(Str(name), outcome).second) << Str(name);
    }
}

Outcome DisposeTelling(const DirEntry& entry, Told* told)
{
    Outcome outcome = DisposeFile(entry, kDelete, kMayQueue);
    if (outcome != kQueued && outcome != kDisposed) {
        EXPECT_TRUE(told->emplace(Str(entry.name), outcome).second) << Str(entry.name);
    }
    TakeTold(told);
    return outcome;
}

// Queued deletions run on workers, at most 16 (how many pays depends on the machine's load), none
// with one processor, where each is done at once; after FinishDisposing every file
// is gone, what the deletion refuses is still there, and each refusal is told once, with its
// reason; so is a name already gone. More names than the queue holds make the producer wait for
// room, and the last batch, not full, goes at FinishDisposing. Names come as a search delivers
// them, each with its inode number, and again without one.
TEST_F(HostFiles, QueuedDeletions)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const int processors = CPU_COUNT(&all);
    std::set<int> rounds = {1, std::min(2, processors), processors};
    for (int count : rounds) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0, taken = 0; taken < count; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &some);
                ++taken;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);

        File("keep");
        File("readonly", 0444);
        Dir("dir");
        std::vector<std::string> erased;
        for (int i = 0; i < 3000; ++i) {
            erased.push_back("f" + std::to_string(i));
            File(erased.back());
        }
        const Outcome handedOn = count == 1 ? kDisposed : kQueued;
        Told told;
        DirEntry entry;
        Names searched;
        for (unsigned status = FindFirst(Txt("f1*"), kSearchMask, &entry); status == 0; status = FindNext(&entry)) {
            EXPECT_EQ(DisposeTelling(entry, &told), handedOn) << Str(entry.name);
            searched.insert(Str(entry.name));
        }
        FindClose(&entry);
        EXPECT_EQ(searched.size(), 1111u);
        for (const auto& name : erased) {
            if (searched.count(name) == 0) {
                EXPECT_EQ(DisposeTelling(Entry(name), &told), handedOn) << name;
            }
        }
        for (const char* refused : {"readonly", "dir", "dir/x", "missing"}) {
            EXPECT_NE(DisposeTelling(Entry(refused), &told), kDisposed) << refused;
        }

        const std::vector<std::string> workers = OtherThreads();
        if (count == 1)
            EXPECT_TRUE(workers.empty());
        else
            EXPECT_TRUE(!workers.empty() && workers.size() <= 16) << workers.size() << " workers";
        const unsigned long long kHandled = 1ull << (SIGHUP - 1) | 1ull << (SIGINT - 1) | 1ull << (SIGQUIT - 1) |
                                            1ull << (SIGTERM - 1) | 1ull << (SIGTSTP - 1) | 1ull << (SIGCONT - 1) |
                                            1ull << (SIGWINCH - 1);
        for (const auto& task : workers)
            EXPECT_EQ(BlockedSignals(task) & kHandled, kHandled) << "thread " << task;

        FinishDisposing();
        TakeTold(&told);
        EXPECT_EQ(told, (Told{{"readonly", kStayedReadOnly}, {"dir", kStayed}, {"dir/x", kStayed},
                              {"missing", kAlreadyGone}}))
            << count << " processors";
        // A joined thread may linger in /proc for a moment after its join has returned.
        for (int i = 0; i < 1000 && !OtherThreads().empty(); ++i)
            usleep(1000);
        EXPECT_TRUE(OtherThreads().empty());
        EXPECT_EQ(NamesOf(Search("*.*")), Names({"keep", "readonly", "dir"})) << count << " processors";
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        ASSERT_EQ(chmod("readonly", 0644), 0);
        ASSERT_EQ(unlink("readonly"), 0);
        ASSERT_EQ(unlink("keep"), 0);
        ASSERT_EQ(rmdir("dir"), 0);
    }
}

// More refusals than the erasers hold names at once, among deletions: every one is told, with its
// reason, and nothing of the files that went.
TEST_F(HostFiles, EveryRefusalOfTheErasersIsTold)
{
    Told told, refusals;
    for (int i = 0; i < 1500; ++i) {
        File("r" + std::to_string(i), 0444);
        File("f" + std::to_string(i));
        refusals["r" + std::to_string(i)] = kStayedReadOnly;
        EXPECT_NE(DisposeTelling(Entry("r" + std::to_string(i)), &told), kDisposed);
        EXPECT_NE(DisposeTelling(Entry("f" + std::to_string(i)), &told), kStayed);
    }
    FinishDisposing();
    TakeTold(&told);
    EXPECT_EQ(told, refusals);
    EXPECT_EQ(NamesOf(Search("f*")), Names());
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ(unlink(("r" + std::to_string(i)).c_str()), 0);
}

TEST_F(HostFiles, EntriesErasedWhileTheSearchIsOpen)
{
    Names made;
    for (int i = 0; i < 300; ++i) {
        char name[8];
        snprintf(name, sizeof name, "f%03d", i);
        File(name);
        made.insert(name);
    }
    Names seen;
    DirEntry entry;
    for (unsigned status = FindFirst(Txt(dir + "/*.*"), kSearchMask, &entry); status == 0;
         status = FindNext(&entry)) {
        EXPECT_TRUE(seen.insert(Str(entry.name)).second);
        EXPECT_EQ(DisposeFile(entry, kDelete, kAwait), kDisposed);
    }
    FindClose(&entry);
    EXPECT_EQ(seen, made);
    EXPECT_TRUE(Search("*.*").empty());
}

TEST_F(HostFiles, FindCloseAfterEveryKindOfSearch)
{
    File("a");
    File("b");
    int fds = OpenFds();
    for (int i = 0; i < 50; ++i) {
        DirEntry entry;
        EXPECT_NE(FindFirst(Txt("nosuch/*.*"), kSearchMask, &entry), 0u);
        FindClose(&entry);
        EXPECT_NE(FindFirst(Txt("*.zzz"), kSearchMask, &entry), 0u);
        FindClose(&entry);
        EXPECT_EQ(FindFirst(Txt("*.*"), kSearchMask, &entry), 0u);
        FindClose(&entry);
        EXPECT_NE(FindNext(&entry), 0u);   // a closed search delivers nothing more
        FindClose(&entry);
    }
    EXPECT_EQ(OpenFds(), fds);
}

TEST_F(HostFiles, CurrentDirectory)
{
    char real[PATH_MAX];
    ASSERT_NE(realpath(dir.c_str(), real), nullptr);
    EXPECT_EQ(Str(GetCurDir(0)), real);

    // A path too long for the sweep's pattern is given as ".", which still names this folder.
    std::string deep = real;
    for (int i = 0; i < 5; ++i) {
        deep += "/" + std::string(50, char('d' + i));
        Dir(deep);
    }
    EnterRunDirectory(deep);
    EXPECT_EQ(Str(GetCurDir(0)), ".");
    File("x");
    EXPECT_EQ(NamesOf(Search(Str(GetCurDir(0)) + "/*.*")), Names({"x"}));

    EnterRunDirectory("/");
    EXPECT_EQ(Str(GetCurDir(0)), "/");
}

// Whatever the process's current directory becomes, the run keeps to the directory it started in.
TEST_F(HostFiles, OneDirectoryForTheWholeRun)
{
    File("x");
    File("y");
    Dir("elsewhere");
    File("elsewhere/x");
    File("elsewhere/z");
    const std::string start = Str(GetCurDir(0));
    ASSERT_EQ(chdir("elsewhere"), 0);

    EXPECT_EQ(Str(GetCurDir(0)), start);
    EXPECT_TRUE(IsRunDirectory(Txt("./"), Txt(start + "/")));
    EXPECT_FALSE(IsRunDirectory(Txt("elsewhere/"), Txt(start + "/")));
    EXPECT_EQ(NamesOf(Search("*.*")), Names({"x", "y", "elsewhere"}));
    EXPECT_EQ(NamesOf(Search("z")), Names());
    EXPECT_EQ(DisposeFile(Entry("x"), kDelete, kAwait), kDisposed);
    EXPECT_EQ(DisposeFile(Entry("z"), kDelete, kAwait), kAlreadyGone);
    EXPECT_NE(DisposeFile(Entry("y"), kDelete, kMayQueue), kStayed);
    FinishDisposing();
    Text left;
    Outcome outcome;
    EXPECT_FALSE(TakeUndisposed(&left, &outcome));
    EXPECT_TRUE(Exists("x"));
    EXPECT_TRUE(Exists("z"));
    EXPECT_FALSE(Exists("../x"));
    EXPECT_FALSE(Exists("../y"));
}

// A keep pattern's directory part is the run's directory exactly when, followed through links as
// the kernel does, it reaches that very directory: case matters, and ".." goes up from where a
// link leads, not from where its name stands.
TEST_F(HostFiles, DirectoryPartsByDeviceAndInode)
{
    Dir("Photos");
    Dir("photos");
    Dir("Photos/sub");
    Link("../photos", "Photos/linksub");
    Link(".", "Photos/here");
    File("Photos/a.txt");
    Link("Photos", "link");
    char real[PATH_MAX];
    ASSERT_NE(realpath("Photos", real), nullptr);
    // Entered as a shell does when the user is in the folder through its link.
    EnterRunDirectory(dir + "/link");

    const struct {
        std::string part;
        bool here;
    } cases[] = {
        {"./", true},
        {"././", true},
        {"../Photos/", true},
        {"../photos/", false},        // its case twin
        {"../PHOTOS/", false},        // missing: no folder has that case
        {"../link/", true},           // the link the current directory was entered through
        {"sub/", false},
        {"sub/../", true},
        {"linksub/", false},
        {"linksub/../", false},       // the parent of photos, reached through the link
        {"here/", true},
        {"nosub/../", false},         // missing, though the text would lead back here
        {"a.txt/", false},            // a file, no directory
        {"../", false},
        {std::string(real) + "/", true},
        {dir + "/link/", true},
        {dir + "/photos/", false},
        {"/", false},
    };
    const Text curDir = Txt(std::string(real) + "/");
    for (const auto& c : cases)
        EXPECT_EQ(IsRunDirectory(Txt(c.part), curDir), c.here) << c.part;
}

// A search reports "no more files" when there is nothing (more) to find, and another status when
// the directory cannot be read, so that the sweep never takes an unreadable folder for an empty one.
TEST_F(HostFiles, SearchStatus)
{
    File("a.txt");
    File("readonly", 0444);
    Dir("sub");
    for (const char* pattern : {"*.zzz", "nosuch", "A.TXT", ".", "..", "", "sub/", "nosuch/*.*", "nosuch/a.txt",
                                "a.txt/*.*", "a.txt/x"}) {
        DirEntry entry;
        EXPECT_EQ(FindFirst(Txt(pattern), kSearchMask, &entry), kNoMoreFiles) << pattern;
        FindClose(&entry);
    }
    DirEntry entry;
    ASSERT_EQ(FindFirst(Txt("a.txt"), kSearchMask, &entry), 0u);
    EXPECT_EQ(FindNext(&entry), kNoMoreFiles);
    FindClose(&entry);

    // Folders this user may not read. Root may read any, so the check runs as nobody.
    Dir("shut", 0311);
    Dir("shut/inner");
    Dir("unsearchable", 0644);
    ASSERT_EQ(chmod(".", 0755), 0);
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && !BecomeNobody())
                _exit(2);
            bool failedAll = true;
            auto searchFails = [&](const char* pattern) {
                DirEntry entry;
                unsigned status = FindFirst(Txt(pattern), kSearchMask, &entry);
                FindClose(&entry);
                if (status == 0 || status == kNoMoreFiles) {
                    fprintf(stderr, "%s: status %u\n", pattern, status);
                    failedAll = false;
                }
            };
            searchFails("shut/*.*");
            searchFails("unsearchable/x");
            if (chdir("shut") != 0)
                _exit(3);
            HoldRunDirectory();
            searchFails("*.*");
            searchFails("inner");
            _exit(failedAll ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

// Workers that join the turns at different times, and leave them after different numbers of
// rounds: no look-up runs while a disposal does, and every worker gets through every round.
TEST(Turns, LookUpsAndDisposalsNeverOverlap)
{
    Turns turns;
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    std::atomic<int> lookingUp{0}, disposing{0}, overlaps{0}, rounds{0};
    auto phase = [&](std::atomic<int>& mine, std::atomic<int>& other) {
        ++mine;
        for (int i = 0; i < 3; ++i) {
            overlaps += other.load() != 0;
            usleep(50);
        }
        --mine;
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&, w] {
            usleep(200 * w);
            for (int round = 0; round < 20 + 10 * w; ++round) {
                pthread_mutex_lock(&lock);
                JoinLookUpTurn(turns, lock);
                pthread_mutex_unlock(&lock);
                phase(lookingUp, disposing);
                pthread_mutex_lock(&lock);
                AwaitDisposalTurn(turns, lock);
                pthread_mutex_unlock(&lock);
                phase(disposing, lookingUp);
                pthread_mutex_lock(&lock);
                EndDisposalTurn(turns);
                pthread_mutex_unlock(&lock);
                ++rounds;
            }
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(rounds.load(), 8 * 20 + 10 * 28);
    EXPECT_EQ(turns.lookingUp + turns.disposing, 0u);
    EXPECT_FALSE(turns.disposalTurn);
}
