// The fake host's operations and the helpers that set it up and read it back.
#include "fake/fake_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fnmatch.h>

#include "host/common.h"
#include "sweep/keepindex.h"

const char* const kSelfNames[kSelfNameCount] = {"vorn.exe"};
bool kShellPatterns = false;
bool kSearchWildcards = false;
bool kUtf8Names = false;

namespace fake {

Host H;

Text ToText(const std::string& s)
{
    Text t;
    t.len = 0;
    for (size_t i = 0; i < s.size() && t.len < 255; ++i)
        t.ch[t.len++] = static_cast<unsigned char>(s[i]);
    return t;
}

DirEntry EntryNamed(const std::string& name)
{
    DirEntry entry{};
    entry.name = ToText(name);
    return entry;
}

std::string Str(const Text& t)
{
    return std::string(reinterpret_cast<const char*>(t.ch), t.len);
}

static char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}

static std::string Upper(std::string s)
{
    for (char& c : s)
        c = Upper(c);
    return s;
}

static int FindDir(const std::string& path)
{
    for (size_t i = 0; i < H.dirs.size(); ++i)
        if (H.dirs[i].path == Upper(path))
            return static_cast<int>(i);
    return -1;
}

static int MakeDir(const std::string& path)
{
    int i = FindDir(path);
    if (i >= 0)
        return i;
    H.dirs.push_back(Directory{Upper(path), {}});
    return static_cast<int>(H.dirs.size() - 1);
}

void Reset(unsigned char screenAttr)
{
    H = Host{};
    kShellPatterns = false;
    kSearchWildcards = false;
    kUtf8Names = false;
    for (std::string& dir : H.curDir)
        dir = "\\";
    for (auto& line : H.screen)
        for (Cell& cell : line)
            cell = Cell{' ', screenAttr};
    // A host starts in the colours of the cell under the cursor.
    TextAttribute = static_cast<unsigned char>(screenAttr & 0x7F);
    MakeDir("C:\\");
    AddSubdir("C:\\", "WORK");
    ChangeDir("C:\\WORK");
}

void UseRules(Rules rules)
{
    kShellPatterns = rules != kOwnRules;
    kSearchWildcards = rules == kSearchRules;
    kUtf8Names = rules != kOwnRules;
}

void ChangeDir(const std::string& path)
{
    H.drive = Upper(path[0]);
    H.curDir[H.drive - 'A'] = path.size() > 3 ? Upper(path.substr(2)) : "\\";
}

void AddFile(const std::string& dir, const std::string& name, unsigned char attr)
{
    AddFileAt(dir, name, 0, 0, attr);
}

void AddFileAt(const std::string& dir, const std::string& name, long long seconds, unsigned long fraction,
               unsigned char attr)
{
    H.dirs[static_cast<size_t>(MakeDir(dir))].entries.push_back(Entry{name, attr, false, seconds, fraction, ++H.lastId});
}

void AddSubdir(const std::string& dir, const std::string& name, unsigned char attr)
{
    AddFile(dir, name, attr);
    MakeDir(Upper(dir.back() == '\\' ? dir + name : dir + "\\" + name));
}

std::vector<std::string> Remaining(const std::string& dir)
{
    std::vector<std::string> names;
    int i = FindDir(dir);
    if (i >= 0)
        for (const Entry& e : H.dirs[static_cast<size_t>(i)].entries)
            if (!e.erased)
                names.push_back(e.name);
    return names;
}

void SetCursor(int row, int column)
{
    H.row = row;
    H.column = column - 1;
}

std::string Row(int row)
{
    std::string s;
    for (const Cell& cell : H.screen[row])
        s += static_cast<char>(cell.ch);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

int Capture(void (*f)())
{
    jmp_buf env;
    H.exit = &env;
    H.status = kReturned;
    if (setjmp(env) == 0)
        f();
    H.exit = nullptr;
    return H.status;
}

[[noreturn]] static void End(int status)
{
    H.status = status;
    H.unflushed = false;
    if (H.exit == nullptr) {
        std::fprintf(stderr, "the program ended (%d) outside Capture\n", status);
        std::abort();
    }
    std::longjmp(*H.exit, 1);
}

// The host's wildcards: '*' any run, '?' one character, letters compared in upper case. Only the
// last '*' is ever tried again, one name character further each time: the work grows with the
// pattern's length times the name's, whatever the number of stars.
static bool HostMatch(const char* p, const char* n)
{
    const char* afterStar = nullptr;   // the pattern after the last '*'
    const char* starTakes = nullptr;   // where the name part that '*' covers ends
    while (*n != 0) {
        if (*p == '*') {
            afterStar = ++p;
            starTakes = n;
        } else if (*p != 0 && (*p == '?' || Upper(*p) == Upper(*n))) {
            ++p;
            ++n;
        } else if (afterStar != nullptr) {
            p = afterStar;
            n = ++starTakes;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == 0;
}

// The directory a pattern or name points to, by index, and its last part; -1 when the drive or
// directory does not exist.
static int Resolve(const std::string& s, std::string* last)
{
    char drive = H.drive;
    std::string rest = s;
    if (s.size() >= 2 && s[1] == ':') {
        drive = Upper(s[0]);
        rest = s.substr(2);
        if (drive < 'A' || drive > 'Z')
            return -1;
    }
    size_t split = rest.rfind('\\');
    *last = split == std::string::npos ? rest : rest.substr(split + 1);
    std::string dir = split == std::string::npos ? "" : rest.substr(0, split + 1);
    if (dir.empty() || dir[0] != '\\')
        dir = H.curDir[drive - 'A'] + "\\" + dir;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= dir.size()) {
        size_t end = dir.find('\\', start);
        if (end == std::string::npos)
            end = dir.size();
        std::string part = dir.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part != "..")
            parts.push_back(part);
        else if (parts.empty())
            return -1;
        else
            parts.pop_back();
    }
    std::string path = std::string(1, drive) + ":\\";
    for (size_t i = 0; i < parts.size(); ++i)
        path += (i > 0 ? "\\" : "") + parts[i];
    return FindDir(path);
}

static bool Admits(unsigned char attr, unsigned char mask)
{
    return (attr & (kHidden | kSystem | kVolumeLabel | kDirectory) & ~mask) == 0;
}

static unsigned int Next(DirEntry* entry, const char* call)
{
    HostSearch& s = entry->search;
    std::string pattern = Str(s.namePattern);
    if (s.dir >= 0) {
        std::vector<Entry>& entries = H.dirs[static_cast<size_t>(s.dir)].entries;
        while (s.next < entries.size()) {
            const Entry& e = entries[s.next++];
            bool named = pattern == "*.*" || HostMatch(pattern.c_str(), e.name.c_str()) ||
                         (pattern.empty() && H.emptyPatternFinds);
            if (!e.erased && named && Admits(e.attr, s.mask)) {
                entry->name = ToText(e.name);
                entry->attr = e.attr;
                s.seconds = e.seconds;
                s.fraction = e.fraction;
                s.id = e.id;
                H.calls.push_back(std::string(call) + ": " + e.name);
                return 0;
            }
        }
    }
    H.calls.push_back(std::string(call) + ": none");
    return 18;   // no more files
}

}  // namespace fake

// The host operations themselves, as the core declares them.
using namespace fake;

unsigned int ArgCount()
{
    return static_cast<unsigned int>(H.args.size());
}

Text ArgText(unsigned int i)
{
    return i >= 1 && i <= H.args.size() ? ToText(H.args[i - 1]) : ToText("");
}

unsigned int ArgLength(unsigned int i)
{
    return i >= 1 && i <= H.args.size() ? static_cast<unsigned int>(H.args[i - 1].size()) : 0;
}

// Fixed storage, as a host with a limit of parameters has it, zeroed for each run.
void* KeepIndexStorage(unsigned long bytes)
{
    alignas(8) static unsigned char storage[KeepIndexBytes(fake::kKeepIndexParams)];
    H.keepIndexBytes = bytes;
    if (bytes > sizeof storage)
        return nullptr;
    std::memset(storage, 0, bytes);
    return storage;
}

void* NewestStorage(unsigned long bytes)
{
    static std::vector<unsigned char> storage;
    H.newestBytes = bytes;
    if (bytes > H.newestRoom)
        return nullptr;
    storage.assign(bytes, 0);
    return storage.data();
}

// The search tells an identity that many files share, as some file systems' do; a look-up tells
// each file's own.
FileId SearchIdOf(const DirEntry& entry)
{
    return FileId{0, H.sharedSearchIds ? 1 : entry.search.id};
}

bool ModifiedTime(const DirEntry& entry, FileTime* time, FileId* id)
{
    H.calls.push_back("ModifiedTime " + Str(entry.name));
    if (entry.attr & (kDirectory | kVolumeLabel | kReadOnly))
        return false;
    *time = FileTime{entry.search.seconds, entry.search.fraction};
    *id = FileId{0, entry.search.id};
    return true;
}

FileTime TimeAgo(unsigned long long seconds)
{
    return FileTime{H.now - static_cast<long long>(seconds), 0};
}

// Days since 1970 of a date of the Gregorian calendar.
static long long DaysFromCivil(long long y, unsigned int m, unsigned int d)
{
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool DayStart(unsigned int year, unsigned int month, unsigned int day, FileTime* time)
{
    static const unsigned int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap))
        return false;
    long long at = DaysFromCivil(year, month, day) * 86400;
    if (at > H.now)
        return false;
    *time = FileTime{at, 0};
    return true;
}

unsigned int CursorColumn()
{
    return static_cast<unsigned int>(H.column + 1);
}

static void LineFeed()
{
    if (H.row + 1 < kRows) {
        ++H.row;
        return;
    }
    for (int r = 0; r + 1 < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            H.screen[r][c] = H.screen[r + 1][c];
    for (Cell& cell : H.screen[kRows - 1])
        cell = Cell{' ', TextAttribute};
}

void WriteChar(unsigned char ch)
{
    H.transcript += static_cast<char>(ch);
    if (H.inWarning)
        H.warnings += static_cast<char>(ch);
    H.inWarning = H.inWarning && ch != '\n';
    H.unflushed = true;
    switch (ch) {
    case '\r':
        H.column = 0;
        break;
    case '\n':
        LineFeed();
        break;
    case '\b':
        if (H.column > 0)
            --H.column;
        break;
    case '\a':
        ++H.bells;
        break;
    default:
        H.screen[H.row][H.column] = Cell{ch, TextAttribute};
        if (++H.column == kColumns) {
            H.column = 0;
            LineFeed();
        }
    }
}

void FlushScreen()
{
    H.unflushed = false;
}

void StartWarning()
{
    H.inWarning = true;
}

// Each scripted key is one answer of ReadKey: a key without a character is scripted as its two.
unsigned short WaitForKey()
{
    H.cursorAtKey.push_back({H.row, H.column + 1});
    if (H.unflushed)
        H.keyReadUnflushed = true;
    if (H.keys.empty())
        End(kKeysRanOut);
    unsigned char key = H.keys.front();
    H.keys.pop_front();
    H.transcript += "<key " + (key > 0x20 && key < 0x7F ? std::string(1, static_cast<char>(key))
                                                         : std::to_string(key)) + ">";
    return key;
}

unsigned int FindFirst(const Text& pattern, unsigned char mask, DirEntry* entry)
{
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", mask);
    std::string call = "FindFirst " + Str(pattern) + " " + hex;
    auto happening = H.atFindFirst.find(++H.findFirsts);
    if (happening != H.atFindFirst.end())
        happening->second();
    HostSearch& s = entry->search;
    s.open = true;
    ++H.openSearches;
    s.dir = -1;
    s.next = 0;
    s.nexts = 0;
    s.mask = mask;
    if (H.findFirstsThatWork == 0) {
        H.calls.push_back(call + ": fails");
        return H.failedSearchStatus;
    }
    if (H.findFirstsThatWork > 0)
        --H.findFirstsThatWork;
    std::string name;
    s.dir = Resolve(Str(pattern), &name);
    s.namePattern = ToText(name);
    if (s.dir < 0) {
        H.calls.push_back(call + ": no path");
        return 3;
    }
    return Next(entry, call.c_str());
}

unsigned int FindNext(DirEntry* entry)
{
    if (H.findNextsThatWork >= 0 && entry->search.nexts++ >= H.findNextsThatWork) {
        H.calls.push_back("FindNext: fails");
        return H.failedSearchStatus;
    }
    return Next(entry, "FindNext");
}

void FindClose(DirEntry* entry)
{
    H.calls.push_back("FindClose");
    if (entry->search.open) {
        entry->search.open = false;
        --H.openSearches;
    }
}

// The shell's matching as the C library gives it, the same as the Linux host's.
bool ShellGlobMatches(const Text& pattern, const Text& name)
{
    return fnmatch(Str(pattern).c_str(), Str(name).c_str(), FNM_PERIOD) == 0;
}

// The fake's entries have no other identity than their name.
void KeepEntry(const DirEntry& entry)
{
    H.keptEntries.insert(Upper(Str(entry.name)));
}

bool IsKeptEntry(const DirEntry& entry)
{
    return H.keptEntries.count(Upper(Str(entry.name))) > 0;
}

// What a disposal of a file of the fake file system does, or would do: directories and volume
// labels stay, read-only files and those in refusals stay for their reason, a name that is not
// there is already gone. A deletion is "Delete NAME" in the calls and "<erase NAME>" in the
// transcript, a move to the trash "Trash NAME" and "<trash NAME>", each with what kept the file
// if something did.
static Outcome Dispose(const std::string& name, DisposalWay way, bool act)
{
    std::string last;
    int dir = Resolve(name, &last);
    Entry* found = nullptr;
    if (dir >= 0)
        for (Entry& e : H.dirs[static_cast<size_t>(dir)].entries)
            if (!e.erased && Upper(e.name) == Upper(last)) {
                found = &e;
                break;
            }
    Outcome outcome = dir < 0 ? kStayed : kAlreadyGone;
    if (found != nullptr) {
        auto refusal = H.refusals.find(Upper(last));
        outcome = found->attr & (kVolumeLabel | kDirectory) ? kStayed
                  : found->attr & kReadOnly                 ? kStayedReadOnly
                  : refusal != H.refusals.end()             ? refusal->second
                                                            : kDisposed;
    }
    if (act) {
        if (found != nullptr)
            found->erased = outcome == kDisposed;
        std::string what = outcome == kDisposed ? "" : outcome == kAlreadyGone ? " gone" : " refused";
        H.calls.push_back((way == kTrash ? "Trash " : "Delete ") + name + (what.empty() ? "" : ":" + what));
        H.transcript += (way == kTrash ? "<trash " : "<erase ") + name + what + ">";
    }
    return outcome;
}

// Disposals nobody waits for are done at FinishDisposing, as late as a host may do them.
Outcome DisposeFile(const DirEntry& entry, DisposalWay way, DisposalWait wait)
{
    const Text& name = entry.name;
    const char* how = wait == kMayQueue ? ", may queue" : wait == kJudge ? ", judge" : "";
    H.calls.push_back("DisposeFile " + Str(name) + (way == kTrash ? " to the trash" : "") + how);
    // A trash that refuses the whole run says so at once, as a real host's does.
    auto refusal = H.refusals.find(Upper(Str(name)));
    if (refusal != H.refusals.end() && refusal->second == kInTrashFolder)
        return kInTrashFolder;
    if (wait == kMayQueue) {
        H.queued.push_back({Str(name), way});
        return kQueued;
    }
    return Dispose(Str(name), way, wait == kAwait);
}

void FinishDisposing()
{
    H.calls.push_back("FinishDisposing");
    for (const auto& queued : H.queued) {
        Outcome outcome = Dispose(queued.first, queued.second, true);
        if (outcome != kDisposed)
            H.undisposed.push_back({queued.first, outcome});
    }
    H.queued.clear();
}

// The queued disposals that left their file, in the order they were done.
bool TakeUndisposed(Text* name, Outcome* outcome)
{
    if (H.undisposed.empty())
        return false;
    *name = ToText(H.undisposed.front().first);
    *outcome = H.undisposed.front().second;
    H.undisposed.pop_front();
    return true;
}

Text TrashPlace()
{
    H.calls.push_back("TrashPlace");
    return ToText(H.trashPlace);
}

Text StrayRecord()
{
    return ToText(H.trashPlace + "\\INFO\\STRAY.REC");
}

Text GetCurDir(unsigned char drive)
{
    H.calls.push_back("GetCurDir " + std::to_string(drive));
    char letter = drive == 0 ? H.drive : static_cast<char>('A' + drive - 1);
    return ToText(std::string(1, letter) + ":" + H.curDir[letter - 'A']);
}

ClockReading ReadClock()
{
    H.calls.push_back("ReadClock");
    H.clockAt.push_back(H.transcript.size());
    if (H.clock.empty())
        return ClockReading{12, 0, 0, 0};
    ClockReading reading = H.clock.front();
    H.clock.pop_front();
    return reading;
}

void Terminate(unsigned char status)
{
    End(status);
}
