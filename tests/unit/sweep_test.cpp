// The sweep: which entries go, the dialogue under /P, the reports under /V, and their order.
#include "vorn_test.h"

using fake::H;

namespace {

const std::string kClosing = "\r\ndone!\r\nTime elapsed: 0.00 seconds\r\n";

using Names = std::vector<std::string>;

// A directory with one of each kind of entry; the runs keep A.TXT.
class SweepTest : public VornTest {
protected:
    void SetUp() override
    {
        VornTest::SetUp();
        fake::AddFile("C:\\WORK", "A.TXT");
        fake::AddFile("C:\\WORK", "B.TXT");
        fake::AddFile("C:\\WORK", "Vorn.Exe");
        fake::AddFile("C:\\WORK", "HIDDEN.DAT", kHidden | kArchive);
        fake::AddFile("C:\\WORK", "SYSTEM.DAT", kSystem);
        fake::AddFile("C:\\WORK", "LOCKED.DAT", kReadOnly | kArchive);
        fake::AddSubdir("C:\\WORK", "SUB");
        fake::AddSubdir("C:\\WORK", "ODD", kDirectory | kArchive);
        fake::AddSubdir("C:\\WORK", "RODIR", kDirectory | kReadOnly);
    }

    // The host calls from the sweep's search on.
    static Names SweepCalls()
    {
        size_t at = H.calls.size();
        while (at > 0 && H.calls[--at].rfind("FindFirst ", 0) != 0) {
        }
        return Names(H.calls.begin() + static_cast<std::ptrdiff_t>(at), H.calls.end());
    }
};

TEST_F(SweepTest, QuietSweepQueuesEachDeletionAndWaitsForThemAll)
{
    EXPECT_EQ(Run({"a.txt"}), 0);
    // Without the read-only bit in the mask: the disposal judges read-only for itself.
    EXPECT_EQ(SweepCalls(), (Names{"FindFirst C:\\WORK\\*.* 3E: A.TXT",
                                   "FindNext: B.TXT", "DisposeFile B.TXT, may queue",
                                   "FindNext: Vorn.Exe",
                                   "FindNext: HIDDEN.DAT", "DisposeFile HIDDEN.DAT, may queue",
                                   "FindNext: SYSTEM.DAT", "DisposeFile SYSTEM.DAT, may queue",
                                   "FindNext: LOCKED.DAT", "DisposeFile LOCKED.DAT, may queue",
                                   "FindNext: SUB",
                                   "FindNext: ODD", "DisposeFile ODD, may queue",
                                   "FindNext: RODIR", "DisposeFile RODIR, may queue",
                                   "FindNext: none", "FindClose", "FinishDisposing",
                                   "Delete B.TXT", "Delete HIDDEN.DAT",
                                   "Delete SYSTEM.DAT", "Delete LOCKED.DAT: refused",
                                   "Delete ODD: refused", "Delete RODIR: refused",
                                   "ReadClock"}));
    EXPECT_EQ(Output(), "<erase B.TXT><erase HIDDEN.DAT><erase SYSTEM.DAT>"
                        "<erase LOCKED.DAT refused><erase ODD refused><erase RODIR refused>" +
                            kClosing);
    EXPECT_EQ(fake::Remaining("C:\\WORK"),
              (Names{"A.TXT", "Vorn.Exe", "LOCKED.DAT", "SUB", "ODD", "RODIR"}));
}

class VerboseSweep : public SweepTest, public ::testing::WithParamInterface<Names> {};

// Keep patterns protect alike before and after the options.
TEST_P(VerboseSweep, ReportsEachEntryAfterItsDeletion)
{
    EXPECT_EQ(Run(GetParam()), 0);
    EXPECT_EQ(Output(), "<erase B.TXT>file: B.TXT - deleted.\r\n"
                        "<erase HIDDEN.DAT>file: HIDDEN.DAT - deleted.\r\n"
                        "<erase SYSTEM.DAT>file: SYSTEM.DAT - deleted.\r\n"
                        "<erase LOCKED.DAT refused>file: LOCKED.DAT - not deleted.\r\n"
                        "<erase ODD refused>file: ODD - not deleted.\r\n"
                        "<erase RODIR refused>file: RODIR - not deleted.\r\n" +
                            kClosing);
    EXPECT_TRUE(Shows(4, 1, "file: ", 0x07));
    EXPECT_TRUE(Shows(4, 7, "B.TXT ", 0x0F));
    EXPECT_TRUE(Shows(4, 13, "- deleted.", 0x07));
    EXPECT_TRUE(Shows(7, 7, "LOCKED.DAT ", 0x0F));
    EXPECT_TRUE(Shows(7, 18, "- not deleted.", 0x0C));
    EXPECT_EQ(fake::Remaining("C:\\WORK"),
              (Names{"A.TXT", "Vorn.Exe", "LOCKED.DAT", "SUB", "ODD", "RODIR"}));
}

INSTANTIATE_TEST_SUITE_P(OptionOrder, VerboseSweep,
                         ::testing::Values(Names{"/V", "a.txt"}, Names{"A.TXT", "/v"}));

// A listing names what would go and what read-only keeps, leaves out directories whatever bits
// they carry, and asks nothing.
TEST_F(SweepTest, ListingDeletesNothing)
{
    EXPECT_EQ(Run({"/l", "/p", "a.txt"}), 0);
    EXPECT_EQ(SweepCalls().front(), "FindFirst C:\\WORK\\*.* 3F: A.TXT");
    EXPECT_EQ(Output(), "file: B.TXT - would be deleted.\r\n"
                        "file: HIDDEN.DAT - would be deleted.\r\n"
                        "file: SYSTEM.DAT - would be deleted.\r\n"
                        "file: LOCKED.DAT - read-only, would stay.\r\n" +
                            kClosing);
    EXPECT_TRUE(Shows(4, 13, "- would be deleted.", 0x07));
    EXPECT_TRUE(H.cursorAtKey.empty());
    EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 9u);
}

TEST_F(SweepTest, PromptTakesOnlyYOrN)
{
    H.keys = {'y', 'n', '\r', 'Y', 0, 59, 'N', 'x', 'y', 'n'};
    EXPECT_EQ(Run({"a.txt", "/p"}), 0);
    EXPECT_EQ(Output(),
              "Delete B.TXT (Y/n)? <key y>y\r\n<erase B.TXT>"
              "Delete HIDDEN.DAT (Y/n)? <key n>n\r\n"
              // Enter is echoed and asked again on the next line.
              "Delete SYSTEM.DAT (Y/n)? <key 13>\r\r\n"
              "Delete SYSTEM.DAT (Y/n)? <key Y>Y\r\n<erase SYSTEM.DAT>"
              // A function key is two answers: 0, then its scan code.
              "Delete LOCKED.DAT (Y/n)? <key 0>\0\r\n"
              "Delete LOCKED.DAT (Y/n)? <key ;>;\r\n"
              "Delete LOCKED.DAT (Y/n)? <key N>N\r\n"
              "Delete ODD (Y/n)? <key x>x\r\n"
              "Delete ODD (Y/n)? <key y>y\r\n<erase ODD refused>"
              "Delete RODIR (Y/n)? <key n>n\r\n"s +
                  kClosing);
    EXPECT_TRUE(H.keys.empty());
    EXPECT_EQ(H.cursorAtKey.size(), 10u);
    EXPECT_EQ(fake::Remaining("C:\\WORK"),
              (Names{"A.TXT", "Vorn.Exe", "HIDDEN.DAT", "LOCKED.DAT", "SUB", "ODD", "RODIR"}));

    // The key is read with the cursor right behind the prompt, and echoed there.
    EXPECT_TRUE(Shows(4, 1, "Delete ", 0x07));
    EXPECT_TRUE(Shows(4, 8, "B.TXT", 0x0F));
    EXPECT_TRUE(Shows(4, 13, " (Y/n)? y", 0x07));
    EXPECT_EQ(H.cursorAtKey[0], std::make_pair(4, 21));
    EXPECT_EQ(fake::Row(6), "Delete SYSTEM.DAT (Y/n)?");
    EXPECT_EQ(H.cursorAtKey[2], std::make_pair(6, 26));
    EXPECT_EQ(fake::Row(7), "Delete SYSTEM.DAT (Y/n)? Y");
    EXPECT_EQ(H.cursorAtKey[3], std::make_pair(7, 26));
}

TEST_F(SweepTest, PromptEchoDeletionThenReport)
{
    H.keys = {'y', 'n', 'Y', 'n', 'n', 'N'};
    EXPECT_EQ(Run({"/p", "/v", "a.txt"}), 0);
    EXPECT_EQ(Output(),
              "Delete B.TXT (Y/n)? <key y>y\r\n<erase B.TXT>file: B.TXT - deleted.\r\n"
              "Delete HIDDEN.DAT (Y/n)? <key n>n\r\n"
              "Delete SYSTEM.DAT (Y/n)? <key Y>Y\r\n<erase SYSTEM.DAT>file: SYSTEM.DAT - deleted.\r\n"
              "Delete LOCKED.DAT (Y/n)? <key n>n\r\n"
              "Delete ODD (Y/n)? <key n>n\r\n"
              "Delete RODIR (Y/n)? <key N>N\r\n" +
                  kClosing);
    EXPECT_TRUE(H.keys.empty());
    EXPECT_EQ(H.warnings, "");   // prompts, reports and the closing are no warnings
}

TEST_F(SweepTest, SearchThatFindsNothingGoesStraightToTheClosing)
{
    H.findFirstsThatWork = 1;   // the search that validates a.txt; the sweep's finds nothing
    H.failedSearchStatus = kNoMoreFiles;
    EXPECT_EQ(Run({"/p", "a.txt"}), 0);
    EXPECT_EQ(SweepCalls(), (Names{"FindFirst C:\\WORK\\*.* 3E: fails", "FindClose",
                                   "FinishDisposing", "ReadClock"}));
    EXPECT_EQ(Output(), kClosing);
    EXPECT_TRUE(H.cursorAtKey.empty());
}

// A folder that cannot be read must not pass for an empty one.
TEST_F(SweepTest, UnreadableDirectoryEndsTheRunWithAWarning)
{
    H.findFirstsThatWork = 1;
    EXPECT_EQ(Run({"/v", "a.txt"}), 0);
    EXPECT_EQ(SweepCalls(), (Names{"FindFirst C:\\WORK\\*.* 3E: fails", "FindClose"}));
    EXPECT_EQ(Output(), "Warning: the current directory cannot be read!\r\n");
    EXPECT_EQ(H.warnings, Output());
    EXPECT_TRUE(Shows(4, 1, "Warning: ", 0x0F));
}

// The entries for the directory itself and its parent are never acted on, whatever bits they carry.
TEST_F(SweepTest, DotEntriesAreNeverActedOn)
{
    fake::AddFile("C:\\WORK", ".", kDirectory | kArchive);
    fake::AddFile("C:\\WORK", "..", kArchive);
    EXPECT_EQ(Run({"/v", "*.txt", "vorn.exe", "*.dat", "sub", "odd", "rodir"}), 0);
    EXPECT_EQ(Output(), kClosing);
    EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 11u);
}

TEST_F(SweepTest, EveryParameterCountsPast255)
{
    fake::AddFile("C:\\WORK", "C.TXT");
    Names args(256, "a.txt");
    args.push_back("/v");   // parameter 257
    args.insert(args.end(), 42, "a.txt");
    args.push_back("b.txt");   // parameter 300
    args.push_back("*.dat");   // 301
    args.push_back("vorn.exe");
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(Output(), "<erase ODD refused>file: ODD - not deleted.\r\n"
                        "<erase RODIR refused>file: RODIR - not deleted.\r\n"
                        "<erase C.TXT>file: C.TXT - deleted.\r\n" +
                            kClosing);
}

TEST_F(SweepTest, RootPassesOverTheVolumeLabel)
{
    fake::ChangeDir("C:\\");
    fake::AddFile("C:\\", "MYDISK", kVolumeLabel);
    fake::AddFile("C:\\", "A.TXT");
    fake::AddFile("C:\\", "B.TXT");
    EXPECT_EQ(Run({"/v", "a.txt"}), 0);
    EXPECT_EQ(SweepCalls().front(), "FindFirst C:\\*.* 3E: WORK");
    EXPECT_EQ(Output(), "<erase B.TXT>file: B.TXT - deleted.\r\n" + kClosing);
    EXPECT_EQ(fake::Remaining("C:\\"), (Names{"WORK", "MYDISK", "A.TXT"}));
}

// Wildcard patterns are found by the text a name holds at its start or after its first dot.
using WildcardKeys = VornTest;

TEST_F(WildcardKeys, EachFormOfPatternFindsTheNamesItMatches)
{
    for (const char* name : {"A.TXT", "B.DOC", "README", "NOTES.TXT.BAK", "AB.C", "XY", "TXT"})
        fake::AddFile("C:\\WORK", name);
    EXPECT_EQ(Run({"*.txt", "*.d?c", "r*", "?y"}), 0);
    EXPECT_EQ(fake::Remaining("C:\\WORK"), (Names{"A.TXT", "B.DOC", "README", "XY", "TXT"}));
}

struct KeepPathCase {
    const char* keep;
    Names remaining;
};

void PrintTo(const KeepPathCase& c, std::ostream* os)
{
    *os << c.keep;
}

const KeepPathCase kKeepPaths[] = {
    {".\\A.TXT", {"A.TXT", "SUB"}},
    {"C:\\WORK\\A.TXT", {"A.TXT", "SUB"}},
    {"c:a.txt", {"A.TXT", "SUB"}},
    {"\\work\\a.txt", {"A.TXT", "SUB"}},
    {"..\\WORK\\A.TXT", {"A.TXT", "SUB"}},
    {"C:\\WORK\\SUB\\..\\A.TXT", {"A.TXT", "SUB"}},
    {".\\*.TXT", {"A.TXT", "B.TXT", "SUB"}},
    // A trailing separator, as completion types it after a directory, names the entry itself.
    {"sub\\", {"SUB"}},
    {".\\A.TXT\\", {"A.TXT", "SUB"}},
    // '/' separates as the host's separator does, alone or mixed with it.
    {"./A.TXT", {"A.TXT", "SUB"}},
    {"sub/../a.txt", {"A.TXT", "SUB"}},
    {"C:/WORK/A.TXT", {"A.TXT", "SUB"}},
    {"\\work/sub/..\\a.txt", {"A.TXT", "SUB"}},
    {"../WORK/*.TXT", {"A.TXT", "B.TXT", "SUB"}},
    {"sub/", {"SUB"}},
};

class KeepPath : public VornTest, public ::testing::WithParamInterface<KeepPathCase> {};

// A keep pattern whose directory part is the current directory protects the entry it names.
TEST_P(KeepPath, ProtectsTheEntryItNames)
{
    fake::AddFile("C:\\WORK", "A.TXT");
    fake::AddFile("C:\\WORK", "B.TXT");
    fake::AddFile("C:\\WORK", "C.DOC");
    fake::AddSubdir("C:\\WORK", "SUB");
    EXPECT_EQ(Run({GetParam().keep}), 0);
    EXPECT_EQ(fake::Remaining("C:\\WORK"), GetParam().remaining);
}

INSTANTIATE_TEST_SUITE_P(Forms, KeepPath, ::testing::ValuesIn(kKeepPaths));

using ShownNameTest = VornTest;

TEST_F(ShownNameTest, ControlCharactersShowAsQuestionMarksAndCodesAct)
{
    fake::AddFile("C:\\WORK", "A\aB.TXT");
    fake::AddFile("C:\\WORK", "X|12Y.TXT");
    fake::AddFile("C:\\WORK", "KEEP.TXT");
    H.keys = {'y', 'y'};
    EXPECT_EQ(Run({"/p", "/v", "keep.txt"}), 0);
    // The deletion gets the name as the search gave it.
    EXPECT_EQ(Output(), "Delete A?B.TXT (Y/n)? <key y>y\r\n<erase A\aB.TXT>"
                        "file: A?B.TXT - deleted.\r\n"
                        "Delete XY.TXT (Y/n)? <key y>y\r\n<erase X|12Y.TXT>"
                        "file: XY.TXT - deleted.\r\n" +
                            kClosing);
    EXPECT_EQ(H.bells, 0);
    EXPECT_TRUE(Shows(6, 8, "X", 0x0F));
    EXPECT_TRUE(Shows(6, 9, "Y.TXT", 0x0C));
    EXPECT_TRUE(Shows(6, 14, " (Y/n)? y", 0x07));
    EXPECT_TRUE(Shows(7, 7, "X", 0x0F));
    EXPECT_TRUE(Shows(7, 8, "Y.TXT ", 0x0C));
    EXPECT_TRUE(Shows(7, 14, "- deleted.", 0x07));
    EXPECT_EQ(fake::Remaining("C:\\WORK"), (Names{"KEEP.TXT"}));
}

TEST_F(ShownNameTest, LongNameCutsThePromptAndTheReport)
{
    const std::string name(255, 'L');
    fake::AddFile("C:\\WORK", name);
    fake::AddFile("C:\\WORK", "KEEP.TXT");
    H.keys = {'y'};
    EXPECT_EQ(Run({"/p", "/v", "keep.txt"}), 0);
    // "|07Delete |15" and "|07file: |15" leave room for 242 and 243 characters of the name.
    EXPECT_EQ(Output(), "Delete " + std::string(242, 'L') + "<key y>y\r\n" + "<erase " + name + ">" +
                            "file: " + std::string(243, 'L') + kClosing);
}

}  // namespace
