// The core with the command line of Windows (the fake host's windows/ variant): the '/' options,
// --help and --version, and every other parameter that starts with '-' a keep pattern.
#include "usage_screen.h"
#include "vorn_test.h"

using fake::H;

namespace {

const std::string kUsage =
    kUsageHead +
    "  /?  This screen.                                           --help\r\n"
    "  /P  Prompt for confirmation on delete of each file.\r\n"
    "  /V  Verbose mode. Tell what is happening.\r\n"
    "  /L  List the files that would be deleted; delete nothing.\r\n"
    "  /T  Move the files to the Recycle Bin instead of deleting them.\r\n"
    "  /U  Bring back the files the last /T run here moved.\r\n"
    "  /Q  Quiet. Tell only what went wrong.\r\n"
    "  /N:N  Keep the N newest files as well.\r\n"
    "  /A:AGE  Keep files newer than AGE (7d, 12h, 2026-12-01).\r\n"
    "      Show the version and nothing else.                     --version\r\n" +
    kUsageStatuses;

// C:\WORK holds A.TXT, a read-only LOCKED.DAT, files named -N, -V and --, and the folder SUB.
class WindowsConventions : public VornTest {
protected:
    void SetUp() override
    {
        VornTest::SetUp();
        fake::AddFile("C:\\WORK", "A.TXT");
        fake::AddFile("C:\\WORK", "LOCKED.DAT", kReadOnly | kArchive);
        fake::AddFile("C:\\WORK", "-N");
        fake::AddFile("C:\\WORK", "-V");
        fake::AddFile("C:\\WORK", "--");
        fake::AddSubdir("C:\\WORK", "SUB");
    }
};

TEST_F(WindowsConventions, UsageScreenNamesTheOptionsThereAre)
{
    for (const char* help : {"/?", "--help"}) {
        SetUp();
        EXPECT_EQ(Run({"a.txt", help}), 0) << help;
        EXPECT_EQ(Output(), kUsage) << help;
        EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 6u);
    }
    SetUp();
    EXPECT_EQ(Run({"-n", "--version"}), 0);
    EXPECT_EQ(H.transcript, "vorn " VORN_VERSION "\r\n");
}

// Letters after '-', the other names, "--" and any other parameter that starts with '-' are keep
// patterns: each keeps its file, and one that names none is refused as a pattern is. --help and
// --version are options only as typed.
TEST_F(WindowsConventions, DashParametersAreKeepPatterns)
{
    const struct {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> kept;
        std::string last;
    } cases[] = {
        {{"-n", "--", "a.txt"}, 1, {"A.TXT", "LOCKED.DAT", "-N", "--", "SUB"}, ""},
        {{"/v", "-?"}, 1, {"LOCKED.DAT", "-N", "-V", "--", "SUB"}, "file: LOCKED.DAT - not deleted: read-only."},
        {{"-V", "/L"}, 0, {"A.TXT", "LOCKED.DAT", "-N", "-V", "--", "SUB"}, "file: -N - would be deleted."},
        {{"-i"}, 2, {}, "Warning: -i does not exist!"},
        {{"a.txt", "--verbose"}, 2, {}, "Warning: --verbose does not exist!"},
        {{"--HELP"}, 2, {}, "Warning: --help does not exist!"},
        {{"-x", "/x"}, 2, {}, "Warning: -x does not exist!"},
        {{"a.txt", "/x", "-"}, 2, {}, "Warning: /x is not a valid parameter!"},
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(Run(c.args), c.status) << c.args[0];
        if (c.status == 2) {
            EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 6u) << c.args[0];
        } else {
            EXPECT_EQ(fake::Remaining("C:\\WORK"), c.kept) << c.args[0];
        }
        if (!c.last.empty()) {
            EXPECT_NE(Output().find(c.last + "\r\n"), std::string::npos) << Output();
        }
        EXPECT_FALSE(Driver.PromptMode) << c.args[0];
    }
}

}  // namespace

// A run to the Recycle Bin names it as the usage screen does: in its question, each file's line
// and the counts.
TEST_F(WindowsConventions, TheRecycleBinByItsName)
{
    const struct {
        std::vector<std::string> args;
        std::deque<unsigned char> keys;
        std::vector<std::string> said;
        int status = 1;   // LOCKED.DAT stays
    } cases[] = {
        {{"/T", "/V", "a.txt"}, {},
         {"file: -N - moved to the Recycle Bin.\r\n", "3 files moved to the Recycle Bin, 1 kept. 1 stayed.\r\n"}},
        {{"/L", "/T", "a.txt"}, {},
         {"file: -V - would go to the Recycle Bin.\r\n",
          "3 files would go to the Recycle Bin, 1 kept. 1 would stay. Nothing was moved.\r\n"},
         0},
        {{"/P", "/T", "a.txt"}, {'y', 'y', 'y', 'y'},
         {"Move -- to the Recycle Bin (Y/n)? ", "3 files moved to the Recycle Bin, 1 kept. 1 stayed.\r\n"}},
    };
    for (const auto& c : cases) {
        SetUp();
        H.keys = c.keys;
        EXPECT_EQ(Run(c.args), c.status) << c.args[0];
        for (const std::string& line : c.said)
            EXPECT_NE(Output().find(line), std::string::npos) << c.args[0] << ": " << line << Output();
        EXPECT_EQ(Output().find("the trash"), std::string::npos) << c.args[0] << ": " << Output();
    }
}
