// The Linux host's directory search, deletion and current directory, run against the real file system.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"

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

int OpenFds()
{
    int count = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d) != nullptr)
        ++count;
    closedir(d);
    return count;
}

// Each test works in a folder of its own, which is its current directory while it runs.
class HostFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vorn-host-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_NE(getcwd(before, sizeof before), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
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

    // A directory is 0x10 alone; everything else, links not followed, is 0x20 with read-only and
    // hidden added. "." and ".." are not delivered.
    const Found all = {{"file", 0x20}, {"readonly", 0x21}, {".dot", 0x22}, {".dotro", 0x23},
                       {"dir", 0x10}, {".dotdir", 0x10}, {"rodir", 0x10}, {"link_file", 0x20},
                       {"link_dir", 0x20}, {"link_ro", 0x20}, {"dangling", 0x20}, {"fifo", 0x20}};
    EXPECT_EQ(Search("*.*"), all);
    EXPECT_EQ(Search(dir + "/*.*"), all);
    EXPECT_EQ(Search("./*.*"), all);

    // The mask admits hidden entries and directories only when it holds their bits.
    const struct {
        unsigned char mask;
        Names names;
    } masks[] = {
        {0x00, {"file", "readonly", "link_file", "link_dir", "link_ro", "dangling", "fifo"}},
        {0x02, {"file", "readonly", "link_file", "link_dir", "link_ro", "dangling", "fifo", ".dot", ".dotro"}},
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
        {"a.txt", {"a.txt"}},
        {"A.TXT", {"a.txt"}},
        {"b.txt", {"B.TXT"}},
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

TEST_F(HostFiles, EraseFileRemovesFilesAndLinksOnly)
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
        bool erased;
    } cases[] = {
        {"file", true},       {".hidden", true},   {"readonly", false}, {"full", false},
        {"empty", false},     {"rodir", false},    {"link_file", true}, {"link_dir", true},
        {"link_ro", true},    {"dangling", true},  {"fifo", true},      {longName, true},
        {"missing", false},   {"full/inner", false}, {"./file2", false}, {"", false},
    };
    for (const auto& c : cases) {
        bool existed = Exists(c.name);
        EXPECT_EQ(EraseFile(Txt(c.name)) == 0, c.erased) << c.name;
        EXPECT_EQ(Exists(c.name), existed && !c.erased) << c.name;
    }
    // What the links pointed to, and what the folders held, is still there.
    for (const char* kept : {"file2", "target_dir/inner", "target_ro", "full/inner"})
        EXPECT_TRUE(Exists(kept)) << kept;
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
        EXPECT_EQ(EraseFile(entry.name), 0u);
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
    ASSERT_EQ(chdir(deep.c_str()), 0);
    EXPECT_EQ(Str(GetCurDir(0)), ".");

    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(Str(GetCurDir(0)), "/");
}

}  // namespace
