// Under Wine: the system's own splitter (CommandLineToArgvW) gives the parameters that the table of
// command lines expects, so that the table, which the host's splitter passes, is the system's.
// Prints "N passed, N failed".
#include <windows.h>

#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include "cmdline_cases.h"

int wmain()
{
    int passed = 0, failed = 0;
    for (const CommandLineCase& c : kCommandLines) {
        int count;
        wchar_t** args = CommandLineToArgvW(reinterpret_cast<const wchar_t*>(c.line), &count);
        bool same = args != nullptr;
        int expected = 0;
        while (expected < 6 && c.args[expected] != nullptr)
            ++expected;
        same = same && count == expected + 1;
        for (int i = 1; same && i < count; ++i) {
            char utf8[256];
            int size = WideCharToMultiByte(CP_UTF8, 0, args[i], -1, utf8, sizeof utf8, nullptr, nullptr);
            same = size > 0 && strcmp(utf8, c.args[i - 1]) == 0;
        }
        if (!same)
            printf("differs: %ls\n", reinterpret_cast<const wchar_t*>(c.line));
        ++(same ? passed : failed);
        LocalFree(args);
    }
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
