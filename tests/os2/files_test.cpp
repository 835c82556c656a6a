// The OS/2 host's search, disposal and current directory over the stand-in, in a folder the test
// makes: the statuses the core is given, and the directory it is told to search.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/host.h"
#include "host/os2/standin/standin.h"

namespace {

namespace fs = std::filesystem;

std::string Str(const Text& t)
{
    return std::string(reinterpret_cast<const char*>(t.ch), t.len);
}

DirEntry Entry(const char* name)
{
    DirEntry entry{};
    entry.name = MakeText(name);
    return entry;
}

class Os2Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/vorn-os2-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        for (const char* name : {"a.txt", "ro.txt"})
            std::ofstream(dir / name).put('x');
        fs::permissions(dir / "ro.txt", fs::perms::owner_read);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }

    void TearDown() override
    {
        EXPECT_EQ(chdir("/"), 0);
        fs::remove_all(dir);
        EXPECT_EQ(OpenSearches(), 0u);
    }

    fs::path dir;
};

// The core tells "nothing (more)" from "cannot be searched" by kNoMoreFiles alone, whichever of
// the two statuses the file system gives for an empty result.
TEST_F(Os2Files, SearchStatuses)
{
    struct Case {
        const char* pattern;
        unsigned int status;
    };
    const Case cases[] = {
        {"A.TXT", 0},
        {"nosuch.txt", kNoMoreFiles},   // "file not found" from the stand-in
        {"*.doc", kNoMoreFiles},        // "no more files"
        {"missing\\*.*", 3},            // the path is not found
        {"D:\\*.*", 15},                // no such drive
    };
    for (const Case& c : cases) {
        DirEntry entry;
        EXPECT_EQ(FindFirst(MakeText(c.pattern), kSearchMask, &entry), c.status) << c.pattern;
        FindClose(&entry);
    }
    DirEntry entry;
    unsigned int status = FindFirst(MakeText("*.txt"), kSearchMask, &entry);
    while (status == 0)
        status = FindNext(&entry);
    EXPECT_EQ(status, kNoMoreFiles);
    FindClose(&entry);
}

// A judgement changes nothing and names the read-only bit; a deletion tells only that a file stayed.
TEST_F(Os2Files, DisposalRefusesReadOnlyFilesAndDirectoriesAndQueuedOnesRunAtOnce)
{
    fs::create_directory(dir / "sub");
    EXPECT_EQ(DisposeFile(Entry("ro.txt"), kDelete, kJudge), kStayedReadOnly);
    EXPECT_EQ(DisposeFile(Entry("sub"), kDelete, kJudge), kStayed);
    EXPECT_EQ(DisposeFile(Entry("missing.txt"), kDelete, kJudge), kStayed);
    EXPECT_EQ(DisposeFile(Entry("a.txt"), kDelete, kJudge), kDisposed);
    EXPECT_TRUE(fs::exists(dir / "a.txt"));
    EXPECT_EQ(DisposeFile(Entry("ro.txt"), kDelete, kAwait), kStayed);
    EXPECT_EQ(DisposeFile(Entry("sub"), kDelete, kAwait), kStayed);
    EXPECT_EQ(DisposeFile(Entry("missing.txt"), kDelete, kMayQueue), kStayed);
    EXPECT_EQ(DisposeFile(Entry("a.txt"), kDelete, kMayQueue), kDisposed);
    EXPECT_FALSE(fs::exists(dir / "a.txt"));   // at once, before FinishDisposing
    FinishDisposing();
    Text left;
    Outcome outcome;
    EXPECT_FALSE(TakeUndisposed(&left, &outcome));
    EXPECT_TRUE(fs::exists(dir / "ro.txt"));
    EXPECT_TRUE(fs::exists(dir / "sub"));
}

// The run searches its directory as the path and "\*.*" in 255 characters; a longer path is
// given as ".", the same directory, and never cut.
TEST_F(Os2Files, CurrentDirectoryTooLongToSearchIsGivenAsDot)
{
    for (size_t length : {0, 100, 248, 249, 252, 256}) {
        // length: of the path as OS/2 gives it, without drive and leading backslash
        fs::path here = length == 0 ? fs::path("/") : dir / std::string(length - dir.string().size(), 'd');
        fs::create_directories(here);
        ASSERT_EQ(chdir(here.c_str()), 0);
        std::string expected = "C:" + here.string();
        std::replace(expected.begin(), expected.end(), '/', '\\');
        EXPECT_EQ(Str(GetCurDir(0)), length <= 248 ? expected : ".") << length;
    }
}

}  // namespace
