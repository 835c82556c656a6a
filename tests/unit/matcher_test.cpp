// The keep-pattern matcher, the wildcard test, and the two clauses of the keep test.
#include <gtest/gtest.h>

#include <string>

#include "fake/fake_host.h"
#include "sweep/keep.h"
#include "sweep/keepindex.h"

using fake::ToText;

namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool result;
};

const MatchCase kMatchCases[] = {
    {"*", "readme.txt", true},
    {"*", ".profile", false},
    {"*.*", "readme.txt", true},
    {"*.*", "readme", true},
    {"*.*", "a.b.c", true},
    {"*.*", ".profile", false},
    {"*.txt", "readme.txt", true},
    {"*.txt", "notes.doc", false},
    {"*.txt", "readme.txt.bak", false},
    {"*.txt", "archive.tar.txt", false},
    {"*.tar.txt", "archive.tar.txt", true},
    {"*.txt", "txt", true},
    {"read*.txt", "readme.txt", true},
    {"*.", "readme", false},
    {"*.", "readme.txt", false},
    {"*txt", "readme.txt", false},
    {"**", "ab", false},
    {"*?", "ab", false},
    {"a*", "ab", true},
    {"a*", "abc.txt", true},
    {"a*", "a.txt", false},
    {"a*", "a", false},
    {"?", "a", true},
    {"?", "abcdef", true},
    {"?", ".profile", true},
    {"??", "a", false},
    {"??", "abcdef", true},
    {"a?c", "abc", true},
    {"a?c", "ac", false},
    {"a?c", "abcc", false},
    {"?.txt", "a.txt", true},
    {"?.txt", "ab.txt", false},
    {"*.t?", "a.txt", true},
    {"*.t?", "a.t", false},
    {"x?", "x", false},
    {"?*", "ab", true},
    {"?*", "a.b", false},
    {"*.*.*", "abc", true},
    {"?b", "abc", false},
    {"?bc", "ab", false},
    // An empty name is matched by nothing; the empty pattern matches nothing.
    {"*", "", false},
    {"?", "", false},
    {"", "a", false},
};

void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << "'" << c.pattern << "' against '" << c.name << "'";
}

class WildMatchTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WildMatchTable, GivesTheRuleResult)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(WildMatch(ToText(c.pattern), ToText(c.name)), c.result);
}

// Ordinary characters in front of both sides are matched one by one and change nothing, so
// each row holds as well with a pattern as long as the name leaves room for (255 where the
// pattern is at least as long as the name).
TEST_P(WildMatchTable, GivesTheSameResultBehindALongPrefix)
{
    const MatchCase& c = GetParam();
    if (*c.name == 0)
        return;   // the prefix would make the empty name non-empty
    std::string pattern = c.pattern, name = c.name;
    std::string prefix(255 - std::max(pattern.size(), name.size()), 'x');
    EXPECT_EQ(WildMatch(ToText(prefix + pattern), ToText(prefix + name)), c.result);
}

INSTANTIATE_TEST_SUITE_P(Rules, WildMatchTable, ::testing::ValuesIn(kMatchCases));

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

// The keep test for one keep pattern (as typed) and one lower-cased entry name, through the
// keep patterns' index.
TEST(KeepTest, WildcardAndExactNameClauses)
{
    struct {
        const char* keep;
        const char* name;
        bool spared;
    } cases[] = {
        {"*.TXT", "readme.txt", true},       // the pattern is lowered before it is matched
        {"README.TXT", "readme.txt", true},  // exact name in another letter case
        {"readme", "readme.txt", false},     // the whole name, not a prefix
        {"*txt", "readme.txt", false},       // found by a host search, spared by nothing
        {"*txt", "*txt", true},              // a pattern with wildcards is also an exact name
        {"a*", "a.txt", false},
        {"A?C", "abc", true},
        {"\xC4.TXT", "\xC4.txt", true},      // only A to Z are lowered
        {"\xC4.TXT", "\xE4.txt", false},
    };
    for (const auto& c : cases) {
        fake::Reset();
        fake::H.args = {c.keep};
        StartKeepIndex(1);
        ASSERT_TRUE(IndexKeep(1));
        EXPECT_EQ(IndexSpares(ToText(c.name)), c.spared) << c.keep << " / " << c.name;
    }
}

}  // namespace
