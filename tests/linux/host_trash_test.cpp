// The Linux host's trash against the real file system, read back by trash-list and trash-restore.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <limits.h>
#include <sched.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/linux/trash.h"
#include "tests/linux/as_user.h"

extern char** environ;

const char* NameOf(Outcome o)
{
    switch (o) {
    case kDisposed: return "moved";
    case kAlreadyGone: return "gone";
    case kStayed: return "stayed";
    case kStayedReadOnly: return "read-only";
    case kStayedDenied: return "denied";
    case kStayedReadOnlyFs: return "read-only file system";
    case kStayedInUse: return "in use";
    case kStayedNoRoom: return "no room";
    case kStayedTrashElsewhere: return "other file system";
    case kStayedNotYours: return "not yours";
    case kStayedTrashNotFolder: return "not a folder";
    case kStayedTooManyFiles: return "too many open files";
    case kStayedTooLarge: return "file size limit";
    case kStayedRecordStayed: return "record stayed";
    case kInTrashFolder: return "in a trash folder";
    default: return "?";
    }
}

void PrintTo(Outcome o, std::ostream* os)
{
    *os << NameOf(o);
}

namespace {

typedef std::map<std::string, std::string> Contents;   // name -> what it holds
typedef std::set<std::string> Names;

// What an entry holds: a file's bytes, or where a link points.
std::string Read(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return "(missing)";
    char buffer[4096];
    if (S_ISLNK(st.st_mode)) {
        ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
        return "link to " + std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    }
    std::string content;
    int fd = open(path.c_str(), O_RDONLY);
    for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, static_cast<size_t>(n));
    if (fd >= 0)
        close(fd);
    return content;
}

void Write(const std::string& path, const std::string& content, mode_t mode = 0644)
{
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size())) << path;
    close(fd);
}

void Dirs(const std::string& path, mode_t mode = 0755)
{
    for (size_t slash = 1; slash != std::string::npos;) {
        slash = path.find('/', slash + 1);
        std::string part = path.substr(0, slash);
        ASSERT_TRUE(mkdir(part.c_str(), mode) == 0 || errno == EEXIST) << part;
    }
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

Names NamesIn(const std::string& dir)
{
    Names names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d != nullptr ? readdir(d) : nullptr)
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.insert(e->d_name);
    if (d != nullptr)
        closedir(d);
    return names;
}

// Makes the files in the folder, each holding what the table gives; a value "link to X" makes a
// link to X.
void Make(const std::string& dir, const Contents& files)
{
    for (const auto& f : files) {
        std::string path = dir + "/" + f.first;
        if (f.second.rfind("link to ", 0) == 0)
            ASSERT_EQ(symlink(f.second.substr(8).c_str(), path.c_str()), 0) << path;
        else
            Write(path, f.second);
    }
}

std::string Decode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && isxdigit(s[i + 1]) && isxdigit(s[i + 2])) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A record of info/, read back: the name it has in files/, the path it gives (decoded, and made
// absolute from the top of the trash's mount where it is relative) and its date.
struct Record {
    std::string trashName, path, date, text;
};

std::vector<Record> Records(const std::string& trash, const std::string& top = "")
{
    std::vector<Record> records;
    for (const std::string& name : NamesIn(trash + "/info")) {
        const std::string suffix = ".trashinfo";
        EXPECT_GT(name.size(), suffix.size()) << name;
        EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix) << name;
        Record r;
        r.trashName = name.substr(0, name.size() - suffix.size());
        r.text = Read(trash + "/info/" + name);
        std::smatch m;
        static const std::regex kRecord("\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=([^\n]*)\n");
        EXPECT_TRUE(std::regex_match(r.text, m, kRecord)) << r.text;
        if (m.size() == 3) {
            r.path = Decode(m[1]);
            if (!r.path.empty() && r.path[0] != '/')
                r.path = (top == "/" ? "" : top) + "/" + r.path;
            r.date = m[2];
        }
        records.push_back(r);
    }
    return records;
}

// The check every test ends with: each file is either where it was, as it was, or in files/ with
// a record naming its path and nowhere else; and the trash holds nothing else.
void EveryFileInOnePlace(const std::string& dir, const Contents& files, const std::string& trash,
                         const std::string& top = "")
{
    std::map<std::string, std::string> trashed;   // original path -> name in the trash
    for (const Record& r : Records(trash, top)) {
        EXPECT_TRUE(trashed.emplace(r.path, r.trashName).second) << "two records of " << r.path;
        EXPECT_TRUE(Exists(trash + "/files/" + r.trashName)) << "a record without its file: " << r.trashName;
    }
    EXPECT_EQ(NamesIn(trash + "/files").size(), trashed.size()) << "files/ holds entries without records";
    for (const auto& f : files) {
        std::string path = dir + "/" + f.first;
        auto t = trashed.find(path);
        if (Exists(path)) {
            EXPECT_EQ(Read(path), f.second) << path;
            EXPECT_TRUE(t == trashed.end()) << path << " is both in place and in the trash";
        } else {
            ASSERT_TRUE(t != trashed.end()) << path << " is lost";
            EXPECT_EQ(Read(trash + "/files/" + t->second), f.second) << path;
        }
    }
}

// Runs a program with the text on its standard input; what it wrote to standard output.
std::string Run(const std::vector<std::string>& args, const std::string& input = "", int* status = nullptr)
{
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (int fd : {in[0], in[1], out[0], out[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    EXPECT_EQ(spawned, 0) << args[0] << " could not be started: tools/install-deps.sh installs trash-cli";
    if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        ADD_FAILURE() << "input not taken by " << args[0];
    close(in[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int result = -1;
    if (spawned == 0)
        waitpid(pid, &result, 0);
    if (status != nullptr)
        *status = result;
    return output;
}

// The original paths trash-list shows under the folder, each with a date.
Names Listed(const std::string& under)
{
    Names paths;
    std::istringstream lines(Run({"trash-list"}));
    static const std::regex kLine("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)");
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, m, kLine) && m[1].str().rfind(under + "/", 0) == 0)
            paths.insert(m[1]);
    return paths;
}

// Restores one path with trash-restore, which lists what it can restore and asks for its number.
void Restore(const std::string& path)
{
    std::string listing = Run({"trash-restore", path});
    std::smatch m;
    static const std::regex kEntry(" *(\\d+) \\S+ \\S+ (.*)");
    std::string number;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, m, kEntry) && m[2] == path)
            number = m[1];
    ASSERT_FALSE(number.empty()) << "trash-restore does not offer " << path << ":\n" << listing;
    int status;
    Run({"trash-restore", path}, number + "\n", &status);
    EXPECT_EQ(status, 0);
}

// Takes away, while it lives, what lets root pass over a mode, so that a folder's mode holds for
// this thread as it holds for everybody else.
class ModesHold {
public:
    ModesHold()
    {
        syscall(SYS_capget, &header, saved);
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH | 1u << CAP_FOWNER);
        EXPECT_EQ(syscall(SYS_capset, &header, reduced), 0);
    }
    ~ModesHold() { syscall(SYS_capset, &header, saved); }

private:
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2] = {};
};

// Fills the file system the folder is on until it refuses more, then gives back leftOver bytes.
void FillPages(const std::string& dir, off_t leftOver)
{
    int fd = open((dir + "/filler").c_str(), O_CREAT | O_WRONLY, 0644);
    std::string block(4096, 'f');
    off_t size = 0;
    for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;)
        size += n;
    ASSERT_EQ(ftruncate(fd, size - leftOver), 0);
    close(fd);
}

// Each test works in a folder of its own with a home of its own, HOME pointing there.
class HostTrash : public ::testing::Test {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/vorn-trash-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        char real[PATH_MAX];
        ASSERT_NE(realpath(pattern, real), nullptr);
        base = real;
        home = base + "/home";
        Dirs(home);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }

    void TearDown() override
    {
        if (runDir >= 0)
            close(runDir);
        for (auto m = mounts.rbegin(); m != mounts.rend(); ++m)
            umount2(m->c_str(), MNT_DETACH);
        // The tests take write permission from folders; it comes back for the removal.
        nftw(base.c_str(), [](const char* path, const struct stat* st, int, FTW*) {
            return S_ISDIR(st->st_mode) ? chmod(path, 0700) : 0;
        }, 16, FTW_PHYS);
        nftw(base.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
             FTW_DEPTH | FTW_PHYS);
    }

    // The folder as the run's directory, its trash chosen as at the start of a run.
    bool Choose(const std::string& dir)
    {
        if (runDir >= 0)
            close(runDir);
        runDir = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(runDir, 0) << dir;
        return FindTrash(runDir, dir.c_str(), true) == kDisposed;
    }

    // Trashes every file of the table; how many times each outcome came.
    static std::map<Outcome, unsigned> TrashAll(const Contents& files)
    {
        std::map<Outcome, unsigned> outcomes;
        for (const auto& f : files)
            ++outcomes[TrashFile(f.first.c_str(), false)];
        return outcomes;
    }

    // Mounting needs root; a test that mounts skips otherwise. The test process has a mount
    // namespace of its own, so that whatever it mounts goes with it.
    static bool CanMount()
    {
        static int can = -1;
        if (can < 0)
            can = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return can == 1;
    }

    void Mount(const std::string& where, const char* source, const char* type, unsigned long flags, const char* options)
    {
        Dirs(where);
        ASSERT_EQ(mount(source, where.c_str(), type, flags, options), 0) << where << ": " << strerror(errno);
        if ((flags & MS_REMOUNT) == 0)
            mounts.push_back(where);
    }

    void Tmpfs(const std::string& where, const char* options = "size=16m")
    {
        Mount(where, "tmpfs", "tmpfs", 0, options);
    }

    std::string HomeTrash() const { return home + "/.local/share/Trash"; }

    std::string base, home;
    int runDir = -1;
    std::vector<std::string> mounts;
};

#define REQUIRE_MOUNTS()                                                                            \
    do {                                                                                            \
        if (!CanMount())                                                                            \
            GTEST_SKIP() << "mounting a tmpfs needs root and a mount namespace of the test's own";  \
    } while (0)

// Names a file system holds that a trash must write as they are: blanks, '%', characters outside
// ASCII, URL delimiters, a link, and a name too long for ".trashinfo" after it, cut in the middle
// of a character.
const Contents kAwkward = {
    {"plain.txt", "one\n"},
    {"with space", "two"},
    {"100%", "three"},
    {"\xc3\xbc" "n" "\xc3\xaf" "c" "\xc3\xb6" "de", "four"},
    {"#?&=;+", "five"},
    {"link", "link to plain.txt"},
    {std::string(240, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9", "six"},
    {"empty", ""},
};

TEST_F(HostTrash, HomeTrashRoundTrip)
{
    std::string run = base + "/run";
    Dirs(run);
    Make(run, kAwkward);
    time_t before = time(nullptr);
    ASSERT_TRUE(Choose(run));
    EXPECT_EQ(TrashPath(), HomeTrash());
    for (const auto& f : kAwkward)
        EXPECT_EQ(TrashFile(f.first.c_str(), false), kDisposed) << f.first;
    time_t after = time(nullptr);

    // The trash and the folders on the way to it were made, open to their owner alone.
    for (const char* part : {"/.local", "/.local/share", "/.local/share/Trash", "/.local/share/Trash/files",
                             "/.local/share/Trash/info"})
        EXPECT_EQ(ModeOf(home + part), 0700u) << part;
    EXPECT_TRUE(NamesIn(run).empty());
    EveryFileInOnePlace(run, kAwkward, HomeTrash());
    for (const Record& r : Records(HomeTrash())) {
        // Each name in the trash is the file's own, or its start cut before a character, and with
        // ".trashinfo" within a name's limit.
        std::string original = r.path.substr(run.size() + 1);
        EXPECT_EQ(original.rfind(r.trashName, 0), 0u) << r.trashName;
        EXPECT_LE(r.trashName.size() + 10, static_cast<size_t>(NAME_MAX));
        EXPECT_NE(static_cast<unsigned char>(original[r.trashName.size()]) & 0xC0, 0x80) << r.trashName;
        tm date = {};
        ASSERT_NE(strptime(r.date.c_str(), "%Y-%m-%dT%H:%M:%S", &date), nullptr) << r.date;
        date.tm_isdst = -1;
        time_t when = mktime(&date);
        EXPECT_TRUE(when >= before && when <= after) << r.date;
    }

    // Every byte but letters, digits, "-._~" and '/' is written as %XX.
    const std::map<std::string, std::string> encoded = {
        {"with space", "with%20space"},
        {"100%", "100%25"},
        {"#?&=;+", "%23%3F%26%3D%3B%2B"},
        {"\xc3\xbc" "n" "\xc3\xaf" "c" "\xc3\xb6" "de", "%C3%BCn%C3%AFc%C3%B6de"},
        {"plain.txt", "plain.txt"},
    };
    for (const auto& e : encoded)
        EXPECT_NE(Read(HomeTrash() + "/info/" + e.first + ".trashinfo").find("\nPath=" + run + "/" + e.second + "\n"),
                  std::string::npos) << e.second;

    Names paths;
    for (const auto& f : kAwkward)
        paths.insert(run + "/" + f.first);
    EXPECT_EQ(Listed(base), paths);
    Restore(run + "/with space");
    EXPECT_EQ(NamesIn(run), Names{"with space"});
    EveryFileInOnePlace(run, kAwkward, HomeTrash());
}

// The date of a record is the second of its move, also for a thread that moved a file before.
TEST_F(HostTrash, DeletionDateIsTheSecondOfTheMove)
{
    std::string run = base + "/run";
    Dirs(run);
    Make(run, {{"first", "1"}, {"second", "2"}});
    ASSERT_TRUE(Choose(run));
    EXPECT_EQ(TrashFile("first", false), kDisposed);
    for (time_t start = time(nullptr); time(nullptr) == start;)
        usleep(10000);
    EXPECT_EQ(TrashFile("second", false), kDisposed);
    std::map<std::string, std::string> dates;
    for (const Record& r : Records(HomeTrash()))
        dates[r.trashName] = r.date;
    EXPECT_LT(dates["first"], dates["second"]);
}

// The home trash where the environment puts it: a relative XDG_DATA_HOME is no place.
TEST_F(HostTrash, HomeTrashFollowsXdgDataHome)
{
    const struct {
        const char* xdg;   // one that starts with "./" is under the test's folder
        const char* trash;
    } cases[] = {
        {nullptr, "/home/.local/share/Trash"},
        {"./data", "/data/Trash"},
        {"relative/data", "/home/.local/share/Trash"},
        {"", "/home/.local/share/Trash"},
    };
    std::string run = base + "/run";
    Dirs(run);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg == nullptr ? "unset" : c.xdg);
        if (c.xdg == nullptr)
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", c.xdg[0] == '.' ? (base + (c.xdg + 1)).c_str() : c.xdg, 1);
        Write(run + "/f", "x");
        ASSERT_TRUE(Choose(run));
        EXPECT_EQ(TrashPath(), base + c.trash);
        EXPECT_EQ(TrashFile("f", false), kDisposed);
        EXPECT_EQ(Read(base + c.trash + "/files/f"), "x");
        ASSERT_EQ(remove((base + c.trash + "/files/f").c_str()), 0);
        ASSERT_EQ(remove((base + c.trash + "/info/f.trashinfo").c_str()), 0);
    }
}

// What deletion would not take, the trash does not take either, and leaves no trace of it.
TEST_F(HostTrash, RefusesBeforeTouchingAnything)
{
    std::string run = base + "/run";
    Dirs(run + "/folder");
    Write(run + "/readonly", "r", 0444);
    ASSERT_EQ(chmod((run + "/readonly").c_str(), 0444), 0);
    Write(run + "/folder/inner", "i");
    ASSERT_TRUE(Choose(run));
    const struct {
        const char* name;
        Outcome outcome;
    } cases[] = {
        {"readonly", kStayedReadOnly}, {"folder", kStayed}, {"missing", kAlreadyGone},
        {"folder/inner", kStayed}, {"", kStayed},   {".", kStayed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrashFile(c.name, false), c.outcome) << c.name;
    EXPECT_EQ(NamesIn(run), (Names{"readonly", "folder"}));
    EXPECT_EQ(Read(run + "/folder/inner"), "i");
    EXPECT_TRUE(NamesIn(HomeTrash() + "/info").empty());
    EXPECT_TRUE(NamesIn(HomeTrash() + "/files").empty());
}

// A name already taken in the trash, by a record or by an entry of files/ that lost its record,
// takes the next number; neither is touched.
TEST_F(HostTrash, TakenNamesTakeTheNextNumber)
{
    std::string run = base + "/run", trash = HomeTrash();
    Dirs(run);
    Dirs(trash + "/files");
    Dirs(trash + "/info");
    const std::string record = "[Trash Info]\nPath=/elsewhere/a\nDeletionDate=2020-01-01T00:00:00\n";
    Write(trash + "/info/a.trashinfo", record);
    Write(trash + "/files/a", "earlier a");
    Write(trash + "/files/b", "orphan");
    Write(trash + "/info/b.2.trashinfo", "[Trash Info]\nPath=/elsewhere/b\nDeletionDate=2020-01-01T00:00:00\n");
    Write(trash + "/files/b.2", "earlier b");
    Make(run, {{"a", "new a"}, {"b", "new b"}});
    ASSERT_TRUE(Choose(run));
    EXPECT_EQ(TrashFile("a", false), kDisposed);
    EXPECT_EQ(TrashFile("b", false), kDisposed);
    Write(run + "/a", "newer a");
    EXPECT_EQ(TrashFile("a", false), kDisposed);

    EXPECT_EQ(Read(trash + "/info/a.trashinfo"), record);
    EXPECT_EQ(Read(trash + "/files/a"), "earlier a");
    EXPECT_EQ(Read(trash + "/files/b"), "orphan");
    EXPECT_EQ(Read(trash + "/files/b.2"), "earlier b");
    EXPECT_EQ(Read(trash + "/files/a.2"), "new a");
    EXPECT_EQ(Read(trash + "/files/a.3"), "newer a");
    EXPECT_EQ(Read(trash + "/files/b.3"), "new b");
    EXPECT_EQ(NamesIn(trash + "/info"), (Names{"a.trashinfo", "a.2.trashinfo", "a.3.trashinfo", "b.2.trashinfo",
                                               "b.3.trashinfo"}));
    for (const Record& r : Records(trash))
        EXPECT_EQ(r.path, r.trashName == "a" ? "/elsewhere/a" : r.trashName == "b.2" ? "/elsewhere/b" : run + "/" + r.trashName.substr(0, 1))
            << r.trashName;
}

// Threads trashing at once, with long names that all come to the same start in the trash, so that
// they race for the same names there: each file lands once, under a record of its own.
TEST_F(HostTrash, ThreadsRacingForTheSameNames)
{
    std::string run = base + "/run";
    Dirs(run);
    const unsigned kThreads = 4, kEach = 60;
    Contents files;
    for (unsigned i = 0; i < kThreads * kEach; ++i) {
        std::string name = std::string(244, 'n') + "-" + std::to_string(i);
        files[name] = name;
    }
    Make(run, files);
    ASSERT_TRUE(Choose(run));
    std::vector<std::string> names;
    for (const auto& f : files)
        names.push_back(f.first);
    std::vector<std::thread> threads;
    std::vector<unsigned> moved(kThreads, 0);
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (unsigned i = t; i < names.size(); i += kThreads)
                moved[t] += TrashFile(names[i].c_str(), false) == kDisposed;
        });
    for (std::thread& t : threads)
        t.join();
    for (unsigned t = 0; t < kThreads; ++t)
        EXPECT_EQ(moved[t], kEach);
    EXPECT_TRUE(NamesIn(run).empty());
    EXPECT_EQ(Records(HomeTrash()).size(), files.size());
    EveryFileInOnePlace(run, files, HomeTrash());
}

// Where the trash cannot take a file, the file stays where it was, and no record is left of it.
TEST_F(HostTrash, WhatStaysWhenTheTrashCannotTakeIt)
{
    const struct {
        const char* what;
        const char* unwritable;   // the folder, under the test's own, that loses its write permission
        bool chosen;              // whether the trash is there to use
        Outcome outcome;
    } cases[] = {
        {"info/ not writable", "/home/.local/share/Trash/info", true, kStayedDenied},
        {"files/ not writable", "/home/.local/share/Trash/files", true, kStayedDenied},
        {"the run's folder not writable", "/run", true, kStayedDenied},
        {"the trash cannot be made", "/home", false, kStayedDenied},
    };
    const Contents files = {{"a", "1"}, {"b", "22"}, {"c", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string run = base + "/run";
        Dirs(run);
        Make(run, files);
        if (c.chosen) {
            Dirs(HomeTrash() + "/files", 0700);
            Dirs(HomeTrash() + "/info", 0700);
        }
        ASSERT_EQ(chmod((base + c.unwritable).c_str(), 0500), 0);
        {
            ModesHold modes;
            EXPECT_EQ(Choose(run), c.chosen);
            EXPECT_EQ(TrashPath(), HomeTrash());
            EXPECT_EQ(TrashAll(files), (std::map<Outcome, unsigned>{{c.outcome, 3}}));
        }
        EXPECT_EQ(NamesIn(run).size(), 3u);
        if (c.chosen)
            EveryFileInOnePlace(run, files, HomeTrash());
        EXPECT_EQ(Exists(home + "/.local"), c.chosen);
        ASSERT_EQ(chmod((base + c.unwritable).c_str(), 0700), 0);
        ASSERT_EQ(system(("rm -rf '" + run + "' '" + home + "/.local'").c_str()), 0);
    }
}

// On another mount than the home trash, the trash at the top of that mount: $uid in its .Trash
// when that is safe, else .Trash-$uid; records give paths from the top.
TEST_F(HostTrash, MountTrashRoundTrip)
{
    REQUIRE_MOUNTS();
    const std::string uid = std::to_string(getuid());
    const struct {
        const char* what;
        const char* under;   // the run's folder under the top of the mount
        std::function<void(const std::string& top)> prepare;
        std::string trash;   // under the top
    } cases[] = {
        {"no .Trash", "/sub/dir", [](const std::string&) {}, "/.Trash-" + uid},
        {"a sticky .Trash", "/sub/dir",
         [](const std::string& top) {
             Dirs(top + "/.Trash");
             ASSERT_EQ(chmod((top + "/.Trash").c_str(), 01777), 0);
         },
         "/.Trash/" + uid},
        {"a .Trash without the sticky bit", "/sub/dir",
         [](const std::string& top) {
             Dirs(top + "/.Trash");
             ASSERT_EQ(chmod((top + "/.Trash").c_str(), 0777), 0);
         },
         "/.Trash-" + uid},
        {"a .Trash that is a link to a sticky folder", "/sub/dir",
         [](const std::string& top) {
             Dirs(top + "/elsewhere");
             ASSERT_EQ(chmod((top + "/elsewhere").c_str(), 01777), 0);
             ASSERT_EQ(symlink("elsewhere", (top + "/.Trash").c_str()), 0);
         },
         "/.Trash-" + uid},
        {"the run's folder is the top", "", [](const std::string&) {}, "/.Trash-" + uid},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string top = base + "/mnt" + std::to_string(n++), run = top + c.under, trash = top + c.trash;
        Tmpfs(top);
        Dirs(run);
        c.prepare(top);
        Make(run, kAwkward);
        ASSERT_TRUE(Choose(run));
        EXPECT_EQ(TrashPath(), trash);
        EXPECT_EQ(TrashAll(kAwkward), (std::map<Outcome, unsigned>{{kDisposed, kAwkward.size()}}));
        EXPECT_EQ(ModeOf(trash), 0700u);
        EXPECT_FALSE(Exists(HomeTrash()));
        EveryFileInOnePlace(run, kAwkward, trash, top);
        for (const Record& r : Records(trash))
            EXPECT_EQ(r.text.find("Path=" + std::string(c.under).substr(c.under[0] == '/' ? 1 : 0) +
                                  (c.under[0] != 0 ? "/" : "")),
                      r.text.find("Path=")) << r.text;
        Names paths;
        for (const auto& f : kAwkward)
            paths.insert(run + "/" + f.first);
        EXPECT_EQ(Listed(top), paths);
        Restore(run + "/plain.txt");
        Names left = NamesIn(run);
        left.erase(c.trash.substr(1, c.trash.find('/', 1) - 1));   // the trash, where the run's folder is the top
        EXPECT_EQ(left, Names{"plain.txt"});
        EveryFileInOnePlace(run, kAwkward, trash, top);
    }
}

// Failures that need a file system of the test's own: every file is in the trash with its
// record, or where it was; a failing trash never deletes.
TEST_F(HostTrash, FailuresOnFileSystemsOfTheirOwn)
{
    REQUIRE_MOUNTS();
    const std::string uid = std::to_string(getuid());
    auto fillInodes = [](const std::string& dir) {
        for (int fd, i = 0; (fd = open((dir + "/filler" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644)) >= 0; ++i)
            close(fd);
    };
    typedef std::map<Outcome, unsigned> Outcomes;
    const struct {
        const char* what;
        const char* options;   // of the tmpfs mounted at the top
        bool homeOnMount;      // home, and so the home trash, on the tmpfs; else the mount's trash
        std::function<void(HostTrash* t, const std::string& top)> prepare;   // after the files and the home trash
        const char* run;       // the run's folder, under the test's folder
        bool chosen;
        Outcomes outcomes;
    } cases[] = {
        {"no room for records", "size=1m", true, [&](HostTrash*, const std::string& top) { FillPages(top, 0); },
         "/t/run", true, {{kStayedNoRoom, 4}}},
        {"room for two records", "size=1m", true, [&](HostTrash*, const std::string& top) { FillPages(top, 8192); },
         "/t/run", true, {{kDisposed, 2}, {kStayedNoRoom, 2}}},
        {"no inodes for records", "nr_inodes=64", true, [&](HostTrash*, const std::string& top) { fillInodes(top); },
         "/t/run", true, {{kStayedNoRoom, 4}}},
        {"a read-only file system", "size=1m", true,
         [](HostTrash* t, const std::string& top) { t->Mount(top, nullptr, nullptr, MS_REMOUNT | MS_RDONLY, nullptr); },
         "/t/run", true, {{kStayedReadOnlyFs, 4}}},
        // The run's folder reached through a bind mount: on the home trash's file system, but a
        // rename across mounts is refused, so that trash is not used.
        {"the home trash on another mount", "size=1m", true,
         [](HostTrash* t, const std::string& top) {
             t->Mount(t->base + "/bound", (top + "/run").c_str(), nullptr, MS_BIND, nullptr);
         },
         "/bound", false, {{kStayedTrashElsewhere, 4}}},
        {"the mount's .Trash-$uid not ours", "size=1m", false,
         [&](HostTrash*, const std::string& top) {
             ASSERT_EQ(mkdir((top + "/.Trash-" + uid).c_str(), 0700), 0);
             ASSERT_EQ(chown((top + "/.Trash-" + uid).c_str(), getuid() + 1, getgid()), 0);
         },
         "/t/run", false, {{kStayedNotYours, 4}}},
        {"the mount's .Trash-$uid a link", "size=1m", false,
         [&](HostTrash*, const std::string& top) {
             Dirs(top + "/elsewhere/files", 0700);
             Dirs(top + "/elsewhere/info", 0700);
             ASSERT_EQ(symlink("elsewhere", (top + "/.Trash-" + uid).c_str()), 0);
         },
         "/t/run", false, {{kStayedTrashNotFolder, 4}}},
    };
    const Contents files = {{"a", "1"}, {"b", "22"}, {"c", "333"}, {"d", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string top = base + "/t", run = base + c.run;
        Tmpfs(top, c.options);
        home = (c.homeOnMount ? top : base) + "/home";
        setenv("HOME", home.c_str(), 1);
        std::string trash = c.homeOnMount ? HomeTrash() : top + "/.Trash-" + uid;
        Dirs(top + "/run");
        Make(top + "/run", files);
        if (c.homeOnMount) {
            Dirs(trash + "/files", 0700);
            Dirs(trash + "/info", 0700);
        }
        c.prepare(this, top);
        EXPECT_EQ(Choose(run), c.chosen);
        EXPECT_EQ(TrashPath(), trash);
        EXPECT_EQ(TrashAll(files), c.outcomes);
        if (c.chosen)
            EveryFileInOnePlace(run, files, trash, top);
        else
            EXPECT_EQ(NamesIn(run).size(), files.size());
        if (runDir >= 0)
            close(runDir);
        runDir = -1;
        for (auto m = mounts.rbegin(); m != mounts.rend(); ++m)
            ASSERT_EQ(umount2(m->c_str(), MNT_DETACH), 0) << *m;
        mounts.clear();
    }
}

// Every entry under a folder with its mode, links not followed.
std::map<std::string, mode_t> Tree(const std::string& dir)
{
    static std::map<std::string, mode_t>* tree;
    std::map<std::string, mode_t> found;
    tree = &found;
    nftw(dir.c_str(), [](const char* path, const struct stat* st, int, FTW*) {
        (*tree)[path] = st->st_mode;
        return 0;
    }, 16, FTW_PHYS);
    return found;
}

// A listing judges the trash without making or changing anything, and its verdict is what the
// move then does to a plain file.
TEST_F(HostTrash, JudgementMakesNothingAndAgreesWithTheMove)
{
    const std::string uid = std::to_string(getuid());
    const struct {
        const char* what;
        bool mounts;         // needs a tmpfs at base/t, with the run's folder base/t/run
        bool holdModes;      // root's passing over modes taken away for the judgement and the move
        std::function<void(HostTrash* t)> prepare;
        const char* trash;   // under the test's folder
        Outcome verdict;
    } cases[] = {
        {"no trash yet", false, false, [](HostTrash*) {}, "/home/.local/share/Trash", kDisposed},
        {"the trash there", false, false,
         [](HostTrash* t) {
             Dirs(t->HomeTrash() + "/files", 0700);
             Dirs(t->HomeTrash() + "/info", 0700);
         },
         "/home/.local/share/Trash", kDisposed},
        {"info/ not writable", false, true,
         [](HostTrash* t) {
             Dirs(t->HomeTrash() + "/files", 0700);
             Dirs(t->HomeTrash() + "/info", 0500);
         },
         "/home/.local/share/Trash", kStayedDenied},
        {"no trash, and the home not writable", false, true,
         [](HostTrash* t) { ASSERT_EQ(chmod(t->home.c_str(), 0500), 0); }, "/home/.local/share/Trash",
         kStayedDenied},
        {"files/ a link", false, false,
         [](HostTrash* t) {
             Dirs(t->HomeTrash() + "/info", 0700);
             Dirs(t->base + "/elsewhere", 0700);
             ASSERT_EQ(symlink((t->base + "/elsewhere").c_str(), (t->HomeTrash() + "/files").c_str()), 0);
         },
         "/home/.local/share/Trash", kStayedTrashNotFolder},
        {"the home trash another user's", false, false,
         [](HostTrash* t) {
             Dirs(t->HomeTrash() + "/files", 0700);
             Dirs(t->HomeTrash() + "/info", 0700);
             ASSERT_EQ(chown(t->HomeTrash().c_str(), kNobody, kNobody), 0);
         },
         "/home/.local/share/Trash", kStayedNotYours},
        {"files/ of the home trash open to others", false, false,
         [](HostTrash* t) {
             Dirs(t->HomeTrash() + "/files", 0700);
             ASSERT_EQ(chmod((t->HomeTrash() + "/files").c_str(), 0777), 0);
         },
         "/home/.local/share/Trash", kStayedNotYours},
        {"info/ a FIFO", false, false,
         [](HostTrash* t) {
             Dirs(t->HomeTrash() + "/files", 0700);
             ASSERT_EQ(mkfifo((t->HomeTrash() + "/info").c_str(), 0600), 0);
         },
         "/home/.local/share/Trash", kStayedTrashNotFolder},
        // A home trash that cannot be looked at is still the one meant, never the mount's.
        {"the home not searchable", false, true, [](HostTrash* t) { ASSERT_EQ(chmod(t->home.c_str(), 0600), 0); },
         "/home/.local/share/Trash", kStayedDenied},
        {"XDG_DATA_HOME a file", false, false,
         [](HostTrash* t) {
             Write(t->home + "/afile", "");
             setenv("XDG_DATA_HOME", (t->home + "/afile").c_str(), 1);
         },
         "/home/afile/Trash", kStayedTrashNotFolder},
        {"a mount without a trash", true, false, [](HostTrash*) {}, "/t/.Trash-", kDisposed},
        {"a mount whose sticky .Trash an ordinary user made", true, false,
         [](HostTrash* t) {
             Dirs(t->base + "/t/.Trash");
             ASSERT_EQ(chmod((t->base + "/t/.Trash").c_str(), 01777), 0);
             ASSERT_EQ(chown((t->base + "/t/.Trash").c_str(), kNobody, kNobody), 0);
         },
         "/t/.Trash-", kDisposed},
        {"a mount whose .Trash-$uid is not ours", true, false,
         [&](HostTrash* t) {
             ASSERT_EQ(mkdir((t->base + "/t/.Trash-" + uid).c_str(), 0700), 0);
             ASSERT_EQ(chown((t->base + "/t/.Trash-" + uid).c_str(), getuid() + 1, getgid()), 0);
         },
         "/t/.Trash-", kStayedNotYours},
        {"a full mount", true, false,
         [](HostTrash* t) {
             t->home = t->base + "/t/home";
             setenv("HOME", t->home.c_str(), 1);
             Dirs(t->HomeTrash() + "/files", 0700);
             Dirs(t->HomeTrash() + "/info", 0700);
             FillPages(t->base + "/t", 0);
         },
         "/t/home/.local/share/Trash", kStayedNoRoom},
        {"a read-only mount", true, false,
         [](HostTrash* t) { t->Mount(t->base + "/t", nullptr, nullptr, MS_REMOUNT | MS_RDONLY, nullptr); },
         "/t/.Trash-", kStayedReadOnlyFs},
        {"the home trash on another mount of its file system", true, false,
         [](HostTrash* t) {
             Dirs(t->base + "/home");
             t->Mount(t->base + "/home", (t->base + "/t").c_str(), nullptr, MS_BIND, nullptr);
             t->home = t->base + "/home/home";
             setenv("HOME", t->home.c_str(), 1);
         },
         "/home/home/.local/share/Trash", kStayedTrashElsewhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mounts && !CanMount())
            continue;
        home = base + "/home";
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        Dirs(home);
        std::string run = base + (c.mounts ? "/t/run" : "/run");
        if (c.mounts)
            Tmpfs(base + "/t", "size=1m");
        Dirs(run);
        Make(run, {{"a", "1"}});
        c.prepare(this);
        std::string trash = base + c.trash + (c.trash[strlen(c.trash) - 1] == '-' ? uid : "");
        std::map<std::string, mode_t> before = Tree(base);
        runDir = open(run.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        {
            std::unique_ptr<ModesHold> modes(c.holdModes ? new ModesHold : nullptr);
            EXPECT_EQ(FindTrash(runDir, run.c_str(), false), c.verdict);
            EXPECT_EQ(TrashPath(), trash);
            EXPECT_EQ(Tree(base), before);
            FindTrash(runDir, run.c_str(), true);
            EXPECT_EQ(TrashFile("a", false), c.verdict);
        }
        close(runDir);
        runDir = -1;
        for (auto m = mounts.rbegin(); m != mounts.rend(); ++m)
            ASSERT_EQ(umount2(m->c_str(), MNT_DETACH), 0) << *m;
        mounts.clear();
        ASSERT_EQ(chmod(home.c_str(), 0700) == 0 || errno == ENOENT, true);
        ASSERT_EQ(system(("rm -rf '" + base + "/run' '" + base + "/home' '" + base + "/elsewhere'").c_str()), 0);
    }
}

// Quiet moves write their records and wait for the thread's batch: its files move when it is full,
// or at FinishTrashing, each after one flush of the records; a name that files/ holds already
// takes the next number then.
TEST_F(HostTrash, QuietMovesWaitForTheirBatch)
{
    constexpr unsigned kThreads = 4, kEach = kTrashBatch + 44;   // a batch full on each thread, 44 left
    struct statfs fs;
    ASSERT_EQ(statfs(base.c_str(), &fs), 0);
    if (fs.f_type == TMPFS_MAGIC)
        GTEST_SKIP() << "a file system in memory has nothing to flush, and its moves do not wait";
    std::string run = base + "/run";
    Dirs(run);
    Contents files;
    for (unsigned i = 0; i < kThreads * kEach; ++i)
        files["f" + std::to_string(i)] = std::to_string(i);
    Make(run, files);
    Dirs(HomeTrash() + "/files", 0700);
    Write(HomeTrash() + "/files/f0", "earlier");   // in files/ without its record
    ASSERT_TRUE(Choose(run));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (unsigned i = t * kEach; i < (t + 1) * kEach; ++i)
                EXPECT_EQ(TrashFile(("f" + std::to_string(i)).c_str(), true), kDisposed) << i;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(NamesIn(HomeTrash() + "/info").size(), files.size());
    EXPECT_EQ(NamesIn(run).size(), kThreads * (kEach - kTrashBatch));
    FinishTrashing();
    char name[256];
    Outcome outcome;
    EXPECT_FALSE(TakeUntrashed(name, &outcome)) << name;
    EXPECT_EQ(NamesIn(run), Names{});
    EXPECT_EQ(Read(HomeTrash() + "/files/f0"), "earlier");
    EXPECT_EQ(Read(HomeTrash() + "/files/f0.2"), "0");
    ASSERT_EQ(unlink((HomeTrash() + "/files/f0").c_str()), 0);
    EveryFileInOnePlace(run, files, HomeTrash());
}

}  // namespace
