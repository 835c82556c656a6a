// Start-up and the command line: banner, separator, and every ending before the sweep.
#include "vorn_test.h"

#include "sweep/keepindex.h"

using fake::H;

namespace {

const std::string kUsage =
    "usage:  VORN [options] files to keep...\r\n"
    "\r\n"
    "options:\r\n"
    "  /?  This screen.\r\n"
    "  /P  Prompt for confirmation on delete of each file.\r\n"
    "  /V  Verbose mode. Tell what is happening.\r\n"
    "  /L  List the files that would be deleted; delete nothing.\r\n";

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
    EXPECT_TRUE(Shows(1, 1, "vorn v" VORN_VERSION " ", 0x1F));
    EXPECT_TRUE(Shows(1, 11, ":: ", 0x17));
    EXPECT_TRUE(Shows(1, 14, "coded by tavik[zolt!] ", 0x1F));
    EXPECT_TRUE(Shows(1, 36, ":: ", 0x17));
    std::string address = fake::Row(1).substr(38);
    EXPECT_FALSE(address.empty());
    EXPECT_TRUE(Shows(1, 39, address, 0x1F));
    EXPECT_TRUE(Shows(2, 1, std::string(80, '-'), 0x18));
    EXPECT_EQ(fake::Row(3), "");
    EXPECT_TRUE(Shows(4, 1, "usage:  VORN [options] files to keep...", 0x17));
    EXPECT_EQ(fake::Row(5), "");
    EXPECT_TRUE(Shows(6, 1, "options:", 0x1F));
    EXPECT_TRUE(Shows(7, 1, "  /?  This screen.", 0x17));
    EXPECT_TRUE(Shows(8, 1, "  /P  Prompt for confirmation on delete of each file.", 0x17));
    EXPECT_TRUE(Shows(9, 1, "  /V  Verbose mode. Tell what is happening.", 0x17));
    EXPECT_TRUE(Shows(10, 1, "  /L  List the files that would be deleted; delete nothing.", 0x17));
    ExpectCursor(11, 1);
}

// Each option that sets a mode sets its own and no other, in either case; one the build lacks
// is refused. This fake has no long options: its rows hold no names.
TEST_F(ValidationTest, EachOptionOfTheTableSetsItsMode)
{
    for (unsigned int i = 0; i < kOptionCount; ++i) {
        const Option& option = kOptions[i];
        const char letter = static_cast<char>(option.letter);
        EXPECT_TRUE(letter == 0 || letter == '?' || (letter >= 'a' && letter <= 'z'))
            << "a letter is compared with the lowered parameter";
        for (unsigned int j = 0; j < i; ++j)
            EXPECT_TRUE(letter == 0 || kOptions[j].letter != letter) << letter;
        for (const char* name : option.names)
            EXPECT_EQ(name, nullptr);
        if (option.mode == nullptr)
            continue;
        for (char typed : {letter, static_cast<char>(letter - 0x20)}) {
            SetUp();
            if (!option.inBuild) {
                ExpectEndsEarly({"/"s + typed},
                                "Warning: /"s + letter + " is not a valid parameter!\r\n");
                continue;
            }
            ExpectEndsEarly({"/"s + typed, "/x"}, "Warning: /x is not a valid parameter!\r\n");
            for (unsigned int j = 0; j < kOptionCount; ++j) {
                if (kOptions[j].mode != nullptr) {
                    EXPECT_EQ(*kOptions[j].mode, j == i) << "/" << typed << " and row " << j;
                }
            }
        }
    }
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
    // A build without a trash has no /T.
    {{"a.txt", "/T"}, "Warning: /t is not a valid parameter!\r\n"},
    // Nor the rules that keep files by their times.
    {{"a.txt", "/N:7"}, "Warning: /n:7 is not a valid parameter!\r\n"},
    {{"a.txt", "/A:7d"}, "Warning: /a:7d is not a valid parameter!\r\n"},
    {{"a.txt", "/N"}, "Warning: /n is not a valid parameter!\r\n"},
    // Nor an undo.
    {{"/U"}, "Warning: /u is not a valid parameter!\r\n"},
    {{"a.txt", "/X", "missing", "/?"}, "Warning: /x is not a valid parameter!\r\n"},
    {{"README.TXT"}, "Warning: readme.txt does not exist!\r\n"},
    {{"*.ZIP"}, "Warning: *.zip does not exist!\r\n"},
    {{"missing", "/x"}, "Warning: missing does not exist!\r\n"},
    {{"/p", "/V"}, "You must specify the files to keep!\r\n"},
    {{"/P", "/v", "/p"}, "You must specify the files to keep!\r\n"},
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
    // A pattern that spares only directories keeps nothing that would go, alone or among others.
    {{"sub"}, "Warning: sub keeps only directories, which stay anyway!\r\n"},
    {{"SUB\\"}, "Warning: sub\\ keeps only directories, which stay anyway!\r\n"},
    {{"s?b"}, "Warning: s?b keeps only directories, which stay anyway!\r\n"},
    {{"a.txt", "sub", "b.txt"}, "Warning: sub keeps only directories, which stay anyway!\r\n"},
    {{"*.txt", "s*"}, "Warning: s* keeps only directories, which stay anyway!\r\n"},
    // The first parameter that fails ends the run, also when the failure needs the directory
    // and a later one needs none.
    {{"a.txt", "missing", "/x"}, "Warning: missing does not exist!\r\n"},
    {{"*txt", "/?"}, "Warning: *txt would keep nothing!\r\n"},
    {{"b.txt", "..\\A.TXT", "missing"}, "Warning: ..\\a.txt is not in the current directory!\r\n"},
    {{"/V", "/L", "/p"}, "You must specify the files to keep!\r\n"},
    // Without long options, a parameter that starts with '-' is a keep pattern like any other.
    {{"-n"}, "Warning: -n does not exist!\r\n"},
    {{"-iv", "/p"}, "Warning: -iv does not exist!\r\n"},
    {{"--", "/x"}, "Warning: -- does not exist!\r\n"},
    {{"a.txt", "--help"}, "Warning: --help does not exist!\r\n"},
    {{"--version"}, "Warning: --version does not exist!\r\n"},
    // Parameters longer than 255 characters are refused, never cut to a shorter name.
    // The warning shows the start of such a parameter, so that the line says what is wrong.
    {{"a.txt", std::string(256, 'q')}, "Warning: " + std::string(200, 'q') + "... is too long!\r\n"},
    {{".\\" + std::string(254, 'q'), "missing"}, "Warning: .\\" + std::string(198, 'q') + "... is too long!\r\n"},
    {{"/" + std::string(299, 'x')}, "Warning: /" + std::string(199, 'x') + "... is too long!\r\n"},
    // The cut at 200 falls before a UTF-8 character that would pass it, never inside it.
    {{std::string(199, 'q') + "\xC3\xA9" + std::string(99, 'q')},
     "Warning: " + std::string(199, 'q') + "... is too long!\r\n"},
    {{std::string(198, 'q') + "\xC3\xA9" + std::string(99, 'q')},
     "Warning: " + std::string(198, 'q') + "\xC3\xA9... is too long!\r\n"},
    // Keep patterns that point out of the current directory.
    {{"..\\A.TXT"}, "Warning: ..\\a.txt is not in the current directory!\r\n"},
    {{"SUB\\A.TXT"}, "Warning: sub\\a.txt is not in the current directory!\r\n"},
    {{"../A.TXT"}, "Warning: ../a.txt is not in the current directory!\r\n"},
    {{"./SUB/A.TXT"}, "Warning: ./sub/a.txt is not in the current directory!\r\n"},
    {{"c:/a.txt"}, "Warning: c:/a.txt is not in the current directory!\r\n"},
    {{"D:A.TXT"}, "Warning: d:a.txt is not in the current directory!\r\n"},
    {{"C:\\A.TXT"}, "Warning: c:\\a.txt is not in the current directory!\r\n"},
    {{"a.txt", "d:\\work\\a.txt"}, "Warning: d:\\work\\a.txt is not in the current directory!\r\n"},
    // Long directory parts are resolved to the end, whatever the current path's length.
    {{std::string(240, 'a') + "\\..\\..\\a.txt"},
     "Warning: " + std::string(240, 'a') + "\\..\\..\\a.txt is not in the current directory!\r\n"},
    {{"..\\..\\..\\" + std::string(240, 'w') + "\\a.txt"},
     "Warning: ..\\..\\..\\" + std::string(240, 'w') + "\\a.txt is not in the current directory!\r\n"},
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

// A parameter is shown as it is in each warning: a '|' in it is no colour code, and the warning
// after it keeps its colour.
TEST_F(ValidationTest, ParameterIsShownAsItIs)
{
    struct {
        std::string param, shown;
    } cases[] = {
        {"X|12Y", "x|12y does not exist!"},
        {"/x|1", "/x|1 is not a valid parameter!"},
        {"..\\A|07", "..\\a|07 is not in the current directory!"},
        {"|" + std::string(299, 'x'), "|" + std::string(199, 'x') + "... is too long!"},
        {"a|", "a| does not exist!"},
        {"|", "| does not exist!"},
    };
    for (const auto& c : cases) {
        SetUp();
        ExpectEndsEarly({c.param}, "Warning: " + c.shown + "\r\n");
        std::string row = ("Warning: " + c.shown).substr(9, 71);
        EXPECT_TRUE(Shows(4, 10, row, 0x07)) << c.param;
    }

    // The host's search finds A|.TXT for a|*, which the keep test spares nothing with.
    SetUp();
    fake::AddFile("C:\\WORK", "A|.TXT");
    EXPECT_EQ(Run({"a|*"}), 0);
    EXPECT_EQ(Output(), "Warning: a|* would keep nothing!\r\n");
    EXPECT_TRUE(Shows(4, 10, "a|* would keep nothing!", 0x07));
}

// The warning is written in pieces, so that no length of the parameter cuts its tail or its line end.
TEST_F(ValidationTest, LongParameterKeepsTheWholeWarning)
{
    for (size_t length : {200, 223, 228, 240, 250, 255}) {
        SetUp();
        ExpectEndsEarly({std::string(length, 'q')},
                        "Warning: " + std::string(length, 'q') + " does not exist!\r\n");
    }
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
    ExpectEndsEarly(std::vector<std::string>(300, "/v"), "You must specify the files to keep!\r\n");
}

// Exact names cost one look-up each; the wildcard patterns share one pass over the directory,
// which stops once every pattern spares an entry.
TEST_F(ValidationTest, OneLookUpPerNameAndOnePassForPatterns)
{
    fake::AddFile("C:\\WORK", "C.DOC");
    fake::AddFile("C:\\WORK", "C.LOG");
    EXPECT_EQ(Run({"b.txt", "A.TXT", "a.txt", "*.txt", "*.doc", "c.log"}), 0);
    std::vector<std::string> searches;
    for (const std::string& call : H.calls)
        if (call.rfind("Find", 0) == 0)
            searches.push_back(call);
    EXPECT_EQ(searches, (std::vector<std::string>{
                            "FindFirst b.txt 3E: B.TXT", "FindNext: none", "FindClose",
                            "FindFirst A.TXT 3E: A.TXT", "FindNext: none", "FindClose",
                            "FindFirst c.log 3E: C.LOG", "FindNext: none", "FindClose",
                            "FindFirst C:\\WORK\\*.* 3E: A.TXT", "FindNext: B.TXT",
                            "FindNext: SUB", "FindNext: C.DOC", "FindClose",
                            "FindFirst C:\\WORK\\*.* 3E: A.TXT", "FindNext: B.TXT",
                            "FindNext: SUB", "FindNext: C.DOC", "FindNext: C.LOG", "FindNext: none",
                            "FindClose"}));
    EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 5u);
}

// A pass over the directory that fails part-way ends the run: a pattern whose entry lies beyond
// the failure must not be called one that keeps nothing, nor one whose entry does not exist. The
// same holds for a name looked up alone.
TEST_F(ValidationTest, ReadErrorInValidationEndsTheRun)
{
    const struct {
        std::vector<std::string> args;
        int findFirstsThatWork, findNextsThatWork;
    } cases[] = {
        {{"*.doc"}, -1, 1},        // A.TXT, then the failure before C.DOC
        {{"a.txt", "*.doc"}, -1, 0},
        {{"c.doc"}, 0, -1},        // the look-up itself fails
    };
    for (const auto& c : cases) {
        SetUp();
        fake::AddFile("C:\\WORK", "C.DOC");
        H.findFirstsThatWork = c.findFirstsThatWork;
        H.findNextsThatWork = c.findNextsThatWork;
        EXPECT_EQ(Run(c.args), 0);
        EXPECT_EQ(Output(), "Warning: the current directory cannot be read!\r\n") << c.args.back();
        EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 4u);
    }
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

// The keep index takes storage of the host's for the parameters given: the fake's has room for
// 512, a repeated pattern, in any case or with a directory part, held once. With more there is
// no room, and the run ends before anything is looked at.
TEST_F(ValidationTest, ParametersBeyondTheIndexStorageEndTheRun)
{
    const unsigned int most = fake::kKeepIndexParams;
    std::vector<std::string> args = {"a.txt", "A.TXT", ".\\a.txt", "/v"};
    for (unsigned int i = 0; args.size() < most; ++i) {
        fake::AddFile("C:\\WORK", "K" + std::to_string(i));
        args.push_back("k" + std::to_string(i));
    }
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(H.keepIndexBytes, KeepIndexBytes(most));
    EXPECT_EQ(fake::Remaining("C:\\WORK").size(), most - 2u);   // B.TXT gone

    SetUp();
    args.push_back("b.txt");
    ExpectEndsEarly(args, "Warning: not enough memory for 513 parameters!\r\n");
    EXPECT_EQ(H.calls.size(), 2u);   // the clock and the current directory: no search
}

// On a host whose shell expands patterns the shell's rules keep too, in validation as in the
// sweep; what neither rule keeps is still refused.
TEST_F(ValidationTest, ShellRulesKeepToo)
{
    fake::AddFile("C:\\WORK", "C.DOC");
    fake::AddFile("C:\\WORK", ".BASHRC");
    kShellPatterns = true;
    EXPECT_EQ(Run({"*txt"}), 0);
    EXPECT_EQ(fake::Remaining("C:\\WORK"), (std::vector<std::string>{"A.TXT", "B.TXT", "SUB"}));

    struct {
        std::vector<std::string> args;
        std::string output;
    } endings[] = {
        {{"*.zip"}, "Warning: *.zip does not exist!\r\n"},
        // The host's search finds .BASHRC, but no rule lets '*' match a leading '.'.
        {{"a*", "*rc"}, "Warning: *rc would keep nothing!\r\n"},
    };
    for (const auto& e : endings) {
        SetUp();
        fake::AddFile("C:\\WORK", ".BASHRC");
        kShellPatterns = true;
        EXPECT_EQ(Run(e.args), 0);
        EXPECT_EQ(Output(), e.output);
        EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 4u);
    }
}

}  // namespace
