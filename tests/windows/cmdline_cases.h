// Command lines and the parameters Windows programs take from them, for the splitter's test here
// and for the system's own splitter under Wine (argv_check.cpp).
#pragma once

struct CommandLineCase {
    const char16_t* line;
    const char* args[6];   // UTF-8, after the program's name; nullptr after the last
};

const CommandLineCase kCommandLines[] = {
    {u"vorn.exe", {}},
    {u"vorn.exe a b", {"a", "b"}},
    {u"vorn.exe  \t a\t\tb  ", {"a", "b"}},
    {u"vorn.exe \"my file.txt\" b", {"my file.txt", "b"}},
    {u"vorn.exe my\" \"file.txt", {"my file.txt"}},
    {u"vorn.exe \"\" x \"\"", {"", "x", ""}},
    // Backslashes are characters, but before a quote: a pair gives one, an odd one makes it a quote.
    {u"vorn.exe C:\\dir\\ a\\\\b", {"C:\\dir\\", "a\\\\b"}},
    {u"vorn.exe \"C:\\dir\\\\\" b", {"C:\\dir\\", "b"}},
    {u"vorn.exe a\\\"b \"c\\\\\\\"d\"", {"a\"b", "c\\\"d"}},
    {u"vorn.exe \"dir\\\" b\"", {"dir\" b"}},
    // Two quotes inside quotes give one and end the quoted part.
    {u"vorn.exe \"a\"\"b\" c", {"a\"b c"}},
    {u"vorn.exe \"a\"\"\"b c\"", {"a\"b c"}},
    {u"vorn.exe a\"\"b", {"ab"}},
    {u"vorn.exe \"open to the end", {"open to the end"}},
    // The program's name: up to its closing quote, backslashes and all, or the first blank.
    {u"\"C:\\my dir\\vorn.exe\"a b", {"a", "b"}},
    {u"C:\\dir\\vorn.exe\\\" a", {"a"}},
    {u" a b", {"a", "b"}},
    {u"vorn.exe caf\u00e9 \u65e5\u672c \U0001F600", {"caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac", "\xf0\x9f\x98\x80"}},
};
