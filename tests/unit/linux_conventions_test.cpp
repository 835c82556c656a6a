// The core with the conventions of Linux (the fake host's linux/ variant): options after '-',
// "--", the usage screen that names them, --version alone, and an exit status for each ending.
#include "usage_screen.h"
#include "vorn_test.h"

using fake::H;

namespace {

const std::string kUsage =
    kUsageHead +
    "  /P  Prompt for confirmation on delete of each file.        -i, --interactive\r\n"
    "  /V  Verbose mode. Tell what is happening.                  -v, --verbose\r\n"
    "  /L  List the files that would be deleted; delete nothing.  -n, --dry-run\r\n"
    "  /T  Move the files to the trash instead of deleting them.  -t, --trash\r\n"
    "  /N:N  Keep the N newest files as well.                     --newest\r\n"
    "  /A:AGE  Keep files newer than AGE (7d, 12h, 2026-12-01).   --newer-than\r\n"
    "  /?  This screen.                                           -h, --help\r\n"
    "      Show the version and nothing else.                     --version\r\n"
    "      Every later parameter is a file to keep.               --\r\n" +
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
    EXPECT_TRUE(Shows(4, 1, "usage:  vorn [options] files to keep...", 0x07));
    EXPECT_TRUE(Shows(7, 1, "options:", 0x0F));
    EXPECT_TRUE(Shows(8, 62, "-i, --interactive", 0x07));
    EXPECT_TRUE(Shows(18, 1, "exit status:", 0x0F));
    EXPECT_TRUE(Shows(21, 1, "  2  Refused before anything was touched.", 0x07));
    ExpectCursor(22, 1);
}

// Every option of the table is on the usage screen, in the table's order, with its other names in
// the column of its line.
TEST_F(LinuxConventions, UsageScreenShowsTheTable)
{
    EXPECT_EQ(Run({"-h"}), 0);
    std::string screen = Output();
    size_t at = 0;
    for (unsigned int i = 0; i < kOptionCount; ++i) {
        const Option& option = kOptions[i];
        ASSERT_TRUE(option.inBuild && option.usage != nullptr) << i;
        size_t line = screen.find(option.usage + "  "s, at);
        ASSERT_NE(line, std::string::npos) << option.usage;
        at = screen.find("\r\n", line);
        std::string others = screen.substr(line + 61, at - line - 61);
        if (option.dashLetter != 0) {
            EXPECT_EQ(others.substr(0, 2), "-"s + static_cast<char>(option.dashLetter)) << others;
        }
        EXPECT_NE(others.find(option.names[0]), std::string::npos) << others;
    }
}

// --version shows its one line and nothing else: no blank line, banner or separator before it.
TEST_F(LinuxConventions, VersionIsTheOnlyLine)
{
    for (std::vector<std::string> args : {std::vector<std::string>{"--version"}, {"-v", "--version", "/x"},
                                          {"missing", "--version"}}) {
        SetUp();
        EXPECT_EQ(Run(args), 0) << args[0];
        EXPECT_EQ(H.transcript, "vorn 1.4\r\n") << args[0];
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
        EXPECT_EQ(Output(), "You must specify the files to keep!\r\n") << c.args[0];
        EXPECT_TRUE(Modes(c.prompt, c.verbose, c.list)) << c.args[0];
    }
}

struct EndingCase {
    std::vector<std::string> args;
    std::string output;
};

// Any other parameter that starts with '-' is refused, shown as typed; after "--" every parameter
// is a keep pattern, one that starts with '/' or '-' too.
TEST_F(LinuxConventions, WhatIsAnOption)
{
    const EndingCase cases[] = {
        {{"-x"}, "Warning: -x is not a valid parameter!\r\n"},
        {{"-"}, "Warning: - is not a valid parameter!\r\n"},
        {{"-N"}, "Warning: -N is not a valid parameter!\r\n"},
        {{"-ix", "a.txt"}, "Warning: -ix is not a valid parameter!\r\n"},
        {{"---"}, "Warning: --- is not a valid parameter!\r\n"},
        {{"--HELP"}, "Warning: --HELP is not a valid parameter!\r\n"},
        {{"--dry"}, "Warning: --dry is not a valid parameter!\r\n"},
        {{"a.txt", "-x", "missing"}, "Warning: -x is not a valid parameter!\r\n"},
        // Options are no keep patterns: the first keep pattern that fails is named.
        {{"-n", "/v", "missing"}, "Warning: missing does not exist!\r\n"},
        {{"--", "-v"}, "Warning: -v does not exist!\r\n"},
        {{"--", "/x"}, "Warning: /x is not in the current directory!\r\n"},
        {{"-n", "--", "missing", "-n"}, "Warning: missing does not exist!\r\n"},
        {{"--", "a.txt", "--help"}, "Warning: --help does not exist!\r\n"},
        {{"-v", "--"}, "You must specify the files to keep!\r\n"},
    };
    for (const EndingCase& c : cases) {
        SetUp();
        EXPECT_EQ(Run(c.args), 2) << c.args[0];
        EXPECT_EQ(Output(), c.output) << c.args[0];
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
    EXPECT_EQ(Output(), "Warning: the current directory cannot be read!\r\n");

    SetUp();
    std::vector<std::string> keeps;
    for (unsigned int i = 0; i <= fake::kKeepIndexParams; ++i) {
        fake::AddFile("C:\\WORK", "K" + std::to_string(i));
        keeps.push_back("k" + std::to_string(i));
    }
    EXPECT_EQ(Run(keeps), 2);
    EXPECT_EQ(Output(), "Warning: not enough memory for " + std::to_string(keeps.size()) + " parameters!\r\n");
}

}  // namespace
