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
std::map<std::string, ULONG> Found(const std::string& wanted, ULONG attributes, APIRET* status)
{
    std::map<std::string, ULONG> found;
    FILEFINDBUF3 entry;
    ULONG count = 1;
    HDIR handle = HDIR_CREATE;
    *status = DosFindFirst(wanted.c_str(), &handle, attributes, &entry, sizeof entry, &count,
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
        // Nothing found is "no more files" for wildcards, "not found" for a name without them.
        bool wild = c.name.find_first_of("*?") != std::string::npos;
        APIRET none = wild ? ERROR_NO_MORE_FILES : ERROR_FILE_NOT_FOUND;
        EXPECT_EQ(status, c.found.empty() ? none : NO_ERROR) << c.name;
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
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const std::pair<const char*, APIRET> cases[] = {
        {"readme.txt", NO_ERROR},
        {"ro.txt", ERROR_ACCESS_DENIED},
        {"sub", ERROR_ACCESS_DENIED},   // a directory, even an empty one
        {"link", NO_ERROR},             // the link, not the directory it leads to
        {"missing", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& [name, status] : cases)
        EXPECT_EQ(DosDelete(name), status) << name;
    ASSERT_EQ(chdir("/"), 0);
    std::set<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"Notes", "a[1].txt", "ro.txt", "sub", "back\\slash"}));
}

// A Linux name that no OS/2 file system holds is never found, and never erased, nor is the file
// it would name in an OS/2 path: the erase takes only names of the current directory, as given.
TEST_F(StandIn, NamesNoOs2FileSystemHolds)
{
    const std::string names[] = {"c:foo", "C:FOO", ".\\foo", "c:.\\foo", "x:y", "a*b", "a?b", "*",
                                 "a\"b", "a<b", "a>b", "a|b", "a\x01" "b", "tab\tfoo", "\x1f"};
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::ofstream("foo").put('x');
    for (const std::string& name : names)
        std::ofstream(name).put('x');
    APIRET status;
    std::map<std::string, ULONG> all = Found("*.*", 0x37, &status);
    for (const std::string& name : names) {
        EXPECT_EQ(all.count(name), 0u) << name;
        // Nor is it looked up directly, where the name is no path or pattern.
        if (name.find_first_of(":*?\\") == std::string::npos) {
            EXPECT_EQ(Found(name, 0x37, &status).size(), 0u) << name;
            EXPECT_EQ(status, ERROR_FILE_NOT_FOUND) << name;
        }
        EXPECT_EQ(DosDelete(name.c_str()), ERROR_INVALID_NAME) << name;
        EXPECT_TRUE(fs::exists(name)) << name;
    }
    EXPECT_EQ(all.count("foo"), 1u);
    EXPECT_TRUE(fs::exists("foo"));
    for (std::string path : {Os2("foo"), std::string("sub\\..\\foo"), std::string("C:\\foo")})
        EXPECT_EQ(DosDelete(path.c_str()), ERROR_INVALID_NAME) << path;
    EXPECT_TRUE(fs::exists("foo"));
    ASSERT_EQ(chdir("/"), 0);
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
    const std::string wanted = Os2("*.*");
    auto search = [&](bool close, bool toTheEnd) {
        FILEFINDBUF3 entry;
        ULONG count = 1;
        HDIR handle = HDIR_CREATE;
        if (DosFindFirst(wanted.c_str(), &handle, 0x37, &entry, sizeof entry, &count,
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
    auto search = [&](const std::string& wanted) {
        FILEFINDBUF3 entry;
        ULONG count = 1;
        HDIR handle = HDIR_CREATE;
        EXPECT_NE(DosFindFirst(wanted.c_str(), &handle, 0x37, &entry, sizeof entry, &count,
                               FIL_STANDARD),
                  NO_ERROR);
        EXPECT_EQ(DosFindClose(handle), ERROR_INVALID_HANDLE);
        DosExit(EXIT_PROCESS, 0);
    };
    EXPECT_EXIT(search(Os2("*.doc")), ::testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(search(Os2("missing\\*")), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace

namespace {

// The cells from a position on, as characters and attribute bytes.
std::string Cells(USHORT row, USHORT column, USHORT bytes)
{
    std::string cells(bytes, '\0');
    if (VioReadCellStr(&cells[0], &bytes, row, column, 0) != NO_ERROR)
        return "error";
    cells.resize(bytes);
    return cells;
}

// With no terminal, the screen is 25 rows by 80 columns that only the stand-in holds.
void ScreenChecks()
{
    USHORT row = 9, column = 9;
    EXPECT_EQ(VioGetCurPos(&row, &column, 0), NO_ERROR);
    EXPECT_EQ(row * 100 + column, 0);
    EXPECT_EQ(Cells(10, 5, 4), " \x07 \x07");   // never written: a blank in light grey
    BYTE attr = 0x1E;
    EXPECT_EQ(VioWrtCharStrAtt("abc", 3, 0, 78, &attr, 0), NO_ERROR);
    EXPECT_EQ(Cells(0, 78, 6), "a\x1E" "b\x1E" "c\x1E");   // on into the next row
    EXPECT_EQ(VioWrtCharStrAtt("xyz", 3, 24, 79, &attr, 0), NO_ERROR);
    EXPECT_EQ(Cells(24, 78, 9), " \x07x\x1E");   // and no further than the screen's end
    EXPECT_EQ(Cells(0, 79, 3), "b\x1E" "c");     // a buffer of an odd size ends in half a cell
    EXPECT_EQ(VioSetCurPos(25, 0, 0), ERROR_VIO_ROW);
    EXPECT_EQ(VioSetCurPos(0, 80, 0), ERROR_VIO_COL);
    EXPECT_EQ(VioWrtCharStrAtt("q", 1, 0, 80, &attr, 0), ERROR_VIO_COL);
    EXPECT_EQ(VioSetCurPos(3, 4, 0), NO_ERROR);
    EXPECT_EQ(VioGetCurPos(&row, &column, 0), NO_ERROR);
    EXPECT_EQ(row * 100 + column, 304);
    BYTE fill[2] = {'-', 0x70};
    EXPECT_EQ(VioScrollUp(0, 0, 0xFFFF, 0xFFFF, 1, fill, 0), NO_ERROR);
    EXPECT_EQ(Cells(0, 0, 2), "c\x1E");
    EXPECT_EQ(Cells(23, 79, 4), "x\x1E-\x70");
    BYTE hash[2] = {'#', 0x07};
    EXPECT_EQ(VioWrtCharStrAtt("12", 2, 1, 0, &attr, 0), NO_ERROR);
    EXPECT_EQ(VioScrollUp(0, 1, 1, 1, 1, hash, 0), NO_ERROR);   // one column of two rows
    EXPECT_EQ(Cells(0, 0, 4), "c\x1E" "2\x1E");
    EXPECT_EQ(Cells(1, 0, 4), "1\x1E#\x07");
}

}  // namespace

TEST(StandInScreen, CellsCursorAndScrolling)
{
    // In a session of its own, away from whatever terminal runs the tests; what it shows, and
    // any failure, goes where the death test collects it.
    EXPECT_EXIT(
        {
            setsid();
            dup2(2, 1);
            ScreenChecks();
            exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
