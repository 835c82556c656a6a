// Start-up and the command line: banner, separator, and every ending before the sweep.
#include "vorn_test.h"

using fake::H;

namespace {

const std::string kUsage =
    "usage:  VORN [options] files...\r\n"
    "\r\n"
    "options:\r\n"
    "  /P  Prompt for confirmation on delete of each file.\r\n"
    "  /V  Verbose mode. Tell what is happening.\r\n"
    "  /L  List the files that would be deleted; delete nothing.\r\n"
    "  /?  This screen.\r\n";

// C:\WORK is current; A.TXT also stands in C:\, C:\WORK\SUB and D:\, where the host's search
// finds it but the sweep must not look.
class ValidationTest : public VornTest {
protected:
    void SetUp() override
    {
        VornTest::SetUp();
        fake::AddFile("C:\\", "A.TXT");
        fake::AddFile("C:\\WORK", "A.TXT");
        fake::AddFile("C:\\WORK", "B.TXT");
        fake::AddSubdir("C:\\WORK", "SUB");
        fake::AddFile("C:\\WORK\\SUB", "A.TXT");
        fake::AddFile("D:\\", "A.TXT");
    }

    // An ending before the sweep: status 0, nothing touched, no elapsed time.
    void ExpectEndsEarly(const std::vector<std::string>& args, const std::string& output)
    {
        EXPECT_EQ(Run(args), 0);
        EXPECT_EQ(Output(), output);
        // Every ending but the usage screen is a warning, which the host may write apart.
        EXPECT_EQ(H.warnings, output == kUsage ? "" : output);
        EXPECT_EQ(fake::Remaining("C:\\WORK"), (std::vector<std::string>{"A.TXT", "B.TXT", "SUB"}));
        EXPECT_EQ(H.clockAt.size(), 1u);
        EXPECT_TRUE(H.cursorAtKey.empty());
    }
};

TEST_F(ValidationTest, BannerSeparatorAndUsageScreen)
{
    fake::Reset(0x17);   // light grey on blue: the codes change the foreground only
    fake::AddFile("C:\\WORK", "A.TXT");
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(Output(), kUsage);
    // The timer starts before the current directory is taken and before any output.
    ASSERT_GE(H.calls.size(), 2u);
    EXPECT_EQ(H.calls[0], "ReadClock");
    EXPECT_EQ(H.clockAt[0], 0u);
    EXPECT_EQ(H.calls[1], "GetCurDir 0");

    EXPECT_EQ(fake::Row(0), "");
    EXPECT_TRUE(Shows(1, 1, "vorn v1.4 ", 0x1F));
    EXPECT_TRUE(Shows(1, 11, ":: ", 0x17));
    EXPECT_TRUE(Shows(1, 14, "coded by tavik[zolt!] ", 0x1F));
    EXPECT_TRUE(Shows(1, 36, ":: ", 0x17));
    std::string address = fake::Row(1).substr(38);
    EXPECT_FALSE(address.empty());
    EXPECT_TRUE(Shows(1, 39, address, 0x1F));
    EXPECT_TRUE(Shows(2, 1, std::string(80, '-'), 0x18));
    EXPECT_EQ(fake::Row(3), "");
    EXPECT_TRUE(Shows(4, 1, "usage:  VORN [options] files...", 0x17));
    EXPECT_EQ(fake::Row(5), "");
    EXPECT_TRUE(Shows(6, 1, "options:", 0x1F));
    EXPECT_TRUE(Shows(7, 1, "  /P  Prompt for confirmation on delete of each file.", 0x17));
    EXPECT_TRUE(Shows(8, 1, "  /V  Verbose mode. Tell what is happening.", 0x17));
    EXPECT_TRUE(Shows(9, 1, "  /L  List the files that would be deleted; delete nothing.", 0x17));
    EXPECT_TRUE(Shows(10, 1, "  /?  This screen.", 0x17));
    ExpectCursor(11, 1);
}

struct EndingCase {
    std::vector<std::string> args;
    std::string output;
};

void PrintTo(const EndingCase& c, std::ostream* os)
{
    for (const std::string& a : c.args)
        *os << "'" << a.substr(0, 20) << "' ";
}

const EndingCase kEndings[] = {
    {{}, kUsage},
    {{"/?"}, kUsage},
    {{"a.txt", "/P", "/?"}, kUsage},
    {{"a.txt", ""}, kUsage},
    {{"/pv"}, "Warning: /pv is not a valid parameter!\r\n"},
    {{"/X"}, "Warning: /x is not a valid parameter!\r\n"},
    {{"a.txt", "/X", "missing", "/?"}, "Warning: /x is not a valid parameter!\r\n"},
    {{"README.TXT"}, "Warning: readme.txt does not exist!\r\n"},
    {{"*.ZIP"}, "Warning: *.zip does not exist!\r\n"},
    {{"missing", "/x"}, "Warning: missing does not exist!\r\n"},
    {{"/p", "/V"}, "You must specify files to be deleted!\r\n"},
    {{"/P", "/v", "/p"}, "You must specify files to be deleted!\r\n"},
    // The host's search finds A.TXT for these, but the keep test would spare nothing.
    {{"*txt"}, "Warning: *txt would keep nothing!\r\n"},
    {{"a.txt", "A*"}, "Warning: a* would keep nothing!\r\n"},
    // The directory and its parent are found by the search but are no entries to keep.
    {{"."}, "Warning: . does not exist!\r\n"},
    {{".."}, "Warning: .. does not exist!\r\n"},
    {{".\\."}, "Warning: .\\. does not exist!\r\n"},
    {{".?"}, "Warning: .? does not exist!\r\n"},
    {{"?."}, "Warning: ?. does not exist!\r\n"},
    {{".\\"}, "Warning: .\\ does not exist!\r\n"},
    // The first parameter that fails ends the run, also when the failure needs the directory
    // and a later one needs none.
    {{"a.txt", "missing", "/x"}, "Warning: missing does not exist!\r\n"},
    {{"*txt", "/?"}, "Warning: *txt would keep nothing!\r\n"},
    {{"b.txt", "..\\A.TXT", "missing"}, "Warning: ..\\a.txt is not in the current directory!\r\n"},
    {{"/V", "/L", "/p"}, "You must specify files to be deleted!\r\n"},
    // Parameters longer than 255 characters are refused, never cut to a shorter name.
    // The warning shows the start of such a parameter, so that the line says what is wrong.
    {{"a.txt", std::string(256, 'q')}, "Warning: " + std::string(200, 'q') + "... is too long!\r\n"},
    {{".\\" + std::string(254, 'q'), "missing"}, "Warning: .\\" + std::string(198, 'q') + "... is too long!\r\n"},
    {{"/" + std::string(299, 'x')}, "Warning: /" + std::string(199, 'x') + "... is too long!\r\n"},
    // Keep patterns that point out of the current directory.
    {{"..\\A.TXT"}, "Warning: ..\\a.txt is not in the current directory!\r\n"},
    {{"SUB\\A.TXT"}, "Warning: sub\\a.txt is not in the current directory!\r\n"},
    {{"../A.TXT"}, "Warning: ../a.txt is not in the current directory!\r\n"},
    {{"./SUB/A.TXT"}, "Warning: ./sub/a.txt is not in the current directory!\r\n"},
    {{"c:/a.txt"}, "Warning: c:/a.txt is not in the current directory!\r\n"},
    {{"D:A.TXT"}, "Warning: d:a.txt is not in the current directory!\r\n"},
    {{"C:\\A.TXT"}, "Warning: c:\\a.txt is not in the current directory!\r\n"},
    {{"a.txt", "d:\\work\\a.txt"}, "Warning: d:\\work\\a.txt is not in the current directory!\r\n"},
    // Control characters and DEL in a parameter are shown as '?'.
    {{"A\x01" "B\x1b"}, "Warning: a?b? does not exist!\r\n"},
    {{"/x\x7f"}, "Warning: /x? is not a valid parameter!\r\n"},
};

class Ending : public ValidationTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(Ending, EndsBeforeTheSweep)
{
    ExpectEndsEarly(GetParam().args, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, Ending, ::testing::ValuesIn(kEndings));

TEST_F(ValidationTest, WarningColours)
{
    EXPECT_EQ(Run({"README.TXT"}), 0);
    EXPECT_TRUE(Shows(4, 1, "Warning: ", 0x0F));
    EXPECT_TRUE(Shows(4, 10, "readme.txt does not exist!", 0x07));
}

TEST_F(ValidationTest, ColourCodeInAParameterStillActs)
{
    ExpectEndsEarly({"X|12Y"}, "Warning: xy does not exist!\r\n");
    EXPECT_TRUE(Shows(4, 10, "x", 0x07));
    EXPECT_TRUE(Shows(4, 11, "y does not exist!", 0x0C));
}

TEST_F(ValidationTest, LongParameterCutsTheWarning)
{
    // "|15Warning: |07", the parameter and " does not exist!" are cut to 255 characters.
    ExpectEndsEarly({std::string(223, 'q')},
                    "Warning: " + std::string(223, 'q') + " does not exist!\r");
    SetUp();
    ExpectEndsEarly({std::string(224, 'q')}, "Warning: " + std::string(224, 'q') + " does not exist!");
    SetUp();
    ExpectEndsEarly({std::string(250, 'q')}, "Warning: " + std::string(240, 'q'));
}

TEST_F(ValidationTest, EveryParameterIsValidatedPast255)
{
    std::vector<std::string> args(255, "a.txt");
    args.push_back("/x");
    ExpectEndsEarly(args, "Warning: /x is not a valid parameter!\r\n");

    SetUp();
    args.assign(299, "a.txt");
    args.push_back("missing");
    ExpectEndsEarly(args, "Warning: missing does not exist!\r\n");

    SetUp();
    ExpectEndsEarly(std::vector<std::string>(300, "/v"), "You must specify files to be deleted!\r\n");
}

// Exact names cost one look-up each; the wildcard patterns share one pass over the directory,
// which stops once every pattern spares an entry.
TEST_F(ValidationTest, OneLookUpPerNameAndOnePassForPatterns)
{
    fake::AddFile("C:\\WORK", "C.DOC");
    EXPECT_EQ(Run({"b.txt", "A.TXT", "a.txt", "*.txt", "*.doc", "sub"}), 0);
    std::vector<std::string> searches;
    for (const std::string& call : H.calls)
        if (call.rfind("Find", 0) == 0)
            searches.push_back(call);
    EXPECT_EQ(searches, (std::vector<std::string>{
                            "FindFirst b.txt 3E: B.TXT", "FindNext: none", "FindClose",
                            "FindFirst A.TXT 3E: A.TXT", "FindNext: none", "FindClose",
                            "FindFirst sub 3E: SUB", "FindNext: none", "FindClose",
                            "FindFirst C:\\WORK\\*.* 3E: A.TXT", "FindNext: B.TXT",
                            "FindNext: SUB", "FindNext: C.DOC", "FindClose",
                            "FindFirst C:\\WORK\\*.* 3E: A.TXT", "FindNext: B.TXT",
                            "FindNext: SUB", "FindNext: C.DOC", "FindNext: none", "FindClose"}));
    EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 4u);
}

// Past the first 64, exact names are checked in the one pass over the directory.
TEST_F(ValidationTest, ManyNamesAreCheckedInOnePass)
{
    std::vector<std::string> names;
    for (int i = 0; i < 70; ++i) {
        names.push_back("n" + std::to_string(i));
        fake::AddFile("C:\\WORK", "N" + std::to_string(i));
    }
    EXPECT_EQ(Run(names), 0);
    int lookUps = 0, passes = 0;
    for (const std::string& call : H.calls) {
        lookUps += call.rfind("FindFirst n", 0) == 0;
        passes += call.rfind("FindFirst C:\\WORK\\*.*", 0) == 0;
    }
    EXPECT_EQ(lookUps, 64);
    EXPECT_EQ(passes, 2);   // validation's and the sweep's
    EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 71u);   // the names and SUB
}

// The fake host's index holds 128 keep patterns; a repeated one, in any case or with a directory
// part, is held once.
TEST_F(ValidationTest, KeepPatternsBeyondTheIndexEndTheRun)
{
    const unsigned int most = kKeepIndexSize / 2;
    std::vector<std::string> keeps;
    for (unsigned int i = 0; i <= most; ++i) {
        fake::AddFile("C:\\WORK", "K" + std::to_string(i));
        keeps.push_back("k" + std::to_string(i));
    }
    std::vector<std::string> args = {"a.txt", "A.TXT", ".\\a.txt", "/v"};
    args.insert(args.end(), keeps.begin(), keeps.end() - 2);   // most - 1 names and a.txt
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(fake::Remaining("C:\\WORK").size(), most + 1);   // B.TXT and one K gone

    SetUp();
    for (unsigned int i = 0; i <= most; ++i)
        fake::AddFile("C:\\WORK", "K" + std::to_string(i));
    EXPECT_EQ(Run(keeps), 0);
    EXPECT_EQ(Output(), "Warning: too many keep patterns!\r\n");
    EXPECT_EQ(H.warnings, Output());
    EXPECT_EQ(fake::Remaining("C:\\WORK").size(), most + 4);
}

}  // namespace
