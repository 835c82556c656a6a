// The rules that keep files by their modification times, under the conventions of Linux and of
// Windows: their values and refusals, the newest N and the files newer than an age.
#include <algorithm>
#include <random>

#include "vorn_test.h"

using fake::H;

namespace {

// The fake's now: 2027-01-15 08:00:00 UTC.
constexpr long long kNow = 1800000000;
constexpr long long kDay = 86400;

// The parameter of an option with its value, as this system writes it.
std::vector<std::string> Newest(const std::string& n)
{
    return kDashOptions ? std::vector<std::string>{"--newest", n} : std::vector<std::string>{"/N:" + n};
}

std::vector<std::string> NewerThan(const std::string& age)
{
    return kDashOptions ? std::vector<std::string>{"--newer-than", age} : std::vector<std::string>{"/A:" + age};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The closing after the line of counts.
std::string ClosingWith(const std::string& counts)
{
    return "\r\n" + counts + kClosing;
}

// What a warning says after "Warning: ", without its line end.
std::string WarningText()
{
    size_t at = H.warnings.find("Warning: ");
    std::string text = at == std::string::npos ? H.warnings : H.warnings.substr(at + 9);
    return text.substr(0, text.find('\r'));
}

// C:\WORK: files modified at times around now, two of them at the very same nanosecond, one in the
// future; and newer still than any of them, what the rules never count: a folder, a read-only
// file and the program itself.
class KeptByTime : public VornTest {
protected:
    void SetUp() override
    {
        VornTest::SetUp();
        H.now = kNow;
        fake::AddFileAt("C:\\WORK", "OLD1", kNow - 3 * kDay);
        fake::AddFileAt("C:\\WORK", "M10", kNow - 600);
        fake::AddFileAt("C:\\WORK", "OLD2", kNow - 2 * kDay);
        fake::AddFileAt("C:\\WORK", "H1B", kNow - 3600, 500);
        fake::AddFileAt("C:\\WORK", "H1", kNow - 3600, 500);
        fake::AddFileAt("C:\\WORK", "H1C", kNow - 3600, 499);
        fake::AddFileAt("C:\\WORK", "FUTURE", kNow + 3600);
        fake::AddSubdir("C:\\WORK", "SUB");
        fake::AddFileAt("C:\\WORK", "LOCKED", kNow + 7200, 0, kArchive | kReadOnly);
        fake::AddFileAt("C:\\WORK", "vorn.exe", kNow + 7200);
        H.dirs[1].entries[7].seconds = kNow + 7200;   // SUB
    }

    // The names that stay beside those nothing would ever delete (SUB, LOCKED, vorn.exe), sorted.
    static std::vector<std::string> Kept()
    {
        std::vector<std::string> kept;
        for (const std::string& name : fake::Remaining("C:\\WORK"))
            if (name != "SUB" && name != "LOCKED" && name != "vorn.exe")
                kept.push_back(name);
        std::sort(kept.begin(), kept.end());
        return kept;
    }
};

struct KeepCase {
    std::vector<std::string> args;
    std::vector<std::string> kept;
};

TEST_F(KeptByTime, EachRuleAloneWithPatternsAndWithTheOther)
{
    const KeepCase cases[] = {
        // The newest two; the folder, the read-only file and the program, newer still, take no place.
        {Newest("2"), {"FUTURE", "M10"}},
        // At the same nanosecond the name decides: H1B before H1, both after H1C, one ns older.
        {Newest("3"), {"FUTURE", "H1B", "M10"}},
        {Newest("4"), {"FUTURE", "H1", "H1B", "M10"}},
        {Newest("5"), {"FUTURE", "H1", "H1B", "H1C", "M10"}},
        {Newest("1") + std::vector<std::string>{"OLD1"}, {"FUTURE", "OLD1"}},
        {std::vector<std::string>{"o*"} + Newest("1"), {"FUTURE", "OLD1", "OLD2"}},
        {NewerThan("30m"), {"FUTURE", "M10"}},
        {NewerThan("2h"), {"FUTURE", "H1", "H1B", "H1C", "M10"}},
        {NewerThan("1d"), {"FUTURE", "H1", "H1B", "H1C", "M10"}},
        {NewerThan("3d"), {"FUTURE", "H1", "H1B", "H1C", "M10", "OLD2"}},
        {NewerThan("1w"), {"FUTURE", "H1", "H1B", "H1C", "M10", "OLD1", "OLD2"}},
        // From the midnight that starts the day OLD2 was modified on.
        {NewerThan("2027-01-13"), {"FUTURE", "H1", "H1B", "H1C", "M10", "OLD2"}},
        {NewerThan("2027-01-15"), {"FUTURE", "H1", "H1B", "H1C", "M10"}},
        {NewerThan("10m") + std::vector<std::string>{"OLD1"}, {"FUTURE", "OLD1"}},
        // A file is kept when any rule keeps it.
        {Newest("2") + NewerThan("2h"), {"FUTURE", "H1", "H1B", "H1C", "M10"}},
        {NewerThan("10m") + Newest("3") + std::vector<std::string>{"OLD2"}, {"FUTURE", "H1B", "M10", "OLD2"}},
    };
    for (const KeepCase& c : cases) {
        SetUp();
        // The read-only file stays, as it would without the rules.
        EXPECT_EQ(Run(c.args), kExitStatuses[kSomeStayed]) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(Kept(), c.kept) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(fake::Remaining("C:\\WORK").size(), c.kept.size() + 3);
        EXPECT_EQ(H.warnings, "file: LOCKED - not deleted: read-only.\r\n");
    }
}

// A folder of no more files than the newest kept: nothing goes, the run says so and succeeds.
TEST_F(KeptByTime, NoMoreFilesThanTheNewestKept)
{
    for (const char* n : {"7", "8", "1000"}) {
        SetUp();
        EXPECT_EQ(Run(Newest(n)), 0);
        EXPECT_EQ(Kept().size(), 7u);
        // Kept: the seven, the read-only file and the program.
        EXPECT_EQ(Output(), "Nothing goes: the folder has no more files than the newest "s + n + ".\r\n" +
                                ClosingWith("0 files deleted, 9 kept."));
    }
    SetUp();
    EXPECT_EQ(Run(Newest("6")), kExitStatuses[kSomeStayed]);
    EXPECT_EQ(Kept().size(), 6u);
}

// Under /L the files that only a rule of their times keeps are listed, at their place in the
// folder; the run after it deletes exactly what the listing said would be deleted.
TEST_F(KeptByTime, ListingShowsWhereTheCutFallsAndTheRunFollowsIt)
{
    EXPECT_EQ(Run(std::vector<std::string>{kDashOptions ? "-n" : "/L"} + Newest("2") + NewerThan("2h") +
                  std::vector<std::string>{"OLD2"}),
              0);
    const std::string listing =
        "file: OLD1 - would be deleted.\r\n"
        "file: M10 - kept: among the newest 2.\r\n"
        "file: H1B - kept: newer than 2h.\r\n"
        "file: H1 - kept: newer than 2h.\r\n"
        "file: H1C - kept: newer than 2h.\r\n"
        "file: FUTURE - kept: among the newest 2.\r\n"
        "file: LOCKED - would stay: read-only.\r\n";
    // Kept: five by the rules, one by the pattern, and the program.
    EXPECT_EQ(Output(), listing + ClosingWith("1 file would be deleted, 7 kept. 1 would stay. Nothing was deleted."));
    EXPECT_EQ(Kept().size(), 7u);

    SetUp();
    EXPECT_EQ(Run(std::vector<std::string>{kDashOptions ? "-v" : "/V"} + Newest("2") + NewerThan("2h") +
                  std::vector<std::string>{"OLD2"}),
              kExitStatuses[kSomeStayed]);
    // Verbose reports the deletions only, as for any kept file.
    EXPECT_EQ(Output(), "<erase OLD1>file: OLD1 - deleted.\r\n<erase LOCKED refused>file: LOCKED - not deleted: read-only.\r\n" +
                            ClosingWith("1 file deleted, 7 kept. 1 stayed."));
    EXPECT_EQ(Kept(), (std::vector<std::string>{"FUTURE", "H1", "H1B", "H1C", "M10", "OLD2"}));
}

// Times are read only where a rule asks for them: none without one, and with the newest alone one
// for each file in the one pass before the sweep.
TEST_F(KeptByTime, TimesOnlyWhereARuleNeedsThem)
{
    auto timesRead = [] {
        return std::count_if(H.calls.begin(), H.calls.end(),
                             [](const std::string& call) { return call.rfind("ModifiedTime", 0) == 0; });
    };
    EXPECT_EQ(Run({"OLD1"}), kExitStatuses[kSomeStayed]);
    EXPECT_EQ(timesRead(), 0);
    SetUp();
    EXPECT_EQ(Run(Newest("2")), kExitStatuses[kSomeStayed]);
    // Seven files and the read-only one, never the folder or the program; then in the sweep the
    // two the search finds among the newest, to tell that they are the files ranked.
    EXPECT_EQ(timesRead(), 10);
}

// Between the ranking and the sweep another file takes the name of one of the newest: it goes, and
// the file that was ranked, renamed, stays; also where the search tells every file alike.
TEST_F(KeptByTime, TheNewestAreKeptByIdentityNotByName)
{
    for (bool shared : {false, true}) {
        SetUp();
        H.sharedSearchIds = shared;
        // Validation's pass is the first search of the folder, the sweep's the second.
        H.atFindFirst[2] = [] {
            for (fake::Entry& e : H.dirs[1].entries)
                if (e.name == "M10")
                    e.name = "M10-RENAMED";
            fake::AddFileAt("C:\\WORK", "M10", kNow - 5 * kDay);
            H.dirs[1].entries.back().seconds = kNow - 600;   // even at the same time
        };
        EXPECT_EQ(Run(Newest("2")), kExitStatuses[kSomeStayed]);
        EXPECT_EQ(Kept(), (std::vector<std::string>{"FUTURE", "M10-RENAMED"})) << shared;
    }
}

struct RefusalCase {
    std::vector<std::string> args;
    std::string warning;
};

// Every bad value is refused before anything goes, with the parameter in the warning, in
// command-line order among the other parameters.
TEST_F(KeptByTime, BadValuesAreRefusedBeforeAnythingGoes)
{
    std::vector<RefusalCase> cases = {
        {{"/N:0"}, "/N:0 is not a whole number from 1 up!"},
        {{"/N:-3"}, "/N:-3 is not a whole number from 1 up!"},
        {{"/N:+3"}, "/N:+3 is not a whole number from 1 up!"},
        {{"/N:2.5"}, "/N:2.5 is not a whole number from 1 up!"},
        {{"/N:x"}, "/N:x is not a whole number from 1 up!"},
        {{"/N:"}, "/N: is not a whole number from 1 up!"},
        {{"/N"}, "/N has no value!"},
        {{"/N:3", "OLD1", "/n:4"}, "/n:4 is given twice!"},
        {{"/A:7"}, "/A:7 is no age such as 30m, 12h, 7d, 2w or 2026-12-01!"},
        {{"/A:7y"}, "/A:7y is no age such as 30m, 12h, 7d, 2w or 2026-12-01!"},
        {{"/A:7D"}, "/A:7D is no age such as 30m, 12h, 7d, 2w or 2026-12-01!"},
        {{"/A:d"}, "/A:d is no age such as 30m, 12h, 7d, 2w or 2026-12-01!"},
        {{"/A:0d"}, "/A:0d is no age such as 30m, 12h, 7d, 2w or 2026-12-01!"},
        {{"/A:-1d"}, "/A:-1d is no age such as 30m, 12h, 7d, 2w or 2026-12-01!"},
        {{"/A:2027-1-13"}, "/A:2027-1-13 is no age such as 30m, 12h, 7d, 2w or 2026-12-01!"},
        {{"/A:2027-01-16"}, "/A:2027-01-16 is no date up to today!"},
        {{"/A:2026-02-29"}, "/A:2026-02-29 is no date up to today!"},
        {{"/A:2026-13-01"}, "/A:2026-13-01 is no date up to today!"},
        {{"/A"}, "/A has no value!"},
        {{"/A:1d", "/a:2d"}, "/a:2d is given twice!"},
        {{"/N:99999999999"}, "not enough memory for the newest 99999999999 files!"},
        {{"/N:100000"}, "not enough memory for the newest 100000 files!"},
        // The first parameter that fails, in command-line order, ends the run.
        {{"NOSUCH", "/N:0"}, "nosuch does not exist!"},
        {{"/N:0", "NOSUCH"}, "/N:0 is not a whole number from 1 up!"},
    };
    if (kDashOptions) {
        cases.push_back({{"--newest"}, "--newest has no value!"});
        cases.push_back({{"--newest", "0"}, "--newest 0 is not a whole number from 1 up!"});
        cases.push_back({{"--newest", "-n"}, "--newest -n is not a whole number from 1 up!"});
        cases.push_back({{"--newer-than", "7"}, "--newer-than 7 is no age such as 30m, 12h, 7d, 2w or 2026-12-01!"});
        cases.push_back({{"--newest", "3", "--newest", "3"}, "--newest 3 is given twice!"});
        cases.push_back({{"--newest", "3", "/N:3"}, "/N:3 is given twice!"});
        cases.push_back({{"--newer-than"}, "--newer-than has no value!"});
        cases.push_back({{"--newest", std::string(300, '7')}, std::string(200, '7') + "... is too long!"});
    }
    for (const RefusalCase& c : cases) {
        SetUp();
        EXPECT_EQ(Run(c.args), kExitStatuses[kRefused]) << c.warning;
        EXPECT_EQ(WarningText(), c.warning);
        EXPECT_EQ(fake::Remaining("C:\\WORK").size(), 10u) << c.warning;
    }
}

// The value of a long option is no keep pattern: a file of that name is not kept by it.
TEST_F(KeptByTime, AValueIsNoKeepPattern)
{
    if (!kDashOptions)
        return;
    fake::AddFileAt("C:\\WORK", "2", kNow - 5 * kDay);
    EXPECT_EQ(Run(Newest("2")), kExitStatuses[kSomeStayed]);
    EXPECT_EQ(Kept(), (std::vector<std::string>{"FUTURE", "M10"}));
}

// Random folders against the plain reference: sort by time and name, keep the last N.
TEST(KeptByTimeRandom, TheNewestAreThoseOfASortByTimeAndName)
{
    std::mt19937 random(20270115);
    for (int round = 0; round < 300; ++round) {
        fake::Reset();
        ResetCore();
        H.now = kNow;
        int files = static_cast<int>(random() % 40);
        std::vector<std::tuple<long long, unsigned long, std::string>> all;
        for (int i = 0; i < files; ++i) {
            // Few distinct times, so that ties are common; names in any order.
            long long seconds = kNow - static_cast<long long>(random() % 4);
            unsigned long fraction = random() % 3;
            std::string name = "F" + std::to_string(random() % 1000) + "_" + std::to_string(i);
            fake::AddFileAt("C:\\WORK", name, seconds, fraction);
            all.emplace_back(seconds, fraction, name);
        }
        unsigned int n = 1 + random() % 12;
        std::sort(all.begin(), all.end());
        std::vector<std::string> expected;
        for (size_t i = all.size() > n ? all.size() - n : 0; i < all.size(); ++i)
            expected.push_back(std::get<2>(all[i]));
        std::sort(expected.begin(), expected.end());
        fake::H.args = Newest(std::to_string(n));
        ASSERT_EQ(fake::Capture([] { RunVorn(); }), 0);
        std::vector<std::string> kept = fake::Remaining("C:\\WORK");
        std::sort(kept.begin(), kept.end());
        ASSERT_EQ(kept, expected) << "round " << round << ", newest " << n;
    }
}

}  // namespace
