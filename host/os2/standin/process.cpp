// Stand-in of the OS/2 process calls: the command line from Linux's, the clock, the end.
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "host/os2/os2calls.h"
#include "host/os2/standin/standin.h"

namespace {

// An argument that holds a separator is wrapped in double quotes, as a user would type it.
std::string Quoted(const std::string& arg)
{
    for (char c : arg)
        if (static_cast<unsigned char>(c) >= 0x01 && static_cast<unsigned char>(c) <= 0x20)
            return '"' + arg + '"';
    return arg;
}

// The command line as OS/2 gives it, built from the Linux one: the program's name and a NUL,
// then the arguments separated by blanks and ending in two NULs.
std::string CommandLine()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t end = raw.find('\0');
    std::string line = raw.substr(0, end) + '\0';
    const char* separator = "";
    for (size_t at = end + 1; at < raw.size(); at = end + 1) {
        end = raw.find('\0', at);
        line += separator + Quoted(raw.substr(at, end - at));
        separator = " ";
    }
    line += std::string(2, '\0');
    // OS/2 starts no program with a longer command line, so the program is built for no more:
    // it is refused here as the system would, never cut.
    if (line.size() > kCommandLineMax) {
        ScreenEnd();
        fprintf(stderr, "os2 stand-in: the command line has %zu bytes, more than the %lu that "
                        "OS/2 holds\n", line.size(), static_cast<unsigned long>(kCommandLineMax));
        exit(70);
    }
    return line;
}

}  // namespace

APIRET DosGetInfoBlocks(TIB** pptib, PIB** pppib)
{
    static TIB tib;
    static PIB pib;
    static std::string line;
    if (pib.pib_pchcmd == nullptr) {
        line = CommandLine();
        pib.pib_ulpid = static_cast<ULONG>(getpid());
        pib.pib_ulppid = static_cast<ULONG>(getppid());
        pib.pib_pchcmd = &line[0];
    }
    if (pptib != nullptr)
        *pptib = &tib;
    if (pppib != nullptr)
        *pppib = &pib;
    return NO_ERROR;
}

APIRET DosGetDateTime(DATETIME* pdt)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    pdt->hours = static_cast<UCHAR>(local.tm_hour);
    pdt->minutes = static_cast<UCHAR>(local.tm_min);
    pdt->seconds = static_cast<UCHAR>(local.tm_sec);
    pdt->hundredths = static_cast<UCHAR>(now.tv_nsec / 10000000);
    pdt->day = static_cast<UCHAR>(local.tm_mday);
    pdt->month = static_cast<UCHAR>(local.tm_mon + 1);
    pdt->year = static_cast<USHORT>(local.tm_year + 1900);
    pdt->timezone = static_cast<SHORT>(-local.tm_gmtoff / 60);
    pdt->weekday = static_cast<UCHAR>(local.tm_wday);
    return NO_ERROR;
}

// Ends the process, whatever the action: the program has one thread. A search still open then
// is a fault of the program's, reported here; the exit status stays the program's.
void DosExit(ULONG, ULONG result)
{
    ScreenEnd();
    if (unsigned int open = OpenSearches())
        fprintf(stderr, "os2 stand-in: DosExit with %u search handle(s) still open\n", open);
    exit(static_cast<int>(result & 0xFF));
}
