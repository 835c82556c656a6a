// The core with the conventions of Linux (the fake host's linux/ variant): options after '-',
// "--", the usage screen that names them, --version alone, and an exit status for each ending.
#include "fake/fake_undo.h"
#include "usage_screen.h"
#include "vorn_test.h"

using fake::H;

namespace {

const std::string kUsage =
    kUsageHead +
    "  /?  This screen.                                           -h, --help\r\n"
    "  /P  Prompt for confirmation on delete of each file.        -i, --interactive\r\n"
    "  /V  Verbose mode. Tell what is happening.                  -v, --verbose\r\n"
    "  /L  List the files that would be deleted; delete nothing.  -n, --dry-run\r\n"
    "  /T  Move the files to the trash instead of deleting them.  -t, --trash\r\n"
    "  /U  Bring back the files the last /T run here moved.       -u, --undo\r\n"
    "  /Q  Quiet. Tell only what went wrong.                      -q, --quiet\r\n"
    "  /N:N  Keep the N newest files as well.                     --newest\r\n"
    "  /A:AGE  Keep files newer than AGE (7d, 12h, 2026-12-01).   --newer-than\r\n"
    "      Show the version and nothing else.                     --version\r\n"
    "      Every later parameter is a file to keep.               --\r\n"
    "\r\n"
    "Quote patterns, so that vorn sees them as typed: vorn '*.jpg'\r\n"
    "Try -n first to see what would go; -t moves the files to the trash instead.\r\n" +
    kUsageStatuses;

// C:\WORK holds A.TXT, B.TXT, a read-only LOCKED.DAT, files named -N and --, and the folder SUB.
class LinuxConventions : public VornTest {
protected:
    void SetUp() override
    {
        VornTest::SetUp();
        fake::AddFile("C:\\WORK", "A.TXT");
        fake::AddFile("C:\\WORK", "B.TXT");
        fake::AddFile("C:\\WORK", "LOCKED.DAT", kReadOnly | kArchive);
        fake::AddFile("C:\\WORK", "-N");
        fake::AddFile("C:\\WORK", "--");
        fake::AddSubdir("C:\\WORK", "SUB");
    }

    static bool Modes(bool prompt, bool verbose, bool list)
    {
        return Driver.PromptMode == prompt && Driver.VerboseMode == verbose && Driver.ListMode == list;
    }
};

TEST_F(LinuxConventions, UsageScreenSaysWhatStaysAndEveryStatus)
{
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_EQ(Output(), kUsage);
    // Three lines more than the screen holds: it has scrolled by three.
    EXPECT_TRUE(Shows(1, 1, "usage:  vorn [options] files to keep...", 0x07));
    EXPECT_TRUE(Shows(4, 1, "options:", 0x0F));
    EXPECT_TRUE(Shows(5, 62, "-h, --help", 0x07));
    EXPECT_TRUE(Shows(20, 1, "exit status:", 0x0F));
    EXPECT_TRUE(Shows(23, 1, "  2  Refused before anything was touched.", 0x07));
    ExpectCursor(24, 1);
}

// --version shows its one line and nothing else: no blank line, banner or separator before it.
TEST_F(LinuxConventions, VersionIsTheOnlyLine)
{
    for (std::vector<std::string> args : {std::vector<std::string>{"--version"}, {"-v", "--version", "/x"},
                                          {"missing", "--version"}}) {
        SetUp();
        EXPECT_EQ(Run(args), 0) << args[0];
        EXPECT_EQ(H.transcript, "vorn " VORN_VERSION "\r\n") << args[0];
        EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 6u);
    }
}

struct OptionCase {
    std::vector<std::string> args;
    bool prompt, verbose, list;
};

// Letters after '-' and the names are the options of the table; letters combine.
TEST_F(LinuxConventions, DashOptionsSetTheirModes)
{
    const OptionCase cases[] = {
        {{"-i"}, true, false, false},
        {{"-v"}, false, true, false},
        {{"-n"}, false, false, true},
        {{"--interactive"}, true, false, false},
        {{"--verbose"}, false, true, false},
        {{"--dry-run"}, false, false, true},
        {{"-iv"}, true, true, false},
        {{"-nv"}, false, true, true},
        {{"-vin"}, true, true, true},
        {{"-v", "/P"}, true, true, false},
        {{"-i", "--"}, true, false, false},
    };
    for (const OptionCase& c : cases) {
        SetUp();
        EXPECT_EQ(Run(c.args), 2) << c.args[0];
        EXPECT_EQ(Output(), "vorn: You must specify the files to keep!\r\n") << c.args[0];
        EXPECT_TRUE(Modes(c.prompt, c.verbose, c.list)) << c.args[0];
    }
}

struct EndingCase {
    std::vector<std::string> args;
    std::string output;
};

// Any other parameter that starts with '-' is refused, shown as typed, with the way to the help;
// after "--" every parameter is a keep pattern, one that starts with '/' or '-' too. Every warning
// names the program and goes where warnings go.
TEST_F(LinuxConventions, WhatIsAnOption)
{
    const EndingCase cases[] = {
        {{"-x"}, "vorn: Warning: -x is not a valid parameter!\r\nTry \'vorn --help\'.\r\n"},
        {{"-"}, "vorn: Warning: - is not a valid parameter!\r\nTry \'vorn --help\'.\r\n"},
        {{"-N"}, "vorn: Warning: -N is not a valid parameter!\r\nTry \'vorn --help\'.\r\n"},
        {{"-ix", "a.txt"}, "vorn: Warning: -ix is not a valid parameter!\r\nTry \'vorn --help\'.\r\n"},
        {{"---"}, "vorn: Warning: --- is not a valid parameter!\r\nTry \'vorn --help\'.\r\n"},
        {{"--HELP"}, "vorn: Warning: --HELP is not a valid parameter!\r\nTry \'vorn --help\'.\r\n"},
        {{"--dry"}, "vorn: Warning: --dry is not a valid parameter!\r\nTry \'vorn --help\'.\r\n"},
        {{"a.txt", "-x", "missing"}, "vorn: Warning: -x is not a valid parameter!\r\nTry \'vorn --help\'.\r\n"},
        // Options are no keep patterns: the first keep pattern that fails is named.
        {{"-n", "/v", "missing"}, "vorn: Warning: missing does not exist!\r\n"},
        {{"--", "-v"}, "vorn: Warning: -v does not exist!\r\n"},
        {{"--", "/x"}, "vorn: Warning: /x is not in the current directory!\r\n"},
        {{"-n", "--", "missing", "-n"}, "vorn: Warning: missing does not exist!\r\n"},
        {{"--", "a.txt", "--help"}, "vorn: Warning: --help does not exist!\r\n"},
        {{"-v", "--"}, "vorn: You must specify the files to keep!\r\n"},
    };
    for (const EndingCase& c : cases) {
        SetUp();
        EXPECT_EQ(Run(c.args), 2) << c.args[0];
        EXPECT_EQ(Output(), c.output) << c.args[0];
        EXPECT_EQ(H.warnings, c.output) << c.args[0];
        EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 6u);
    }
}

TEST_F(LinuxConventions, KeepPatternsThatLookLikeOptions)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> kept;
    } cases[] = {
        {{".\\-n", "/v"}, {"LOCKED.DAT", "-N", "SUB"}},
        {{"-v", "--", "-n", "--", "a.txt"}, {"A.TXT", "LOCKED.DAT", "-N", "--", "SUB"}},
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(Run(c.args), 1) << c.args[0];   // LOCKED.DAT stays
        EXPECT_EQ(fake::Remaining("C:\\WORK"), c.kept) << c.args[0];
    }
}

struct StatusCase {
    std::vector<std::string> args;
    std::deque<unsigned char> keys;
    int status;
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    for (const std::string& a : c.args)
        *os << "'" << a.substr(0, 20) << "' ";
}

// 0: the run did all it was asked; 1: the sweep left a file it meant to delete; 2: refused before
// anything was touched.
const StatusCase kStatuses[] = {
    {{"a.txt", "locked.dat"}, {}, 0},
    {{"-v", "a.txt", "locked.dat"}, {}, 0},
    {{"/l", "a.txt"}, {}, 0},   // the listing names LOCKED.DAT as staying: no failure
    {{"/?"}, {}, 0},
    {{"--help", "missing"}, {}, 0},
    {{"a.txt"}, {}, 1},         // queued: counted when the disposals finish
    {{"-v", "a.txt"}, {}, 1},   // awaited: counted as it comes
    {{"-i", "a.txt"}, {'y', 'y', 'y', 'y'}, 1},
    // Answered N, the read-only file was not to go.
    {{"-i", "a.txt"}, {'y', 'n', 'y', 'y'}, 0},
    {{}, {}, 2},
    {{"a.txt", ""}, {}, 2},
    {{"-v"}, {}, 2},
    {{"/x"}, {}, 2},
    {{"missing"}, {}, 2},
    {{"*txt"}, {}, 2},
    {{"..\\a.txt"}, {}, 2},
    {{std::string(256, 'q')}, {}, 2},
};

class Status : public LinuxConventions, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Status, TellsHowTheRunEnded)
{
    H.keys = GetParam().keys;
    EXPECT_EQ(Run(GetParam().args), GetParam().status);
    EXPECT_TRUE(H.keys.empty());
}

INSTANTIATE_TEST_SUITE_P(Endings, Status, ::testing::ValuesIn(kStatuses));

TEST_F(LinuxConventions, UnreadableFolderAndFullIndexAreRefusals)
{
    H.findFirstsThatWork = 1;   // the look-up of a.txt; the pass over the folder fails
    EXPECT_EQ(Run({"a.txt", "*.dat"}), 2);
    EXPECT_EQ(Output(), "vorn: Warning: the current directory cannot be read!\r\n");

    SetUp();
    std::vector<std::string> keeps;
    for (unsigned int i = 0; i <= fake::kKeepIndexParams; ++i) {
        fake::AddFile("C:\\WORK", "K" + std::to_string(i));
        keeps.push_back("k" + std::to_string(i));
    }
    EXPECT_EQ(Run(keeps), 2);
    EXPECT_EQ(Output(), "vorn: Warning: not enough memory for " + std::to_string(keeps.size()) + " parameters!\r\n");
}

// The counts close the run, one line before "done!": files that went or would, those kept (by the
// patterns, the program's own protection or a "no"; never a folder), and those that stayed or
// would; "1 file" in the singular. A file already gone is none of them, also when the erasers
// found it so.
TEST_F(LinuxConventions, ClosingCounts)
{
    const struct {
        std::vector<std::string> args;
        std::deque<unsigned char> keys;
        std::string counts;
        unsigned long noted = 0;   // the moves the host noted for /U
    } cases[] = {
        {{"a.txt"}, {}, "3 files deleted, 1 kept. 1 stayed."},
        {{"-v", "a.txt"}, {}, "3 files deleted, 1 kept. 1 stayed."},
        {{"-n", "a.txt"}, {}, "3 files would be deleted, 1 kept. 1 would stay. Nothing was deleted."},
        {{"-t", "a.txt"}, {}, "3 files moved to the trash, 1 kept. 1 stayed."},
        {{"-nt", "a.txt"}, {}, "3 files would go to the trash, 1 kept. 1 would stay. Nothing was moved."},
        {{"-t", "a.txt"}, {}, "3 files moved to the trash, 1 kept. 1 stayed. vorn /U brings them back.", 3},
        {{"-nt", "a.txt"}, {}, "3 files would go to the trash, 1 kept. 1 would stay. Nothing was moved.", 3},
        {{"a.txt", "b.txt", "locked.dat", "--", "-N"}, {}, "1 file deleted, 4 kept."},
        {{"-i", "a.txt"}, {'n', 'n', 'n', 'n'}, "0 files deleted, 5 kept."},
        {{"-i", "a.txt"}, {'n', 'y', 'y', 'n'}, "1 file deleted, 3 kept. 1 stayed."},
    };
    for (const auto& c : cases) {
        SetUp();
        H.keys = c.keys;
        fake::U = fake::Undo{};
        fake::U.notedMoves = c.noted;
        Run(c.args);
        EXPECT_TRUE(H.keys.empty());
        const std::string closing = "\r\n" + c.counts + "\r\ndone!\r\n";
        EXPECT_NE(Output().find(closing), std::string::npos) << c.args[0] << ": " << Output();
    }
    SetUp();
    H.refusals["B.TXT"] = kAlreadyGone;
    EXPECT_EQ(Run({"a.txt"}), 1);
    EXPECT_NE(Output().find("\r\n2 files deleted, 1 kept. 1 stayed.\r\ndone!"), std::string::npos) << Output();
    // The undo counts what came back, or would, what an answer kept in the trash and what stayed there.
    const struct {
        std::vector<std::string> args;
        std::deque<unsigned char> keys;
        std::string counts;
        int status;
    } undos[] = {
        {{"-u"}, {}, "2 files restored, 0 kept. 1 stayed.", 1},
        {{"-nu"}, {}, "2 files would be restored, 0 kept. 1 would stay. Nothing was restored.", 0},
        {{"-iu"}, {'n', 'y'}, "1 file restored, 1 kept. 1 stayed.", 1},
    };
    for (const auto& c : undos) {
        SetUp();
        H.keys = c.keys;
        fake::U = fake::Undo{};
        fake::U.noted = true;
        fake::U.files = {{"A", kRestored}, {"B", kRestored}, {"C", kNameTaken}, {"D", kAlreadyRestored}};
        EXPECT_EQ(Run(c.args), c.status);
        EXPECT_NE(Output().find("\r\n" + c.counts + "\r\ndone!\r\n"), std::string::npos) << c.args[0] << ": " << Output();
    }
}

// A quiet run shows no banner, separator, counts or closing: only what stayed, as warnings, and
// ends as any other run would.
TEST_F(LinuxConventions, QuietRunTellsOnlyWhatWentWrong)
{
    EXPECT_EQ(Run({"-q", "a.txt"}), 1);
    const std::string stayed = "file: LOCKED.DAT - not deleted: read-only.\r\n";
    EXPECT_EQ(H.warnings, stayed);
    EXPECT_EQ(H.transcript, "<erase B.TXT><erase LOCKED.DAT refused><erase -N><erase -->" + stayed);
    EXPECT_EQ(fake::Remaining("C:\\WORK"), (std::vector<std::string>{"A.TXT", "LOCKED.DAT", "SUB"}));

    SetUp();
    EXPECT_EQ(Run({"--quiet", "a.txt", "locked.dat"}), 0);
    EXPECT_EQ(H.transcript, "<erase B.TXT><erase -N><erase -->");

    SetUp();
    EXPECT_EQ(Run({"-q", "missing"}), 2);
    EXPECT_EQ(H.transcript, "vorn: Warning: missing does not exist!\r\n");
}

}  // namespace
