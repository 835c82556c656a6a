// The OS/2 stand-in against the real file system, in a folder the test makes: what the OS/2 build
// sees of Linux through it, and the faults of its callers that it reports.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "host/os2/os2calls.h"

namespace {

namespace fs = std::filesystem;

class StandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/vorn-os2-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        for (const char* name : {"readme.txt", "Notes", "a[1].txt", "ro.txt", "back\\slash"})
            std::ofstream(dir / name).put('x');
        fs::permissions(dir / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
        fs::create_directory(dir / "sub");
        fs::create_symlink("sub", dir / "link");
    }

    void TearDown() override { fs::remove_all(dir); }

    // The folder as OS/2 names it: C: and the Linux path with backslashes.
    std::string Os2(const std::string& name = "") const
    {
        std::string path = "C:" + (dir / name).string();
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }

    fs::path dir;
};

// Every entry that a search finds, with its attributes; the search is closed afterwards.
std::map<std::string, ULONG> Found(const std::string& spec, ULONG attributes, APIRET* status)
{
    std::map<std::string, ULONG> found;
    FILEFINDBUF3 entry;
    ULONG count = 1;
    HDIR handle = HDIR_CREATE;
    *status = DosFindFirst(spec.c_str(), &handle, attributes, &entry, sizeof entry, &count,
                           FIL_STANDARD);
    if (*status != NO_ERROR)
        return found;
    do {
        EXPECT_EQ(count, 1u);
        found[std::string(entry.achName, entry.cchName)] = entry.attrFile;
    } while (DosFindNext(handle, &entry, sizeof entry, &count) == NO_ERROR);
    EXPECT_EQ(DosFindClose(handle), NO_ERROR);
    return found;
}

TEST_F(StandIn, SearchFindsEntriesByOs2WildcardsAndAttributes)
{
    const std::map<std::string, ULONG> all = {
        {".", 0x10}, {"..", 0x10}, {"readme.txt", 0x20}, {"Notes", 0x20}, {"a[1].txt", 0x20},
        {"ro.txt", 0x21}, {"sub", 0x10}, {"link", 0x20}};
    struct Case {
        std::string name;
        ULONG attributes;
        std::map<std::string, ULONG> found;
    };
    const Case cases[] = {
        // No entry with a backslash in its name: OS/2 could not name it.
        {"*.*", 0x37, all},
        {"*", 0x37, all},
        {"*.*", 0x27, {{"readme.txt", 0x20}, {"Notes", 0x20}, {"a[1].txt", 0x20}, {"ro.txt", 0x21},
                       {"link", 0x20}}},
        {"*.TXT", 0x37, {{"readme.txt", 0x20}, {"a[1].txt", 0x20}, {"ro.txt", 0x21}}},
        {"README.TXT", 0x37, {{"readme.txt", 0x20}}},
        {"notes", 0x37, {{"Notes", 0x20}}},
        {"a[1].txt", 0x37, {{"a[1].txt", 0x20}}},
        {"a?1?.*", 0x37, {{"a[1].txt", 0x20}}},
        {"?ub", 0x37, {{"sub", 0x10}}},
        {"sub", 0x27, {}},
        {"*.doc", 0x37, {}},
    };
    for (const Case& c : cases) {
        APIRET status;
        EXPECT_EQ(Found(Os2(c.name), c.attributes, &status), c.found) << c.name;
        EXPECT_EQ(status, c.found.empty() ? ERROR_NO_MORE_FILES : NO_ERROR) << c.name;
    }
}

TEST_F(StandIn, SearchPathsOnDriveC)
{
    APIRET status;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(Found("README.TXT", 0x37, &status).size(), 1u);
    EXPECT_EQ(Found("C:readme.txt", 0x37, &status).size(), 1u);
    EXPECT_EQ(Found("sub\\..\\ro.txt", 0x37, &status).size(), 1u);
    EXPECT_EQ(Found("c:" + Os2("readme.txt").substr(2), 0x37, &status).size(), 1u);
    ASSERT_EQ(chdir("/"), 0);
    Found("D:\\*.*", 0x37, &status);
    EXPECT_EQ(status, ERROR_INVALID_DRIVE);
    Found(Os2("missing\\*.*"), 0x37, &status);
    EXPECT_EQ(status, ERROR_PATH_NOT_FOUND);
}

TEST_F(StandIn, DeleteRemovesFilesAndLinksOnly)
{
    const std::pair<const char*, APIRET> cases[] = {
        {"readme.txt", NO_ERROR},
        {"ro.txt", ERROR_ACCESS_DENIED},
        {"sub", ERROR_ACCESS_DENIED},   // a directory, even an empty one
        {"link", NO_ERROR},             // the link, not the directory it leads to
        {"missing", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& [name, status] : cases)
        EXPECT_EQ(DosDelete(Os2(name).c_str()), status) << name;
    EXPECT_EQ(DosDelete("D:\\Notes"), ERROR_INVALID_DRIVE);
    std::set<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"Notes", "a[1].txt", "ro.txt", "sub", "back\\slash"}));
}

TEST_F(StandIn, CurrentDirectoryOfDriveC)
{
    ASSERT_EQ(chdir((dir / "sub").c_str()), 0);
    ULONG disk, drives;
    EXPECT_EQ(DosQueryCurrentDisk(&disk, &drives), NO_ERROR);
    EXPECT_EQ(disk, 3u);
    BYTE path[CCHMAXPATH];
    ULONG size = sizeof path;
    EXPECT_EQ(DosQueryCurrentDir(0, path, &size), NO_ERROR);
    std::string expected = Os2("sub").substr(3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(path)), expected);
    EXPECT_EQ(size, expected.size());
    size = 4;
    EXPECT_EQ(DosQueryCurrentDir(3, path, &size), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_EQ(DosQueryCurrentDir(4, path, &size), ERROR_INVALID_DRIVE);
    ASSERT_EQ(chdir("/"), 0);
}

// A current directory that no OS/2 path can name ends the run before the program sees it.
TEST_F(StandIn, CurrentDirectoryWithoutOs2Path)
{
    fs::path longer = dir;
    while (longer.string().size() <= 256)
        longer /= std::string(50, 'd');
    fs::create_directories(longer);
    fs::create_directory(dir / "back\\dir");
    for (const fs::path& where : {longer, dir / "back\\dir"}) {
        EXPECT_EXIT(
            {
                if (chdir(where.c_str()) == 0) {
                    BYTE path[CCHMAXPATH];
                    ULONG size = sizeof path;
                    DosQueryCurrentDir(0, path, &size);
                }
                exit(0);
            },
            ::testing::ExitedWithCode(70), "the current directory has no OS/2 path")
            << where;
    }
}

// A search left open when the program ends is reported; the exit status stays the program's.
TEST_F(StandIn, ReportsSearchStillOpenAtExit)
{
    const std::string spec = Os2("*.*");
    auto search = [&](bool close, bool toTheEnd) {
        FILEFINDBUF3 entry;
        ULONG count = 1;
        HDIR handle = HDIR_CREATE;
        if (DosFindFirst(spec.c_str(), &handle, 0x37, &entry, sizeof entry, &count,
                         FIL_STANDARD) == NO_ERROR) {
            while (toTheEnd && DosFindNext(handle, &entry, sizeof entry, &count) == NO_ERROR) {
            }
            if (close)
                DosFindClose(handle);
        }
        DosExit(EXIT_PROCESS, 7);
    };
    const char* report = "DosExit with 1 search handle\\(s\\) still open";
    EXPECT_EXIT(search(false, false), ::testing::ExitedWithCode(7), report);
    // A search that has delivered its last entry still holds its handle.
    EXPECT_EXIT(search(false, true), ::testing::ExitedWithCode(7), report);
    EXPECT_EXIT(search(true, true), ::testing::ExitedWithCode(7), "^$");
}

TEST_F(StandIn, FailedSearchHoldsNoHandle)
{
    auto search = [&](const std::string& spec) {
        FILEFINDBUF3 entry;
        ULONG count = 1;
        HDIR handle = HDIR_CREATE;
        EXPECT_NE(DosFindFirst(spec.c_str(), &handle, 0x37, &entry, sizeof entry, &count,
                               FIL_STANDARD),
                  NO_ERROR);
        EXPECT_EQ(DosFindClose(handle), ERROR_INVALID_HANDLE);
        DosExit(EXIT_PROCESS, 0);
    };
    EXPECT_EXIT(search(Os2("*.doc")), ::testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(search(Os2("missing\\*")), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
