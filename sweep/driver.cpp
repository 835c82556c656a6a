// The driver. A run goes once through start-up, validation, the sweep and the closing.
#include "sweep/driver.h"

#include "sweep/keep.h"
#include "sweep/keepindex.h"
#include "timer/timer.h"
#include "util/files.h"
#include "util/screen.h"
#include "util/strings.h"

bool PromptMode;
bool VerboseMode;
bool ListMode;
bool HaveKeepPatterns;
unsigned int ParamIndex;   // wide enough for every parameter the host can deliver
Text CurParam;
Text CurDir;
DirEntry SearchEntry;
bool DeleteIt;
bool Confirmed;
unsigned char Answer;

static void StartUp()
{
    StartTimer();
    CurDir = CurrentDir(0, true);
    PromptMode = false;
    EndLine();
    PipeWriteLn(MakeText("|15vorn v1.4 |07:: |15coded by tavik[zolt!] |07:: |15tavik@zolt.example"));
    DrawLine('-', 80, 8);
    ParamIndex = 0;
    HaveKeepPatterns = false;
}

[[noreturn]] static void Usage()
{
    static const char* const kLines[] = {
        "|07usage:  VORN [options] files...",
        "",
        "|15options:",
        "|07  /P  Prompt for confirmation on delete of each file.",
        "|07  /V  Verbose mode. Tell what is happening.",
        "|07  /L  List the files that would be deleted; delete nothing.",
        "|07  /?  This screen.",
    };
    for (const char* line : kLines)
        PipeWriteLn(MakeText(line));
    Terminate(0);
}

[[noreturn]] static void Warn(const char* what)
{
    StartWarning();
    PipeWriteLn(Join(MakeText("|15Warning: |07"), what));
    Terminate(0);
}

[[noreturn]] static void Warning(const char* tail)
{
    StartWarning();
    PipeWriteLn(Join(Join(MakeText("|15Warning: |07"), ShownText(CurParam)), tail));
    Terminate(0);
}

// Starts a search of the whole run directory. A directory that cannot be read ends the run: a
// search that failed must not pass for an empty directory.
static unsigned int SearchRunDirectory(unsigned char mask, DirEntry* entry)
{
    unsigned int status = FindFirst(Join(CurDir, "*.*"), mask, entry);
    if (status != 0 && status != kNoMoreFiles) {
        FindClose(entry);
        Warn("the current directory cannot be read!");
    }
    return status;
}

// Marks the keep patterns that spare the entries a search delivers, up to the point where every
// pattern spares one.
static void MarkSparedEntries(unsigned int status, DirEntry* entry)
{
    for (; status == 0; status = FindNext(entry)) {
        if (!IsDotEntry(entry->name))
            IndexSpares(LowerStr(entry->name));
        if (UnsparedKeeps() == 0)
            break;
    }
    FindClose(entry);
}

// Every keep pattern must spare an entry of the directory, so that a pattern that keeps nothing
// cannot leave everything to go. The first few exact names are looked up one by one; what is
// left is decided in one pass over the directory, which costs less than a look-up for each of
// many names and never more than the sweep's own reading.
constexpr unsigned int kDirectLookUps = 64;

static void FindSparedEntries(unsigned int lastParam)
{
    DirEntry entry;
    unsigned int lookUps = 0;
    for (unsigned int i = 1; i <= lastParam && lookUps < kDirectLookUps && UnsparedKeeps() > 0; ++i) {
        Text param = ArgText(i);
        if (CharAt(param, 1) != '/' && !HasWildcards(param) && !HasSpared(i)) {
            ++lookUps;
            MarkSparedEntries(FindFirst(BareName(param), kSearchMask & ~kReadOnly, &entry), &entry);
        }
    }
    if (UnsparedKeeps() > 0)
        MarkSparedEntries(SearchRunDirectory(kSearchMask & ~kReadOnly, &entry), &entry);
}

// Whether the keep pattern's drive and directory part, if it has one, leads to the run directory.
static bool InRunDirectory(Text pattern)
{
    pattern.len = static_cast<unsigned char>(DirPartLength(pattern));
    return pattern.len == 0 || IsRunDirectory(pattern, CurDir);
}

// What a parameter does that needs no look at the directory: an option is taken, a keep pattern
// indexed. The result is the ending it calls for, or kPasses.
enum Ending : unsigned char { kPasses, kUsage, kVersion, kInvalid, kTooLong, kElsewhere, kTooMany };

static Ending TakeParam()
{
    Text typed = ArgText(ParamIndex);
    if (CurParam.len == 0 || SameText(CurParam, "/?") || (kLongOptions && SameText(typed, "--help")))
        return kUsage;
    if (kLongOptions && SameText(typed, "--version"))
        return kVersion;
    if (ArgLength(ParamIndex) > 255)
        return kTooLong;
    if (SameText(CurParam, "/p"))
        PromptMode = true;
    else if (SameText(CurParam, "/v"))
        VerboseMode = true;
    else if (SameText(CurParam, "/l"))
        ListMode = true;
    else if (CurParam.ch[0] == '/')
        return kInvalid;
    else if (!InRunDirectory(typed))
        return kElsewhere;
    else if (!IndexKeep(ParamIndex))
        return kTooMany;
    else
        HaveKeepPatterns = true;
    return kPasses;
}

[[noreturn]] static void End(Ending ending)
{
    switch (ending) {
    case kUsage:
        Usage();
    case kVersion:
        PipeWriteLn(MakeText("|07vorn 1.4"));
        Terminate(0);
    case kTooLong:
        CurParam.len = 200;   // enough to tell which parameter it is, and room for the rest
        CurParam = Join(CurParam, "...");
        Warning(" is too long!");
    case kInvalid:
        Warning(" is not a valid parameter!");
    case kElsewhere:
        Warning(" is not in the current directory!");
    default:
        Warn("too many keep patterns!");
    }
}

// Parameters are judged in command-line order and the first that fails ends the run, before
// anything is deleted. Those that need no look at the directory are judged first, up to the
// first that fails; the keep patterns before it are then checked against the directory at once.
static void Validate()
{
    StartKeepIndex(ArgCount());
    Ending ending = kPasses;
    do {
        ++ParamIndex;
        CurParam = LowerStr(ArgText(ParamIndex));
        ending = TakeParam();
    } while (ending == kPasses && ParamIndex < ArgCount());
    unsigned int failed = ParamIndex;

    unsigned int lastKeep = ending == kPasses ? failed : failed - 1;
    FindSparedEntries(lastKeep);
    for (ParamIndex = 1; ParamIndex <= lastKeep && UnsparedKeeps() > 0; ++ParamIndex) {
        Text param = ArgText(ParamIndex);
        if (CharAt(param, 1) == '/' || HasSpared(ParamIndex))
            continue;
        CurParam = LowerStr(param);
        // The host's search tells a pattern that names nothing from one that keeps nothing it names.
        Warning(FileExists(BareName(param)) ? " would keep nothing!" : " does not exist!");
    }
    ParamIndex = failed;
    CurParam = LowerStr(ArgText(ParamIndex));
    if (ending != kPasses)
        End(ending);

    if (!HaveKeepPatterns) {
        StartWarning();
        PipeWriteLn(MakeText("|07You must specify files to be deleted!"));
        Terminate(0);
    }
}

static void DecideEntry()
{
    Text lowerName = LowerStr(SearchEntry.name);
    DeleteIt = !IsDotEntry(lowerName);
    for (unsigned int i = 0; i < kSelfNameCount; ++i)
        if (SameText(lowerName, kSelfNames[i]))
            DeleteIt = false;
    if (IndexSpares(lowerName))
        DeleteIt = false;
}

static void Confirm()
{
    Text name = ShownText(SearchEntry.name);
    Confirmed = true;
    for (;;) {
        PipeWrite(Join(Join(MakeText("|07Delete |15"), name), "|07 (Y/n)? "));
        Answer = ReadKey();
        PipeWriteLn(AddChar(MakeText("|07"), Answer));
        Answer = UpperChar(Answer);
        if (Answer == 'N')
            Confirmed = false;
        if (Answer == 'N' || Answer == 'Y')
            return;
    }
}

static void Report(const char* outcome)
{
    PipeWriteLn(Join(Join(MakeText("|07file: |15"), ShownText(SearchEntry.name)), outcome));
}

static void ActOnEntry()
{
    // A directory is never deleted, whatever other bits it has: a listing leaves it out.
    if (ListMode) {
        if (!(SearchEntry.attr & kDirectory))
            Report(SearchEntry.attr & kReadOnly ? " |07- read-only, would stay." : " |07- would be deleted.");
        return;
    }
    if (PromptMode) {
        Confirm();
        if (!Confirmed)
            return;
    }
    // With nothing shown per entry, the order of the deletions is not seen, and the host may run
    // them side by side.
    DisposalWait wait = PromptMode || VerboseMode ? kAwait : kMayQueue;
    Outcome outcome = DisposeFile(SearchEntry.name, kDelete, wait);
    if (VerboseMode)
        Report(outcome == kDisposed ? " |07- deleted." : " |12- not deleted.|07");
}

static void Sweep()
{
    // Only a listing shows the read-only bit; the disposal judges it for itself.
    unsigned char mask = ListMode ? kSearchMask : kSearchMask & ~kReadOnly;
    unsigned int status = SearchRunDirectory(mask, &SearchEntry);
    while (status == 0) {
        DecideEntry();
        if (DeleteIt && SearchEntry.attr != kDirectory && SearchEntry.attr != kVolumeLabel)
            ActOnEntry();
        status = FindNext(&SearchEntry);
    }
    FindClose(&SearchEntry);
    FinishDisposing();
}

[[noreturn]] static void Closing()
{
    EndLine();
    StopTimer();
    DispTime();
    PipeWriteLn(MakeText("|07done!"));
    PipeWriteLn(ElapsedLine());
    Terminate(0);
}

void RunVorn()
{
    StartUp();
    Validate();
    Sweep();
    Closing();
}
