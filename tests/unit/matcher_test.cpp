// The keep-pattern matchers (the program's own rules, the shell's and the file search's), the
// wildcard test, the two clauses of the keep test, and the keep patterns' index.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake/fake_host.h"
#include "sweep/keep.h"
#include "sweep/keepindex.h"

using fake::ToText;

namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool own;      // by the program's own rules
    bool shell;    // by the shell's
    bool search;   // by the file search's
};

// On lower-cased texts. The shell's rules: '*' any run, '.' included, '?' one character, a
// leading '.' only by a leading '.', and '[' a character like any other. The file search's: the
// same but for the leading '.', which is like any other character, and '?' matching nothing at a
// '.' or the end of the name, a '.' before a wildcard nothing at the end.
const MatchCase kMatchCases[] = {
    {"*", "readme.txt", true, true, true},
    {"*", ".profile", false, false, true},
    {"*.*", "readme.txt", true, true, true},
    {"*.*", "readme", true, false, true},
    {"*.*", "a.b.c", true, true, true},
    {"*.*", ".profile", false, false, true},
    {"*.*", "abc.", false, true, true},   // the '.' the '*' skips to is the name's last character
    {"*.txt", "readme.txt", true, true, true},
    {"*.txt", "notes.doc", false, false, false},
    {"*.txt", "readme.txt.bak", false, false, false},
    {"*.txt", "archive.tar.txt", false, true, true},
    {"*.tar.txt", "archive.tar.txt", true, true, true},
    {"*.txt", "txt", true, false, false},
    {"*.jpg", "holiday.2024.jpg", false, true, true},
    {"read*.txt", "readme.txt", true, true, true},
    {"readme*", "readme", false, true, true},
    {"readme*", "readme.txt", false, true, true},
    {"*.", "readme", false, false, false},
    {"*.", "readme.txt", false, false, false},
    {"*.", "readme.", false, true, true},
    {"*txt", "readme.txt", false, true, true},
    {"*txt", "a.txt.bak", false, false, false},
    {"**", "ab", false, true, true},
    {"*?", "ab", false, true, true},
    {"a*", "ab", true, true, true},
    {"a*", "abc.txt", true, true, true},
    {"a*", "a.txt", false, true, true},
    {"a*", "a", false, true, true},
    {"?", "a", true, true, true},
    {"?", "abcdef", true, false, false},
    {"?", ".profile", true, false, false},
    {"??", "a", false, false, true},
    {"??", "abcdef", true, false, false},
    {"a?c", "abc", true, true, true},
    {"a?c", "ac", false, false, false},
    {"a?c", "abcc", false, false, false},
    {"?.txt", "a.txt", true, true, true},
    {"?.txt", "ab.txt", false, false, false},
    {"*.t?", "a.txt", true, false, false},
    {"*.t?", "a.t", false, false, true},
    {"*.t?", "a.b.tx", false, true, true},
    {"x?", "x", false, false, true},
    {"?*", "ab", true, true, true},
    {"?*", "a.b", false, true, true},
    {"*.*.*", "abc", true, false, true},
    {"?b", "abc", false, false, false},
    {"?bc", "ab", false, false, false},
    // The file search's '?' and '.' that may match nothing, and only where the name has a '.' or ends.
    {"file?.txt", "file.txt", false, false, true},
    {"file?.txt", "file1.txt", true, true, true},
    {"??.txt", "a.txt", false, false, true},
    {"?.?", "a", false, false, true},
    {"a?b", "a.b", true, true, true},
    {"readme.*", "readme", false, false, true},
    {"readme.??", "readme", false, false, true},
    {"readme.?x", "readme", false, false, false},
    {"a.*", "a.b", true, true, true},
    {"a.b*", "a", false, false, false},
    {"a?c?", "a.c", false, false, true},
    // The shell's '*' tried again one character further: the first "ab" is not the one that ends it.
    {"*ab", "aab", false, true, true},
    {"*a*b*c", "xaxbxc", false, true, true},
    {"*a*b*c", "xaxbxcx", false, false, false},
    {"*a", "*xa", false, true, true},   // a '*' in the name is an ordinary character to the pattern
    // A name that begins with '.', for the shell only for a pattern that begins with it, for the
    // file search like any other.
    {"?profile", ".profile", true, false, true},
    {"*profile", ".profile", false, false, true},
    {".*", ".profile", true, true, true},
    {".?rofile", ".profile", true, true, true},
    {".*", "a.b", false, false, false},
    // No brackets: '[' stands for itself.
    {"[ab].txt", "a.txt", false, false, false},
    {"[ab].txt", "[ab].txt", true, true, true},
    // An empty name is matched by nothing; the empty pattern matches nothing.
    {"*", "", false, false, false},
    {"?", "", false, false, false},
    {"", "a", false, false, false},
};

void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << "'" << c.pattern << "' against '" << c.name << "'";
}

class MatchTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTable, GivesTheRuleResult)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(WildMatch(ToText(c.pattern), ToText(c.name)), c.own);
    EXPECT_EQ(ShellMatch(ToText(c.pattern), ToText(c.name)), c.shell);
    EXPECT_EQ(SearchMatch(ToText(c.pattern), ToText(c.name)), c.search);
}

// Ordinary characters in front of both sides are matched one by one and change nothing, so
// each row holds as well with a pattern as long as the name leaves room for (255 where the
// pattern is at least as long as the name); by the shell's rules only where the name does not
// begin with '.', which the prefix would take away.
TEST_P(MatchTable, GivesTheSameResultBehindALongPrefix)
{
    const MatchCase& c = GetParam();
    if (*c.name == 0)
        return;   // the prefix would make the empty name non-empty
    std::string pattern = c.pattern, name = c.name;
    std::string prefix(255 - std::max(pattern.size(), name.size()), 'x');
    const Text p = ToText(prefix + pattern), n = ToText(prefix + name);
    EXPECT_EQ(WildMatch(p, n), c.own);
    EXPECT_EQ(SearchMatch(p, n), c.search);
    if (*c.name != '.') {
        EXPECT_EQ(ShellMatch(p, n), c.shell);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, MatchTable, ::testing::ValuesIn(kMatchCases));

std::string Repeat(const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

TEST(WildMatch, FullLengthPatterns)
{
    const std::string x254(254, 'x'), x255(255, 'x');
    struct {
        std::string pattern, name;
        bool result;
    } cases[] = {
        {x255, x255, true},
        {x255, x254 + "y", false},
        {x255, x254, false},
        {x254 + "?", x254 + "y", true},
        {x254 + "?", x254, false},
        {std::string(255, '?'), std::string(255, 'a'), true},
        {std::string(255, '?'), std::string(254, 'a'), false},
        // 127 times '*.' on a name without '.' passes the whole name down each time.
        {Repeat("*.", 127) + "*", "abc", true},
        {Repeat("*.", 127) + "c", "c", true},
        {Repeat("*.", 127) + "d", "c", false},
        {Repeat("*.", 127) + "*", "a.b", true},   // the first '*.' passes over "a."
        {Repeat("*.", 127) + "*", ".b", false},
        {std::string(253, 'x') + "*?", std::string(253, 'x') + "ab", false},
        {std::string(253, 'x') + "*.", std::string(253, 'x') + "ab", false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.pattern.size(), 255u);
        EXPECT_EQ(WildMatch(ToText(c.pattern), ToText(c.name)), c.result)
            << c.pattern.substr(0, 8) << "... against " << c.name.substr(0, 8) << "...";
    }
}

// The host's search takes a leading '.' like any other character.
TEST(GlobMatch, MatchesALeadingDotByAWildcard)
{
    EXPECT_TRUE(GlobMatch(ToText("*"), ToText(".profile")));
    EXPECT_TRUE(GlobMatch(ToText("?profile"), ToText(".profile")));
    EXPECT_FALSE(ShellMatch(ToText("*"), ToText(".profile")));
}

TEST(ShellAndSearchMatch, FullLengthPatterns)
{
    const std::string a254(254, 'a');
    struct {
        std::string pattern, name;
        bool shell, search;
    } cases[] = {
        // The last '*' tried again at every name position: the worst case, still decided.
        {Repeat("*a", 127) + "b", a254 + "a", false, false},
        {Repeat("*a", 127) + "*", a254 + "b", true, true},
        {std::string(255, '*'), std::string(255, 'z'), true, true},
        {std::string(255, '?'), std::string(255, 'z'), true, true},
        {std::string(255, '?'), std::string(254, 'z'), false, true},
        {std::string(255, '?'), "z", false, true},
        {Repeat("?.", 127) + "?", "a", false, true},
        {Repeat("?.", 127) + "?", Repeat("a.", 127) + "a", true, true},
        {"*" + std::string(254, 'a'), std::string(255, 'a'), true, true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.pattern.size(), 255u);
        EXPECT_EQ(ShellMatch(ToText(c.pattern), ToText(c.name)), c.shell)
            << c.pattern.substr(0, 8) << "... against " << c.name.substr(0, 8) << "...";
        EXPECT_EQ(SearchMatch(ToText(c.pattern), ToText(c.name)), c.search)
            << c.pattern.substr(0, 8) << "... against " << c.name.substr(0, 8) << "...";
    }
}

// Where names are UTF-8, '?' stands for a whole character of a valid name, in every rule, and
// for one byte of a name that is not valid UTF-8; where they are in a code page, for one byte.
TEST(Utf8Names, QuestionMarkIsOneCharacter)
{
    const MatchCase cases[] = {
        {"caf?.txt", "caf\xC3\xA9.txt", true, true, true},
        {"caf??.txt", "caf\xC3\xA9.txt", false, false, true},   // the search's '?' at a '.'
        {"caf???.txt", "caf\xC3\xA9.txt", false, false, true},
        {"?", "\xE2\x82\xAC", true, true, true},
        {"??", "\xF0\x9D\x84\x9E", false, false, true},
        {"a?b", "a\xF0\x9D\x84\x9E" "b", true, true, true},
        {"*?.txt", "\xC3\xA9.txt", false, true, true},
        {"*\xC3\xA9", "x\xC3\xA9", false, true, true},
        {"?\xA9.txt", "\xC3\xA9.txt", false, false, false},   // no '?' ends inside a character
        {"caf\xC3?.txt", "caf\xC3\xA9.txt", false, false, false},   // nor a pattern's byte
        {"*\xA9", "\xC3\xA9", false, false, false},
        // Not valid UTF-8: a lone lead byte, an overlong form, a surrogate; '?' takes a byte.
        {"caf??.txt", "caf\xC3(.txt", true, true, true},
        {"??", "\xC0\xAF", true, true, true},
        {"???", "\xED\xA0\x80", true, true, true},
        {"?x", "\xED\xA0\x80", false, false, false},
    };
    kUtf8Names = true;
    for (const MatchCase& c : cases) {
        const Text p = ToText(c.pattern), n = ToText(c.name);
        EXPECT_EQ(WildMatch(p, n), c.own) << c.pattern << " / " << c.name;
        EXPECT_EQ(ShellMatch(p, n), c.shell) << c.pattern << " / " << c.name;
        EXPECT_EQ(SearchMatch(p, n), c.search) << c.pattern << " / " << c.name;
    }
    // In a code page, the two bytes of a UTF-8 character are two characters.
    kUtf8Names = false;
    EXPECT_FALSE(ShellMatch(ToText("caf?.txt"), ToText("caf\xC3\xA9.txt")));
    EXPECT_TRUE(ShellMatch(ToText("caf??.txt"), ToText("caf\xC3\xA9.txt")));
    EXPECT_TRUE(SearchMatch(ToText("caf??.txt"), ToText("caf\xC3\xA9.txt")));
}

TEST(WildMatch, LeavesItsArgumentsAlone)
{
    Text pattern = ToText("*.t?"), name = ToText("a.txt");
    WildMatch(pattern, name);
    EXPECT_EQ(fake::Str(pattern), "*.t?");
    EXPECT_EQ(fake::Str(name), "a.txt");
}

TEST(HasWildcards, LooksForBothCharactersEverywhere)
{
    struct {
        std::string text;
        bool result;
    } cases[] = {
        {"", false},
        {"readme.txt", false},
        {"\\:.|/", false},
        {"*", true},
        {"?", true},
        {"a.t?t", true},
        {"*.txt", true},
        {std::string(254, 'a') + "?", true},
        {std::string(254, 'a') + "*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasWildcards(ToText(c.text)), c.result) << c.text;
}

// A keep pattern's split into its drive and directory part and its bare name; '/' separates as
// the host's separator does.
TEST(KeepPattern, DirectoryPartAndBareName)
{
    struct {
        const char* pattern;
        unsigned int dirPart;
        const char* bare;
    } cases[] = {
        {"keep.txt", 0, "keep.txt"},
        {".\\keep.txt", 2, "keep.txt"},
        {"./keep.txt", 2, "keep.txt"},
        {"sub/../keep.txt", 7, "keep.txt"},
        {"sub\\..//keep.txt", 8, "keep.txt"},
        {"c:/work\\*.txt", 8, "*.txt"},
        {"c:keep.txt", 2, "keep.txt"},
        {"figures/", 0, "figures"},        // a trailing separator belongs to neither part
        {"sub/figures\\", 4, "figures"},
        {"/", 1, ""},                      // a lone separator is the directory part
        {"\\", 1, ""},
        {"a//", 2, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DirPartLength(ToText(c.pattern)), c.dirPart) << c.pattern;
        EXPECT_EQ(fake::Str(BareName(ToText(c.pattern))), c.bare) << c.pattern;
    }
}

using fake::Rules;
using fake::kOwnRules;
using fake::kShellRules;
using fake::kSearchRules;
const char* const kRulesNamed[] = {"", " with the shell's rules", " with the file search's rules"};

// The keep test for one keep pattern (as typed) and one lower-cased entry name, through the
// keep patterns' index: by the program's own rules, and on hosts whose system's rules keep too.
TEST(KeepTest, WildcardAndExactNameClauses)
{
    struct {
        const char* keep;
        const char* name;
        bool spared[3];   // by each Rules
    } cases[] = {
        {"*.TXT", "readme.txt", {true, true, true}},        // the pattern is lowered before it is matched
        {"README.TXT", "readme.txt", {true, true, true}},   // exact name in another letter case
        {"readme", "readme.txt", {false, false, false}},    // the whole name, not a prefix
        {"*txt", "readme.txt", {false, true, true}},        // found by a host search, spared by the system's rules only
        {"*txt", "*txt", {true, true, true}},               // a pattern with wildcards is also an exact name
        {"a*", "a.txt", {false, true, true}},
        {"A?C", "abc", {true, true, true}},
        {"\xC4.TXT", "\xC4.txt", {true, true, true}},       // only A to Z are lowered
        {"\xC4.TXT", "\xE4.txt", {false, false, false}},
        {"*.jpg", "holiday.2024.jpg", {false, true, true}},
        {"readme*", "readme", {false, true, true}},
        {"README*", "readme.txt", {false, true, true}},
        {"*.txt", "txt", {true, true, true}},               // the program's own rules keep more here
        {"*.c", "c", {true, true, true}},                   // the same with the shortest text after "*."
        {"?", ".profile", {true, true, true}},
        {"*", ".profile", {false, false, true}},
        {"*.TXT", ".a.txt", {false, false, true}},
        {".*", ".profile", {true, true, true}},
        {"*.*", "readme", {true, true, true}},
        {"README.*", "readme", {false, false, true}},       // before the text "readme." the index holds
        {"FILE?.TXT", "file.txt", {false, false, true}},
        {"*.t?", "a.b.tx", {false, true, true}},
        {"*a*", "banana", {false, true, true}},
        {"*.", "readme.", {false, true, true}},
        // The shell's own syntax, through the host's matching, in the letter case typed ('\\'
        // separates in the fake, so its escapes are tried on Linux itself).
        {"[ab].txt", "a.txt", {false, true, false}},
        {"[ab].txt", "[ab].txt", {true, true, true}},
        {"[!a]*", "b.txt", {false, true, false}},
        {"[!a]*", "a.txt", {false, false, false}},
        {"[!a]*", ".b", {false, false, false}},          // a leading '.' only by a '.'
        {"[[:digit:]]*.log", "7.log", {false, true, false}},
        {"[[:upper:]]*", "Notes", {false, true, false}},   // not by the lower-cased name
        {"[[:upper:]]*", "notes", {false, false, false}},
        {"*[0-9]", "take2", {false, true, false}},
        {"caf?.txt", "caf\xC3\xA9.txt", {false, true, true}},   // '?' one UTF-8 character
        {"caf?.txt", "caf\xC3.txt", {true, true, true}},         // a byte of a name that is no UTF-8
    };
    for (Rules rules : {kOwnRules, kShellRules, kSearchRules}) {
        for (const auto& c : cases) {
            fake::Reset();
            fake::UseRules(rules);
            fake::H.args = {c.keep};
            ASSERT_TRUE(StartKeepIndex(1));
            IndexKeep(1);
            EXPECT_EQ(IndexSpares(ToText(c.name)), c.spared[rules]) << c.keep << " / " << c.name << kRulesNamed[rules];
        }
    }
}

// Many patterns chained at each place: by the text before the first wildcard, by the text
// after the last, and the few with neither, tried for every name. Each name is spared by
// exactly the patterns that match it, which are marked, and by no other.
TEST(KeepIndex, FindsEveryPatternByItsKey)
{
    std::vector<std::string> keeps;
    for (int i = 0; i < 40; ++i) {
        keeps.push_back("p" + std::to_string(i) + ".*");   // at the start
        keeps.push_back("*." + std::to_string(i) + "x");   // at the end, less the '.'
        keeps.push_back("*" + std::to_string(i) + "y");    // at the end
    }
    keeps.push_back("*.t?");   // neither
    keeps.push_back("*z*");
    // What the program's own rules spare, and what the shell's and the file search's spare besides.
    struct {
        const char* name;
        std::vector<std::string> spared[3];   // by each Rules, less what the program's own spare
    } cases[] = {
        {"p7.dat", {{"p7.*"}, {}, {}}},
        {"p7..b", {{}, {"p7.*"}, {"p7.*"}}},
        {"p7", {{}, {}, {"p7.*"}}},
        {"p17.dat", {{"p17.*"}, {}, {}}},
        {"a.7x", {{"*.7x"}, {}, {}}},
        {"7x", {{"*.7x"}, {}, {}}},
        {"a.b.17x", {{}, {"*.17x"}, {"*.17x"}}},
        {"a.17y", {{}, {"*17y", "*7y"}, {"*17y", "*7y"}}},
        {"a.txt", {{"*.t?"}, {}, {}}},
        {"a.b.tx", {{}, {"*.t?"}, {"*.t?"}}},
        {"a.t", {{}, {}, {"*.t?"}}},
        {"pz.tz", {{"*.t?"}, {"*z*"}, {"*z*"}}},
        {".z", {{}, {}, {"*z*"}}},
        {"q.dat", {{}, {}, {}}},
    };
    for (Rules rules : {kOwnRules, kShellRules, kSearchRules}) {
        for (const auto& c : cases) {
            fake::Reset();
            fake::UseRules(rules);
            fake::H.args = keeps;
            ASSERT_TRUE(StartKeepIndex(static_cast<unsigned int>(keeps.size())));
            for (unsigned int i = 1; i <= keeps.size(); ++i)
                IndexKeep(i);
            std::vector<std::string> wanted = c.spared[kOwnRules];
            if (rules != kOwnRules)
                wanted.insert(wanted.end(), c.spared[rules].begin(), c.spared[rules].end());
            EXPECT_EQ(IndexSpares(ToText(c.name)), !wanted.empty()) << c.name << kRulesNamed[rules];
            std::vector<std::string> spared;
            for (unsigned int i = 1; i <= keeps.size(); ++i)
                if (HasSpared(i))
                    spared.push_back(keeps[i - 1]);
            std::sort(spared.begin(), spared.end());
            std::sort(wanted.begin(), wanted.end());
            EXPECT_EQ(spared, wanted) << c.name << kRulesNamed[rules];
            EXPECT_EQ(UnsparedKeeps(), keeps.size() - wanted.size()) << c.name;
        }
    }
}

// The index asks the host for storage for the parameters given, and says so when there is none.
TEST(KeepIndex, StorageForTheParametersGiven)
{
    fake::Reset();
    EXPECT_TRUE(StartKeepIndex(3));
    EXPECT_EQ(fake::H.keepIndexBytes, KeepIndexBytes(3));
    EXPECT_EQ(KeepIndexBytes(3), 8 * 24 + 3 * 8u);   // 8 slots: at least twice the parameters
    EXPECT_TRUE(StartKeepIndex(fake::kKeepIndexParams));
    EXPECT_FALSE(StartKeepIndex(fake::kKeepIndexParams + 1));
}

}  // namespace
