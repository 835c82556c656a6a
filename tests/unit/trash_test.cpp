// Trash mode of a build with a trash: the usage line, what the run asks the host for, the words of
// the dialogue, the reports and the listing, and what the trash did not take.
#include "vorn_test.h"

using fake::H;

namespace {

using Names = std::vector<std::string>;

// A.TXT kept; B.TXT and C.TXT go, LOCKED.DAT stays for its read-only bit, SUB as a directory.
class TrashTest : public VornTest {
protected:
    void SetUp() override
    {
        VornTest::SetUp();
        fake::AddFile("C:\\WORK", "A.TXT");
        fake::AddFile("C:\\WORK", "B.TXT");
        fake::AddFile("C:\\WORK", "C.TXT");
        fake::AddFile("C:\\WORK", "LOCKED.DAT", kReadOnly | kArchive);
        fake::AddSubdir("C:\\WORK", "SUB");
        H.trashPlace = "C:\\TRASH";
    }

    // A run to the trash never asks for a deletion.
    static void ExpectNothingDeleted()
    {
        for (const std::string& call : H.calls) {
            EXPECT_EQ(call.rfind("Delete ", 0), std::string::npos) << call;
            if (call.rfind("DisposeFile ", 0) == 0) {
                EXPECT_NE(call.find(" to the trash"), std::string::npos) << call;
            }
        }
    }
};

TEST_F(TrashTest, UsageScreenHasTheOption)
{
    EXPECT_EQ(Run({"/?"}), 0);
    EXPECT_EQ(Output(), "usage:  VORN [options] files to keep...\r\n"
                        "\r\n"
                        "options:\r\n"
                        "  /?  This screen.\r\n"
                        "  /P  Prompt for confirmation on delete of each file.\r\n"
                        "  /V  Verbose mode. Tell what is happening.\r\n"
                        "  /L  List the files that would be deleted; delete nothing.\r\n"
                        "  /T  Move the files to the trash instead of deleting them.\r\n"
                        "  /U  Bring back the files the last /T run here moved.\r\n");
    EXPECT_TRUE(Shows(11, 1, "  /T  Move the files to the trash instead of deleting them.", 0x07));
}

// Quiet, the moves may run side by side as deletions do; each file that stayed is told as a
// warning, and the files the trash did not take once more, with where the trash is, before the
// closing.
TEST_F(TrashTest, QuietRunQueuesEachMove)
{
    for (Names args : {Names{"/t", "a.txt"}, Names{"A.TXT", "/T"}}) {
        SetUp();
        H.refusals["C.TXT"] = kStayedDenied;
        EXPECT_EQ(Run(args), 0);
        Names calls(H.calls.end() - 10, H.calls.end());
        EXPECT_EQ(calls, (Names{"DisposeFile LOCKED.DAT to the trash, may queue", "FindNext: SUB", "FindNext: none",
                                "FindClose", "FinishDisposing", "Trash B.TXT", "Trash C.TXT: refused",
                                "Trash LOCKED.DAT: refused", "TrashPlace", "ReadClock"}));
        const std::string told = "file: C.TXT - not moved: permission denied.\r\n"
                                 "file: LOCKED.DAT - not moved: read-only.\r\n"
                                 "1 file not moved: permission denied (trash: C:\\TRASH)\r\n";
        EXPECT_EQ(Output(), "<trash B.TXT><trash C.TXT refused><trash LOCKED.DAT refused>" + told + kClosing);
        EXPECT_EQ(H.warnings, told);
        EXPECT_EQ(fake::Remaining("C:\\WORK"), (Names{"A.TXT", "C.TXT", "LOCKED.DAT", "SUB"}));
        ExpectNothingDeleted();
    }
}

// The trash's line counts the files it did not take, not those that stay anyway (read-only), with
// their one reason, if they share one, and the place, if the host has one to tell; a listing's is
// part of the list.
TEST_F(TrashTest, TheTrashTellsWhatItDidNotTake)
{
    const struct {
        Names args;
        std::map<std::string, Outcome> refusals;
        const char* place;
        std::string told;   // after the files' own lines
    } cases[] = {
        {{"/t", "a.txt", "locked.dat"}, {}, "C:\\TRASH", ""},
        {{"/t", "a.txt"}, {}, "C:\\TRASH", ""},
        {{"/t", "a.txt"}, {{"B.TXT", kStayedDenied}, {"C.TXT", kStayedDenied}}, "C:\\TRASH",
         "2 files not moved: permission denied (trash: C:\\TRASH)\r\n"},
        {{"/t", "a.txt"}, {{"B.TXT", kStayedNoRoom}, {"C.TXT", kStayedDenied}}, "C:\\TRASH",
         "2 files not moved (trash: C:\\TRASH)\r\n"},
        {{"/t", "a.txt"}, {{"C.TXT", kStayed}}, "C:\\TRASH", "1 file not moved (trash: C:\\TRASH)\r\n"},
        {{"/t", "a.txt"}, {{"C.TXT", kStayedTrashElsewhere}}, "",
         "1 file not moved: the trash is on another file system\r\n"},
        {{"/t", "/l", "a.txt"}, {{"C.TXT", kStayedNoRoom}}, "C:\\TRASH",
         "1 file would not be moved: no room in the trash (trash: C:\\TRASH)\r\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        H.trashPlace = c.place;
        H.refusals = c.refusals;
        EXPECT_EQ(Run(c.args), 0);
        std::string output = Output();
        std::string closing = c.told + kClosing;
        ASSERT_GE(output.size(), closing.size());
        EXPECT_EQ(output.substr(output.size() - closing.size()), closing) << output;
        bool listing = c.args[1] == "/l";
        EXPECT_EQ(H.warnings.find(c.told) != std::string::npos, !listing || c.told.empty()) << H.warnings;
        ExpectNothingDeleted();
    }
}

// The words of every outcome of a move, after the act under /V and in a listing; only a failure
// is red. The trash's line follows them: six files it did not take (not the read-only one, the
// one already gone, the one with a cut name), for several reasons.
TEST_F(TrashTest, OutcomeWords)
{
    const OutcomeCase cases[] = {
        {"GOES", kArchive, kDisposed, "- moved to the trash.", "- would go to the trash."},
        {"STAYS", kArchive, kStayed, "- not moved.", "- would stay."},
        {"RO", kArchive | kReadOnly, kStayedReadOnly, "- not moved: read-only.", "- would stay: read-only."},
        {"DENIED", kArchive, kStayedDenied, "- not moved: permission denied.", "- would stay: permission denied."},
        {"ROFS", kArchive, kStayedReadOnlyFs, "- not moved: read-only file system.",
         "- would stay: read-only file system."},
        {"BUSY", kArchive, kStayedInUse, "- not moved: in use.", "- would stay: in use."},
        {"GONE", kArchive, kAlreadyGone, "- already gone.", "- already gone."},
        {"FULL", kArchive, kStayedNoRoom, "- not moved: no room in the trash.", "- would stay: no room in the trash."},
        {"AWAY", kArchive, kStayedTrashElsewhere, "- not moved: the trash is on another file system.",
         "- would stay: the trash is on another file system."},
        {"LONG", kArchive | kNameCut, kStayedNameTooLong, "- not moved: name too long.",
         "- would stay: name too long."},
        {"THEIRS", kArchive, kStayedNotYours, "- not moved: the trash is not yours.",
         "- would stay: the trash is not yours."},
        {"FIFO", kArchive, kStayedTrashNotFolder, "- not moved: the trash is not a folder.",
         "- would stay: the trash is not a folder."},
        {"FDS", kArchive, kStayedTooManyFiles, "- not moved: too many open files.",
         "- would stay: too many open files."},
        {"BIG", kArchive, kStayedTooLarge, "- not moved: the file size limit.", "- would stay: the file size limit."},
        {"STRAY", kArchive, kStayedRecordStayed, "- not moved: its record stayed: C:\\TRASH\\INFO\\STRAY.REC.",
         "- would stay: its record stayed: C:\\TRASH\\INFO\\STRAY.REC."},
    };
    const int count = sizeof cases / sizeof cases[0];
    for (bool listing : {false, true}) {
        VornTest::SetUp();
        H.trashPlace = "C:\\TRASH";
        AddOutcomeFiles(cases, count);
        EXPECT_EQ(Run({listing ? "/l" : "/v", "/t", "keep"}), 0);
        ExpectOutcomeRows(cases, count, listing);
        EXPECT_EQ(fake::Row(4 + count), listing ? "11 files would not be moved (trash: C:\\TRASH)"
                                                : "11 files not moved (trash: C:\\TRASH)");
        EXPECT_EQ(fake::Row(5 + count), "");
        EXPECT_EQ(fake::Row(6 + count), "done!");
        ExpectNothingDeleted();
        EXPECT_EQ(fake::Remaining("C:\\WORK").size(), listing ? count + 1u : count + 0u);
    }
}

// The listing asks the host to judge each move and moves nothing.
TEST_F(TrashTest, ListingJudgesTheMoves)
{
    H.keys = {'y'};
    EXPECT_EQ(Run({"/l", "/t", "/p", "a.txt"}), 0);
    Names disposals;
    for (const std::string& call : H.calls)
        if (call.rfind("DisposeFile ", 0) == 0 || call.rfind("Trash ", 0) == 0)
            disposals.push_back(call);
    EXPECT_EQ(disposals, (Names{"DisposeFile B.TXT to the trash, judge", "DisposeFile C.TXT to the trash, judge",
                                "DisposeFile LOCKED.DAT to the trash, judge"}));
    EXPECT_TRUE(H.cursorAtKey.empty());
    EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 5u);
}

// A run from inside a trash's own folder ends at the host's first answer, before any file goes,
// in a listing as in a run, quiet or not.
TEST_F(TrashTest, RunInsideATrashIsRefused)
{
    for (Names args : {Names{"/t", "a.txt"}, Names{"/t", "/v", "a.txt"}, Names{"/t", "/l", "a.txt"}}) {
        SetUp();
        H.refusals["B.TXT"] = kInTrashFolder;
        EXPECT_EQ(Run(args), 0);   // this build's statuses are all 0
        EXPECT_EQ(H.calls.back(), "FindClose");
        EXPECT_NE(H.warnings.find("Warning: this folder belongs to a trash!\r\n"), std::string::npos) << H.warnings;
        EXPECT_EQ(fake::Remaining("C:\\WORK"), (Names{"A.TXT", "B.TXT", "C.TXT", "LOCKED.DAT", "SUB"}));
        ExpectNothingDeleted();
    }
}

TEST_F(TrashTest, PromptAsksToMove)
{
    H.keys = {'y', 'x', 'n', 'Y'};
    EXPECT_EQ(Run({"/p", "/v", "/t", "a.txt"}), 0);
    EXPECT_EQ(Output(), "Move B.TXT to the trash (Y/n)? <key y>y\r\n<trash B.TXT>file: B.TXT - moved to the trash.\r\n"
                        "Move C.TXT to the trash (Y/n)? <key x>x\r\n"
                        "Move C.TXT to the trash (Y/n)? <key n>n\r\n"
                        "Move LOCKED.DAT to the trash (Y/n)? <key Y>Y\r\n<trash LOCKED.DAT refused>"
                        "file: LOCKED.DAT - not moved: read-only.\r\n" +
                            kClosing);
    EXPECT_TRUE(Shows(4, 1, "Move ", 0x07));
    EXPECT_TRUE(Shows(4, 6, "B.TXT", 0x0F));
    EXPECT_TRUE(Shows(4, 11, " to the trash (Y/n)? y", 0x07));
    EXPECT_EQ(H.cursorAtKey[0], std::make_pair(4, 32));
    EXPECT_EQ(fake::Remaining("C:\\WORK"), (Names{"A.TXT", "C.TXT", "LOCKED.DAT", "SUB"}));
    ExpectNothingDeleted();
}

}  // namespace
