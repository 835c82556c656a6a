// The OS/2 host's reading of its command line into parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "host/os2/cmdline.h"

namespace {

std::string Str(const Text& t)
{
    return std::string(reinterpret_cast<const char*>(t.ch), t.len);
}

// The parameters the host gives for an arguments string; the string stays for the table.
std::vector<std::string> Args(const std::string& line)
{
    static std::string held;
    held = line;
    ReadArgs(held.c_str());
    std::vector<std::string> args;
    for (unsigned int i = 1; i <= ArgCount(); ++i)
        args.push_back(Str(ArgText(i)));
    return args;
}

TEST(CommandLine, SeparatorsAndQuotes)
{
    struct Case {
        std::string line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"\"my file.txt\" b", {"my file.txt", "b"}},
        {"", {}},
        {" \t\r\n ", {}},
        {"/p a.txt /V", {"/p", "a.txt", "/V"}},
        // Every character from 0x01 to 0x20 separates; 0x21 and above, 0x7F and 0xFF do not.
        {"a\x01" "b\x1F" "c\x20" "d", {"a", "b", "c", "d"}},
        {"a!b\x7F" "c\xFF" "d", {"a!b\x7F" "c\xFF" "d"}},
        // Quotes group separators into a parameter and are dropped, wherever they stand.
        {"\"a\tb\" c", {"a\tb", "c"}},
        {"x\"a b\"y z", {"xa by", "z"}},
        {"a\"\"b", {"ab"}},
        {"\"runs to the end", {"runs to the end"}},
        // A pair of quotes where a parameter would begin is no parameter.
        {"\"\" a", {"a"}},
        {"a \"\" b \"\"", {"a", "b"}},
        {"\"\"\"\"a", {"a"}},
        {"\"\"\"x y\"", {"x y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Args(c.line), c.args) << "command line: " << c.line;
}

// ArgText holds the first 255 characters; ArgLength tells the whole length, quotes not counted,
// so that a parameter too long to hold can be refused rather than cut.
TEST(CommandLine, FullLengthOfLongParameters)
{
    struct Case {
        std::string line;   // the first parameter, before " next"
        std::string text;   // what ArgText gives of it
        unsigned int length;
    };
    const std::string q255(255, 'q');
    const Case cases[] = {
        {q255, q255, 255},
        {q255 + "r", q255, 256},
        {".\\" + q255, ".\\" + q255.substr(2), 257},
        {std::string(300, 'q'), q255, 300},
        {"\"" + std::string(150, 'q') + " " + std::string(149, 'r') + "\"",
         std::string(150, 'q') + " " + std::string(104, 'r'), 300},
        {"q\"\"" + std::string(254, 'q'), q255, 255},
        {std::string(20000, 'q'), q255, 20000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Args(c.line + " next"), (std::vector<std::string>{c.text, "next"})) << c.length;
        EXPECT_EQ(ArgLength(1), c.length);
        EXPECT_EQ(ArgLength(2), 4u);
    }
    Args("a b");
    for (unsigned int beyond : {0u, 3u, 1000u}) {
        EXPECT_EQ(ArgText(beyond).len, 0) << beyond;
        EXPECT_EQ(ArgLength(beyond), 0u) << beyond;
    }
}

// Every parameter of the largest command line OS/2 gives a program is in the table, each read
// from its own place however many come before it.
TEST(CommandLine, EveryParameterOfAFullCommandLine)
{
    // The program's name "x", its NUL, the arguments and two NULs fill the 32 KB.
    const unsigned int room = kCommandLineMax - 4;
    std::string line;
    std::vector<std::string> wanted;
    for (unsigned int i = 0; line.size() + 12 < room; ++i) {
        std::string arg = i % 3 == 0 ? "\"p " + std::to_string(i) + "\"" : "f" + std::to_string(i);
        line += arg + (i % 2 == 0 ? " " : "\t");
        wanted.push_back(i % 3 == 0 ? "p " + std::to_string(i) : arg);
    }
    ASSERT_GT(wanted.size(), 3000u);
    EXPECT_EQ(Args(line), wanted);
    for (unsigned int i : {1u, 2u, 1000u, 2999u, static_cast<unsigned int>(wanted.size())})
        EXPECT_EQ(ArgLength(i), wanted[i - 1].size()) << i;

    // One-character parameters, as many as the line holds.
    line.clear();
    while (line.size() + 2 <= room)
        line += "a ";
    std::vector<std::string> many = Args(line);
    EXPECT_EQ(many.size(), room / 2);
    EXPECT_EQ(many, std::vector<std::string>(room / 2, "a"));
}

}  // namespace
