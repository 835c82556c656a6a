// The Windows host's parameters: a command line split as Windows programs split theirs, as UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "cmdline_cases.h"
#include "host/host.h"
#include "host/windows/cmdline.h"

const char* const kSelfNames[kSelfNameCount] = {"vorn.exe"};

namespace {

std::string Str(const Text& t)
{
    return std::string(reinterpret_cast<const char*>(t.ch), t.len);
}

TEST(WindowsCommandLine, SplitsAsWindowsProgramsDo)
{
    for (const CommandLineCase& c : kCommandLines) {
        ReadArgs(c.line);
        unsigned int count = 0;
        while (count < 6 && c.args[count] != nullptr)
            ++count;
        ASSERT_EQ(ArgCount(), count) << c.args[0];
        for (unsigned int i = 1; i <= count; ++i) {
            EXPECT_EQ(Str(ArgText(i)), c.args[i - 1]);
            EXPECT_EQ(ArgLength(i), std::string(c.args[i - 1]).size());
        }
        EXPECT_EQ(ArgText(count + 1).len, 0);
    }
}

// A parameter past 255 bytes gives its first whole characters and its full length, so that it is
// refused, never cut; a lone surrogate keeps its three bytes.
TEST(WindowsCommandLine, LengthsAsUtf8)
{
    std::u16string line = u"vorn.exe ";
    line += std::u16string(200, u'\u00e9') + u" x\xd800y";
    ReadArgs(line.c_str());
    ASSERT_EQ(ArgCount(), 2u);
    EXPECT_EQ(ArgLength(1), 400u);
    std::string first;
    for (int i = 0; i < 127; ++i)   // 254 bytes: a 128th would pass 255
        first += "\xc3\xa9";
    EXPECT_EQ(Str(ArgText(1)), first);
    EXPECT_EQ(Str(ArgText(2)), "x\xed\xa0\x80y");
}

// The table holds every parameter a command line of 32,767 units can have.
TEST(WindowsCommandLine, TheLongestCommandLine)
{
    std::u16string line = u"v";
    while (line.size() + 2 <= 32767)
        line += u" a";
    ReadArgs(line.c_str());
    EXPECT_EQ(ArgCount(), 16383u);
    EXPECT_EQ(Str(ArgText(16383)), "a");
}

}  // namespace
