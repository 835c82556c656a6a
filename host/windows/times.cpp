// The Windows host's modification times: each file's as its search found it, and the times that
// an age or a date name.
#include <windows.h>

#include "host/host.h"
#include "host/windows/files.h"

namespace {

constexpr unsigned long long kUnitsPerSecond = 10000000;   // of 100 ns

FileTime TimeOf(unsigned long long units)
{
    return FileTime{static_cast<long long>(units / kUnitsPerSecond), static_cast<unsigned long>(units % kUnitsPerSecond)};
}

unsigned long long Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return TimeUnits(now);
}

}  // namespace

// The search gives no file number: a file is told from another that takes its name by when it
// was made, and from the others by its name (FNV-1a of its UTF-8 form).
FileId SearchIdOf(const DirEntry& entry)
{
    unsigned long long hash = 14695981039346656037ull;
    for (unsigned int i = 0; i < entry.name.len; ++i)
        hash = (hash ^ entry.name.ch[i]) * 1099511628211ull;
    return FileId{entry.search.created, hash};
}

// As the search found it, which is all the system tells without opening the file. A link to a
// directory has the directory bit.
bool ModifiedTime(const DirEntry& entry, FileTime* time, FileId* id)
{
    if (entry.attr & (kDirectory | kReadOnly))
        return false;
    *time = TimeOf(entry.search.written);
    *id = SearchIdOf(entry);
    return true;
}

FileTime TimeAgo(unsigned long long seconds)
{
    unsigned long long now = Now();
    unsigned long long back = seconds < now / kUnitsPerSecond ? seconds * kUnitsPerSecond : now;
    return TimeOf(now - back);
}

// The system refuses a day that does not exist (February 30).
bool DayStart(unsigned int year, unsigned int month, unsigned int day, FileTime* time)
{
    SYSTEMTIME local = {};
    local.wYear = static_cast<WORD>(year);
    local.wMonth = static_cast<WORD>(month);
    local.wDay = static_cast<WORD>(day);
    SYSTEMTIME utc;
    FILETIME at;
    if (year < 1601 || !TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &at))
        return false;
    unsigned long long units = TimeUnits(at);
    if (units > Now())
        return false;
    *time = TimeOf(units);
    return true;
}
