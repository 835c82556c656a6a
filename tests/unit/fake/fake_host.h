// The fake host: an 80x25 cell screen, scripted keys and clock, an in-memory file system with
// attribute bytes, and the exit status caught instead of ending the process.
#pragma once
#include <csetjmp>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace fake {

constexpr int kRows = 25;
constexpr int kColumns = 80;
// What Capture gives when the code under test returned instead of ending the program.
constexpr int kReturned = -1;
// The status of a run that asked for a key when the script had none left.
constexpr int kKeysRanOut = 1000;
// The parameters that the fake's storage for the keep index has room for: more than the tests
// of long command lines give, few enough that a test can pass it.
constexpr unsigned int kKeepIndexParams = 512;

struct Cell {
    unsigned char ch;
    unsigned char attr;
};

struct Entry {
    std::string name;
    unsigned char attr;
    bool erased;   // kept in place, so that an open search goes on where it was
    long long seconds = 0;        // modified then, since 1970 (UTC, the fake's own time zone)
    unsigned long fraction = 0;   // nanoseconds
    unsigned long long id = 0;    // its identity, one for each file made
};

struct Directory {
    std::string path;   // upper case, "C:\" or "C:\WORK"
    std::vector<Entry> entries;
};

struct Host {
    std::vector<std::string> args;
    std::vector<Directory> dirs;
    char drive = 'C';
    std::string curDir[26];   // per drive: "\" or "\WORK"
    std::deque<unsigned char> keys;
    std::deque<ClockReading> clock;   // when it runs dry, every reading is 12:00:00.00
    std::vector<size_t> clockAt;      // transcript length at each clock reading
    Cell screen[kRows][kColumns];
    int row = 0, column = 0;          // the cursor, from 0
    int bells = 0;
    bool unflushed = false;           // written since the last FlushScreen
    bool keyReadUnflushed = false;    // ReadKey came while output was held back
    std::vector<std::pair<int, int>> cursorAtKey;   // row from 0, column from 1
    // Every character written, with "<key K>" for each key read and "<erase NAME>" (or
    // "<erase NAME refused>", "<erase NAME gone>") for each deletion, queued ones when they are done;
    // "<trash NAME>" and so on for each move to the trash.
    std::string transcript;
    // What was written as warnings: from each StartWarning to its line end.
    std::string warnings;
    bool inWarning = false;
    // ReadClock, GetCurDir, the search and disposal calls and each deletion, in order.
    std::vector<std::string> calls;
    int openSearches = 0;
    int findFirstsThatWork = -1;      // -1: every one; else the later ones fail
    int findNextsThatWork = -1;       // -1: every one; else each search's later ones fail
    unsigned int failedSearchStatus = 6;   // what a failing one gives: 6, an invalid handle
    // Files (upper case) that a disposal leaves in place, with the reason it gives. Directories,
    // volume labels and read-only files stay without being named here.
    std::map<std::string, Outcome> refusals;
    std::vector<std::pair<std::string, DisposalWay>> queued;  // disposals queued and not yet done
    std::deque<std::pair<std::string, Outcome>> undisposed;   // queued ones done that left the file, not yet taken
    std::string trashPlace;           // what TrashPlace gives
    bool emptyPatternFinds = false;   // a search for an empty name finds every entry
    unsigned long keepIndexBytes = 0; // what KeepIndexStorage was last asked for
    unsigned long newestBytes = 0;    // what NewestStorage was last asked for
    unsigned long newestRoom = 1 << 20;   // the most it gives
    long long now = 1800000000;       // the time now, in seconds since 1970
    unsigned long long lastId = 0;    // the identity of the file made last
    bool sharedSearchIds = false;     // the search gives every file the same identity
    int findFirsts = 0;               // the FindFirst calls so far
    std::map<int, std::function<void()>> atFindFirst;   // what happens before the FindFirst of that number, from 1
    std::set<std::string> keptEntries;   // upper case: what KeepEntry kept
    int status = kReturned;
    jmp_buf* exit = nullptr;
};

extern Host H;

// The rules the keep test takes besides the program's own: none (DOS, OS/2), the shell's
// (Linux), the file search's (Windows); UseRules sets kShellPatterns and kSearchWildcards for them,
// and kUtf8Names with the shell's or the file search's, as Linux and Windows have them.
enum Rules { kOwnRules, kShellRules, kSearchRules };
void UseRules(Rules rules);

// A fresh host: C:\WORK current, a blank screen in the attribute given, cursor at the top left.
void Reset(unsigned char screenAttr = 0x07);
void ChangeDir(const std::string& path);   // "C:\WORK": current drive and its directory
void AddFile(const std::string& dir, const std::string& name, unsigned char attr = kArchive);
// A file modified at that time, in seconds since 1970 and nanoseconds.
void AddFileAt(const std::string& dir, const std::string& name, long long seconds, unsigned long fraction = 0,
               unsigned char attr = kArchive);
// A subdirectory: the entry in its parent and a directory of its own.
void AddSubdir(const std::string& dir, const std::string& name, unsigned char attr = kDirectory);
std::vector<std::string> Remaining(const std::string& dir);

void SetCursor(int row, int column);   // row from 0, column from 1
std::string Row(int row);              // the characters of a row, without trailing blanks

// Runs f and gives the exit status it ended with, or kReturned.
int Capture(void (*f)());

Text ToText(const std::string& s);
std::string Str(const Text& t);
// An entry of that name, with nothing else of a search, for the calls that take one.
DirEntry EntryNamed(const std::string& name);

}  // namespace fake
