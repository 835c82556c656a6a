// The OS/2 host's reading of its command line into parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/os2/cmdline.h"

namespace {

std::vector<std::string> Args(const std::string& line)
{
    std::vector<std::string> args;
    Text arg;
    for (const char* p = NextArg(line.c_str(), &arg); p != nullptr; p = NextArg(p, &arg))
        args.emplace_back(reinterpret_cast<const char*>(arg.ch), arg.len);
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

TEST(CommandLine, LongParameterKeepsItsFirst255Characters)
{
    std::string longer(300, 'q');
    EXPECT_EQ(Args(longer + " next"), (std::vector<std::string>{std::string(255, 'q'), "next"}));
    EXPECT_EQ(Args("\"" + longer + "\" next"),
              (std::vector<std::string>{std::string(255, 'q'), "next"}));
}

}  // namespace
