// The sweep: which entries go, the dialogue under /P, the reports under /V, and their order.
#include "vorn_test.h"

using fake::H;

namespace {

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
                                   "FindNext: SUB", "FindNext: ODD", "FindNext: RODIR",
                                   "FindNext: none", "FindClose", "FinishDisposing",
                                   "Delete B.TXT", "Delete HIDDEN.DAT",
                                   "Delete SYSTEM.DAT", "Delete LOCKED.DAT: refused",
                                   "ReadClock"}));
    // What stayed is told, as a warning, as the host tells it; nothing of what went.
    const std::string stayed = "file: LOCKED.DAT - not deleted: read-only.\r\n";
    EXPECT_EQ(Output(), "<erase B.TXT><erase HIDDEN.DAT><erase SYSTEM.DAT><erase LOCKED.DAT refused>" + stayed +
                            kClosing);
    EXPECT_EQ(H.warnings, stayed);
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
                        "<erase LOCKED.DAT refused>file: LOCKED.DAT - not deleted: read-only.\r\n" +
                            kClosing);
    EXPECT_TRUE(Shows(4, 1, "file: ", 0x07));
    EXPECT_TRUE(Shows(4, 7, "B.TXT ", 0x0F));
    EXPECT_TRUE(Shows(4, 13, "- deleted.", 0x07));
    EXPECT_TRUE(Shows(7, 7, "LOCKED.DAT ", 0x0F));
    EXPECT_TRUE(Shows(7, 18, "- not deleted: read-only.", 0x0C));
    EXPECT_EQ(fake::Remaining("C:\\WORK"),
              (Names{"A.TXT", "Vorn.Exe", "LOCKED.DAT", "SUB", "ODD", "RODIR"}));
}

INSTANTIATE_TEST_SUITE_P(OptionOrder, VerboseSweep,
                         ::testing::Values(Names{"/V", "a.txt"}, Names{"A.TXT", "/v"}));

// A listing names what would go and what would stay, as the host judges each file, and asks
// nothing.
TEST_F(SweepTest, ListingDeletesNothing)
{
    EXPECT_EQ(Run({"/l", "/p", "a.txt"}), 0);
    EXPECT_EQ(SweepCalls()[2], "DisposeFile B.TXT, judge");
    EXPECT_EQ(Output(), "file: B.TXT - would be deleted.\r\n"
                        "file: HIDDEN.DAT - would be deleted.\r\n"
                        "file: SYSTEM.DAT - would be deleted.\r\n"
                        "file: LOCKED.DAT - would stay: read-only.\r\n" +
                            kClosing);
    EXPECT_TRUE(Shows(4, 13, "- would be deleted.", 0x07));
    EXPECT_TRUE(H.cursorAtKey.empty());
    EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 9u);
}

TEST_F(SweepTest, PromptTakesOnlyYOrN)
{
    H.keys = {'y', 'n', '\r', 'Y', 0, 59, 'x', 'N'};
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
              "Delete LOCKED.DAT (Y/n)? <key x>x\r\n"
              "Delete LOCKED.DAT (Y/n)? <key N>N\r\n"s +
                  kClosing);
    EXPECT_TRUE(H.keys.empty());
    EXPECT_EQ(H.cursorAtKey.size(), 8u);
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
    H.keys = {'y', 'n', 'Y', 'N'};
    EXPECT_EQ(Run({"/p", "/v", "a.txt"}), 0);
    EXPECT_EQ(Output(),
              "Delete B.TXT (Y/n)? <key y>y\r\n<erase B.TXT>file: B.TXT - deleted.\r\n"
              "Delete HIDDEN.DAT (Y/n)? <key n>n\r\n"
              "Delete SYSTEM.DAT (Y/n)? <key Y>Y\r\n<erase SYSTEM.DAT>file: SYSTEM.DAT - deleted.\r\n"
              "Delete LOCKED.DAT (Y/n)? <key N>N\r\n" +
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
    EXPECT_EQ(SweepCalls(), (Names{"FindFirst C:\\WORK\\*.* 3E: fails", "FindClose", "FinishDisposing"}));
    EXPECT_EQ(Output(), "Warning: the current directory cannot be read!\r\n");
    EXPECT_EQ(H.warnings, Output());
    EXPECT_TRUE(Shows(4, 1, "Warning: ", 0x0F));
}

// A search that fails part-way is no end of the directory: what was done is reported, what was
// handed on is done, and then the run ends with the warning instead of the closing.
TEST_F(SweepTest, ReadErrorPartWayEndsTheRunAfterWhatWasDone)
{
    const struct {
        Names args;
        std::string output;
        Names lastCalls;
    } cases[] = {
        {{"/v", "a.txt"}, "<erase B.TXT>file: B.TXT - deleted.\r\n",
         {"FindNext: fails", "FindClose", "FinishDisposing"}},
        {{"a.txt"}, "<erase B.TXT>", {"FindNext: fails", "FindClose", "FinishDisposing", "Delete B.TXT"}},
        {{"/l", "a.txt"}, "file: B.TXT - would be deleted.\r\n",
         {"FindNext: fails", "FindClose", "FinishDisposing"}},
    };
    for (const auto& c : cases) {
        SetUp();
        H.findNextsThatWork = 2;   // B.TXT and Vorn.Exe
        EXPECT_EQ(Run(c.args), 0);
        EXPECT_EQ(Output(), c.output + "Warning: the current directory cannot be read!\r\n") << c.args[0];
        Names calls = SweepCalls();
        EXPECT_EQ(Names(calls.end() - static_cast<std::ptrdiff_t>(c.lastCalls.size()), calls.end()), c.lastCalls);
        EXPECT_EQ(H.clockAt.size(), 1u);   // no closing
    }
}

// The words of every outcome a host can give, after the act under /V and in a listing; only a
// failure is red.
TEST(OutcomeWords, VerboseAndListing)
{
    const OutcomeCase cases[] = {
        {"GOES", kArchive, kDisposed, "- deleted.", "- would be deleted."},
        {"STAYS", kArchive, kStayed, "- not deleted.", "- would stay."},
        {"RO", kArchive | kReadOnly, kStayedReadOnly, "- not deleted: read-only.", "- would stay: read-only."},
        {"DENIED", kArchive, kStayedDenied, "- not deleted: permission denied.", "- would stay: permission denied."},
        {"ROFS", kArchive, kStayedReadOnlyFs, "- not deleted: read-only file system.",
         "- would stay: read-only file system."},
        {"BUSY", kArchive, kStayedInUse, "- not deleted: in use.", "- would stay: in use."},
        {"GONE", kArchive, kAlreadyGone, "- already gone.", "- already gone."},
    };
    const int count = sizeof cases / sizeof cases[0];
    for (bool listing : {false, true}) {
        fake::Reset();
        ResetCore();
        AddOutcomeFiles(cases, count);
        fake::H.args = {listing ? "/l" : "/v", "keep"};
        EXPECT_EQ(fake::Capture([] { RunVorn(); }), 0);
        ExpectOutcomeRows(cases, count, listing);
        EXPECT_EQ(fake::Row(5 + count), "done!");
    }
}

// Directories and volume labels are passed over whatever other bits they carry, like ODD (0x30)
// and RODIR (0x11) of the fixture: no prompt, no report, no listing, no disposal.
TEST_F(SweepTest, DirectoriesAndLabelsWithOtherBitsAreNeverActedOn)
{
    for (const Names& options : {Names{"/p", "/v"}, Names{"/l"}, Names{}}) {
        SetUp();
        for (unsigned char attr : {0x12, 0x16, 0x18, 0x09, 0x28})
            fake::AddSubdir("C:\\WORK", "D" + std::to_string(attr), attr);
        H.keys = {'n', 'n', 'n', 'n'};   // B.TXT, HIDDEN.DAT, SYSTEM.DAT, LOCKED.DAT
        Names args = options;
        args.push_back("a.txt");
        EXPECT_EQ(Run(args), 0);
        EXPECT_EQ(H.keys.empty(), options.size() == 2);   // only /P asks, and only of those four
        for (const std::string& call : H.calls) {
            EXPECT_EQ(call.find("DisposeFile D"), std::string::npos) << call;
            EXPECT_EQ(call.find("DisposeFile ODD"), std::string::npos) << call;
            EXPECT_EQ(call.find("DisposeFile RODIR"), std::string::npos) << call;
        }
        for (const char* name : {" D", " ODD", " RODIR"})
            EXPECT_EQ(Output().find(name), std::string::npos) << Output();
        EXPECT_EQ(fake::Remaining("C:\\WORK").size(), options.empty() ? 11u : 14u);
    }
}

// The entries for the directory itself and its parent are never acted on, whatever bits they carry.
TEST_F(SweepTest, DotEntriesAreNeverActedOn)
{
    fake::AddFile("C:\\WORK", ".", kDirectory | kArchive);
    fake::AddFile("C:\\WORK", "..", kArchive);
    EXPECT_EQ(Run({"/v", "*.txt", "vorn.exe", "*.dat"}), 0);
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
    EXPECT_EQ(Output(), "<erase C.TXT>file: C.TXT - deleted.\r\n" + kClosing);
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

// Wildcard patterns are found by the text a name holds at its start or at its end, or tried for
// every name.
using WildcardKeys = VornTest;

TEST_F(WildcardKeys, EachFormOfPatternFindsTheNamesItMatches)
{
    for (const char* name : {"A.TXT", "B.DOC", "README", "NOTES.TXT.BAK", "AB.C", "XY", "TXT"})
        fake::AddFile("C:\\WORK", name);
    EXPECT_EQ(Run({"*.txt", "*.d?c", "r*", "?y"}), 0);
    EXPECT_EQ(fake::Remaining("C:\\WORK"), (Names{"A.TXT", "B.DOC", "README", "XY", "TXT"}));
}

struct KeepPathCase {
    std::string keep;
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
    // A trailing separator, as completion types it after a directory, names the entry itself:
    // here a directory, which keeps nothing that would go, so the run is refused.
    {"sub\\", {"A.TXT", "B.TXT", "C.DOC", "SUB"}},
    {".\\A.TXT\\", {"A.TXT", "SUB"}},
    // '/' separates as the host's separator does, alone or mixed with it.
    {"./A.TXT", {"A.TXT", "SUB"}},
    {"sub/../a.txt", {"A.TXT", "SUB"}},
    {"C:/WORK/A.TXT", {"A.TXT", "SUB"}},
    {"\\work/sub/..\\a.txt", {"A.TXT", "SUB"}},
    {"../WORK/*.TXT", {"A.TXT", "B.TXT", "SUB"}},
    {"sub/", {"A.TXT", "B.TXT", "C.DOC", "SUB"}},
    // A directory part that, joined to the current path, would pass 255 characters is resolved
    // all the same, never refused for its length alone.
    {std::string(246, 'a') + "\\..\\a.txt", {"A.TXT", "SUB"}},
    {std::string(120, 'a') + "/" + std::string(120, 'b') + "/../../a.txt", {"A.TXT", "SUB"}},
    {"..\\" + std::string(60, 'q') + "\\" + std::string(100, 'r') + "\\..\\..\\WORK\\a.txt", {"A.TXT", "SUB"}},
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

TEST_F(ShownNameTest, ControlCharactersShowAsQuestionMarksAndBarsAsThemselves)
{
    fake::AddFile("C:\\WORK", "A\aB.TXT");
    fake::AddFile("C:\\WORK", "X|12Y.TXT");
    fake::AddFile("C:\\WORK", "KEEP.TXT");
    H.keys = {'y', 'y'};
    EXPECT_EQ(Run({"/p", "/v", "keep.txt"}), 0);
    // The deletion gets the name as the search gave it.
    EXPECT_EQ(Output(), "Delete A?B.TXT (Y/n)? <key y>y\r\n<erase A\aB.TXT>"
                        "file: A?B.TXT - deleted.\r\n"
                        "Delete X|12Y.TXT (Y/n)? <key y>y\r\n<erase X|12Y.TXT>"
                        "file: X|12Y.TXT - deleted.\r\n" +
                            kClosing);
    EXPECT_EQ(H.bells, 0);
    EXPECT_TRUE(Shows(6, 1, "Delete ", 0x07));
    EXPECT_TRUE(Shows(6, 8, "X|12Y.TXT", 0x0F));
    EXPECT_TRUE(Shows(6, 17, " (Y/n)? y", 0x07));
    EXPECT_TRUE(Shows(7, 7, "X|12Y.TXT ", 0x0F));
    EXPECT_TRUE(Shows(7, 17, "- deleted.", 0x07));
    EXPECT_EQ(fake::Remaining("C:\\WORK"), (Names{"KEEP.TXT"}));
}

// A '|' in a name is no colour code: each report, the listing and the prompt show the name as it
// is and the rest of their line after it; the file named in the keep pattern stays.
TEST_F(ShownNameTest, BarsInNamesAreNoColourCodes)
{
    const Names names = {"rep|00ort.txt", "end|", "|", "|15|"};
    struct {
        Names args;
        std::string (*line)(const std::string& name);
        Names remaining;
    } cases[] = {
        {{"/v", "keep.me", "report.txt"},
         [](const std::string& n) { return "<erase " + n + ">file: " + n + " - deleted.\r\n"; },
         {"keep.me", "report.txt"}},
        {{"/l", "keep.me", "report.txt"},
         [](const std::string& n) { return "file: " + n + " - would be deleted.\r\n"; },
         {"keep.me", "report.txt", "rep|00ort.txt", "end|", "|", "|15|"}},
        {{"/p", "keep.me", "report.txt"},
         [](const std::string& n) { return "Delete " + n + " (Y/n)? <key n>n\r\n"; },
         {"keep.me", "report.txt", "rep|00ort.txt", "end|", "|", "|15|"}},
    };
    for (const auto& c : cases) {
        SetUp();
        fake::AddFile("C:\\WORK", "keep.me");
        fake::AddFile("C:\\WORK", "report.txt");
        std::string lines;
        for (const std::string& name : names) {
            fake::AddFile("C:\\WORK", name);
            lines += c.line(name);
        }
        H.keys.assign(names.size(), 'n');
        EXPECT_EQ(Run(c.args), 0);
        EXPECT_EQ(Output(), lines + kClosing) << c.args[0];
        EXPECT_EQ(fake::Remaining("C:\\WORK"), c.remaining) << c.args[0];
    }
    // The prompts of the last run, in their colours.
    EXPECT_TRUE(Shows(4, 1, "Delete ", 0x07));
    EXPECT_TRUE(Shows(4, 8, "rep|00ort.txt", 0x0F));
    EXPECT_TRUE(Shows(4, 21, " (Y/n)? n", 0x07));
    EXPECT_TRUE(Shows(5, 8, "end|", 0x0F));
    EXPECT_TRUE(Shows(5, 12, " (Y/n)? n", 0x07));
}

// The key is echoed as typed: a '|' is no colour code that would take the line end with it.
TEST_F(ShownNameTest, KeyIsEchoedAsTyped)
{
    fake::AddFile("C:\\WORK", "KEEP.TXT");
    fake::AddFile("C:\\WORK", "B.TXT");
    H.keys = {'|', 'n'};
    EXPECT_EQ(Run({"/p", "keep.txt"}), 0);
    EXPECT_EQ(Output(), "Delete B.TXT (Y/n)? <key |>|\r\nDelete B.TXT (Y/n)? <key n>n\r\n" + kClosing);
    EXPECT_TRUE(Shows(4, 21, "|", 0x07));
    EXPECT_EQ(fake::Row(5), "Delete B.TXT (Y/n)? n");
}

// However long the name, the prompt, each report and the listing are written whole: the name in
// full, then the rest of the line and its line end.
TEST_F(ShownNameTest, LongNamesNeverCutTheirLine)
{
    for (size_t length : {200, 228, 240, 255}) {
        const std::string gone(length, 'L'), stays(length, 'R');
        SetUp();
        fake::AddFile("C:\\WORK", gone);
        fake::AddFile("C:\\WORK", stays, kReadOnly | kArchive);
        fake::AddFile("C:\\WORK", "KEEP.TXT");
        H.keys = {'y', 'y'};
        EXPECT_EQ(Run({"/p", "/v", "keep.txt"}), 0);
        EXPECT_EQ(Output(), "Delete " + gone + " (Y/n)? <key y>y\r\n<erase " + gone + ">" +
                                "file: " + gone + " - deleted.\r\n" +
                                "Delete " + stays + " (Y/n)? <key y>y\r\n<erase " + stays +
                                " refused>file: " + stays + " - not deleted: read-only.\r\n" + kClosing)
            << length;

        SetUp();
        fake::AddFile("C:\\WORK", gone);
        fake::AddFile("C:\\WORK", stays, kReadOnly | kArchive);
        fake::AddFile("C:\\WORK", "KEEP.TXT");
        EXPECT_EQ(Run({"/l", "keep.txt"}), 0);
        EXPECT_EQ(Output(), "file: " + gone + " - would be deleted.\r\n" + "file: " + stays +
                                " - would stay: read-only.\r\n" + kClosing)
            << length;
    }
}

// An entry whose name the host had to cut is never acted on, and the listing and every run say
// why, unasked; a directory so named is left out as every directory is.
TEST_F(ShownNameTest, CutNameAlwaysStays)
{
    const std::string cut(252, 'c');
    struct Case {
        Names args;
        std::string output;
    };
    const Case cases[] = {
        {{"/l", "keep.txt"}, "file: " + cut + " - would stay: name too long.\r\n"},
        {{"/v", "keep.txt"}, "file: " + cut + " - not deleted: name too long.\r\n"},
        {{"/p", "keep.txt"}, "file: " + cut + " - not deleted: name too long.\r\n"},
        {{"keep.txt"}, "file: " + cut + " - not deleted: name too long.\r\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        fake::AddFile("C:\\WORK", cut, kArchive | kNameCut);
        fake::AddSubdir("C:\\WORK", "D" + cut, kDirectory | kNameCut);
        fake::AddFile("C:\\WORK", "KEEP.TXT");
        EXPECT_EQ(Run(c.args), 0);
        EXPECT_EQ(Output(), c.output + kClosing) << c.args[0];
        EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 3u) << c.args[0];
    }
}

}  // namespace
