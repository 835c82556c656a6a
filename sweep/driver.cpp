// The driver. A run goes once through start-up, validation, the sweep and the closing.
#include "sweep/driver.h"

#include "sweep/keep.h"
#include "sweep/keepindex.h"
#include "sweep/retention.h"
#include "sweep/undo.h"
#include "timer/timer.h"
#include "util/files.h"
#include "util/screen.h"
#include "util/strings.h"

DriverState Driver;

static void StartUp()
{
    StartTimer();
    Driver.CurDir = CurrentDir(0, true);
    Driver.PromptMode = false;
    Driver.ParamIndex = 0;
    Driver.HaveKeepPatterns = false;
}

// A quiet run shows neither the banner nor the closing: only what went wrong.
static void ShowBanner()
{
    if (Driver.QuietMode)
        return;
    EndLine();
    PipeWriteLn("|15vorn v" VORN_VERSION " |07:: |15coded by tavik[zolt!] |07:: |15tavik@zolt.example");
    DrawLine('-', 80, 8);
}

// The program's own texts around one from outside (a name, a parameter), each written for itself:
// the outside text is shown as it is, and no length of it cuts what follows.
static void WriteAround(const char* before, const Text& outside, const char* after)
{
    PipeWrite(before);
    WriteShown(outside);
    PipeWrite(after);
}

// A warning or an error message starts so, on the host's stream for them.
static void StartWarningLine()
{
    StartWarning();
    if constexpr (kWarningPrefix[0] != '\0') {
        PipeWrite("|07");
        PipeWrite(kWarningPrefix);
    }
}

[[noreturn]] static void Warn(const char* what, RunStatus ending = kRefused)
{
    StartWarningLine();
    PipeWrite("|15Warning: |07");
    PipeWriteLn(what);
    Terminate(kExitStatuses[ending]);
}

void Refuse(const char* what)
{
    Warn(what);
}

// A warning about the current parameter; a hint, where the host has one, follows on a line of its own.
[[noreturn]] static void Warning(const char* tail, const char* hint = nullptr)
{
    StartWarningLine();
    WriteAround("|15Warning: |07", Driver.CurParam, tail);
    EndLine();
    if (hint != nullptr) {
        StartWarning();
        PipeWriteLn(hint);
    }
    Terminate(kExitStatuses[kRefused]);
}

// Starts a search of the whole run directory.
static unsigned int SearchRunDirectory(unsigned char mask, DirEntry* entry)
{
    return FindFirst(Join(Driver.CurDir, "*.*"), mask, entry);
}

// Ends the run when a search stopped for any reason but the end of what it looks for: a
// directory that could not be read, from the start or part-way, must not pass for one that was.
// Part-way through the sweep, files it meant to delete may be left.
static void EndIfUnreadable(unsigned int status, RunStatus ending = kRefused)
{
    if (status != 0 && status != kNoMoreFiles)
        Warn("the current directory cannot be read!", ending);
}

// Whether the program leaves an entry alone whatever the parameters: "." and "..", its own file.
static bool IsSelfOrDot(const Text& lowerName)
{
    bool self = IsDotEntry(lowerName);
    for (unsigned int i = 0; i < kSelfNameCount; ++i)
        self = self || SameText(lowerName, kSelfNames[i]);
    return self;
}

// Whether a keep pattern spares the entry, by its name as found or by the short name the system's
// search matches too, and marks each that does.
static bool IndexSparesEntry(const DirEntry& entry)
{
    bool spared = IndexSpares(entry.name);
    if constexpr (kShortNames) {
        Text shortName = ShortName(entry);
        if (shortName.len > 0 && IndexSpares(shortName))
            spared = true;
    }
    return spared;
}

// Marks the keep patterns that spare the entries a search delivers, up to the point where every
// pattern spares one. A directory stays anyway: a pattern that spares only directories keeps
// nothing that would go.
static void MarkSparedEntries(unsigned int status, DirEntry* entry)
{
    for (; status == 0; status = FindNext(entry)) {
        if (!IsDotEntry(entry->name) && (entry->attr & kDirectory) == 0)
            IndexSparesEntry(*entry);
        if (UnsparedKeeps() == 0)
            break;
    }
    FindClose(entry);
    EndIfUnreadable(status);
}

// The pass over every entry of the directory that ranks the newest files, each file the program
// would act on, marking the keep patterns as it goes.
static void RankEntries(unsigned int status, DirEntry* entry)
{
    for (; status == 0; status = FindNext(entry)) {
        if (UnsparedKeeps() > 0 && !IsDotEntry(entry->name) && (entry->attr & kDirectory) == 0)
            IndexSparesEntry(*entry);
        if ((entry->attr & (kDirectory | kVolumeLabel | kNameCut)) == 0 && !IsSelfOrDot(LowerStr(entry->name)))
            RankEntry(*entry);
    }
    FindClose(entry);
    EndIfUnreadable(status);
    FinishRanking();
}

// Every keep pattern must spare an entry of the directory, so that a pattern that keeps nothing
// cannot leave everything to go. The first few exact names are looked up one by one; what is
// left is decided in one pass over the directory, which costs less than a look-up for each of
// many names and never more than the sweep's own reading. The newest files are found in that same
// pass, which the sweep then reads on from.
constexpr unsigned int kDirectLookUps = 64;

// An exact name looked up: the entry the system opens by that name is kept as that entry, so
// that a file system that ignores case cannot hold it under a name that the keep test would not
// spare. What the search finds: 0 when an entry was found.
static unsigned int LookUpExactName(const Text& param)
{
    DirEntry entry;
    unsigned int status = FindFirst(BareName(param), kSearchMask & ~kReadOnly, &entry);
    if constexpr (kKeptEntries) {
        if (status == 0 && (entry.attr & kDirectory) == 0)
            KeepEntry(entry);
    }
    MarkSparedEntries(status, &entry);
    return status;
}

static void FindSparedEntries(unsigned int lastParam)
{
    DirEntry entry;
    unsigned int lookUps = 0;
    for (unsigned int i = 1; i <= lastParam && lookUps < kDirectLookUps && UnsparedKeeps() > 0; ++i) {
        Text param = ArgText(i);
        if (!IsOptionParam(i, param) && !HasWildcards(param) && !HasSpared(i)) {
            ++lookUps;
            LookUpExactName(param);
        }
    }
    if (kHasRetention && NeedsRanking())
        RankEntries(SearchRunDirectory(kSearchMask & ~kReadOnly, &entry), &entry);
    else if (UnsparedKeeps() > 0)
        MarkSparedEntries(SearchRunDirectory(kSearchMask & ~kReadOnly, &entry), &entry);
}

// Whether the keep pattern's drive and directory part, if it has one, leads to the run directory.
static bool InRunDirectory(Text pattern)
{
    pattern.len = static_cast<unsigned char>(DirPartLength(pattern));
    return pattern.len == 0 || IsRunDirectory(pattern, Driver.CurDir);
}

// What a parameter does that needs no look at the directory: an option is taken, a keep pattern
// indexed. The result is the ending it calls for, or kPasses.
static Ending TakeParam()
{
    Text typed = ArgText(Driver.ParamIndex);
    if (Driver.CurParam.len == 0)
        return kEmpty;
    if (ArgLength(Driver.ParamIndex) > 255)
        return kTooLong;
    if (IsOptionParam(Driver.ParamIndex, typed))
        return TakeOptionParam(typed);
    if (!InRunDirectory(typed))
        return kElsewhere;
    IndexKeep(Driver.ParamIndex);
    Driver.HaveKeepPatterns = true;
    return kPasses;
}

[[noreturn]] static void End(Ending ending)
{
    if constexpr (kHasRetention) {
        if (ending == kBadValue) {
            Driver.CurParam = Retention.Refused;
            Warning(Retention.RefusedTail);
        }
    }
    switch (ending) {
    case kUsage:
        Usage(kExitStatuses[kRunComplete]);
    case kEmpty:
        Usage(kExitStatuses[kRefused]);
    case kVersion:
        PipeWriteLn("|07vorn " VORN_VERSION);
        Terminate(kExitStatuses[kRunComplete]);
    case kTooLong:
        // Enough to tell which parameter it is.
        Driver.CurParam = Join(CutAtCharacter(Driver.CurParam, 200), "...");
        Warning(" is too long!");
    case kInvalid:
        // Letters after '-' count as typed, so the warning shows them so.
        if (kDashOptions && CharAt(Driver.CurParam, 1) == '-')
            Driver.CurParam = ArgText(Driver.ParamIndex);
        Warning(" is not a valid parameter!", kOptionHint);
    default:
        Warning(" is not in the current directory!");
    }
}

// Whether the command line keeps files: by keep patterns, or by the rules of their times.
static bool KeepsFiles()
{
    if constexpr (kHasRetention)
        return Driver.HaveKeepPatterns || HasRetention();
    return Driver.HaveKeepPatterns;
}

// Parameters are judged in command-line order and the first that fails ends the run, before
// anything is deleted. Those that need no look at the directory are judged first, up to the
// first that fails; the keep patterns before it are then checked against the directory at once.
static void Validate()
{
    // The keep index is sized for the parameters given, in storage the host may not have.
    if (!StartKeepIndex(ArgCount())) {
        ShowBanner();
        Driver.CurParam = Join(MakeText("not enough memory for "), NumStr(static_cast<int32_t>(ArgCount())));
        Warning(" parameters!");
    }
    Ending ending = kPasses;
    do {
        ++Driver.ParamIndex;
        Driver.CurParam = LowerStr(ArgText(Driver.ParamIndex));
        ending = TakeParam();
    } while (ending == kPasses && Driver.ParamIndex < ArgCount());
    unsigned int failed = Driver.ParamIndex;
    // The banner waits until here, so that the version is the one line --version shows.
    if (ending == kVersion)
        End(kVersion);
    ShowBanner();
    // The files of the patterns after a cut would go.
    if constexpr (kCutsCommandLine) {
        if (CommandLineFull())
            Warn("the command line is too long!");
    }

    // The undo brings back what a run moved, and keeps nothing.
    if (kHasUndo && Driver.UndoMode && KeepsFiles())
        Warn("/U takes no files to keep!");

    unsigned int lastKeep = ending == kPasses ? failed : failed - 1;
    FindSparedEntries(lastKeep);
    for (Driver.ParamIndex = 1; Driver.ParamIndex <= lastKeep && UnsparedKeeps() > 0;
         ++Driver.ParamIndex) {
        Text param = ArgText(Driver.ParamIndex);
        if (IsOptionParam(Driver.ParamIndex, param) || HasSpared(Driver.ParamIndex))
            continue;
        // An exact name past the first look-ups, which the pass did not find in the letter case
        // the keep test compares, may be one the system opens all the same.
        if (kKeptEntries && !HasWildcards(param) && LookUpExactName(param) == 0 && HasSpared(Driver.ParamIndex))
            continue;
        Driver.CurParam = LowerStr(param);
        // The host's search tells a pattern that names nothing from one that keeps nothing it
        // names, or nothing but directories, which stay anyway; by what it finds.
        static const char* const kWhyNothing[] = {
            " does not exist!", " keeps only directories, which stay anyway!", " would keep nothing!"};
        Warning(kWhyNothing[SearchFinds(BareName(param))]);
    }
    Driver.ParamIndex = failed;
    Driver.CurParam = LowerStr(ArgText(Driver.ParamIndex));
    if (ending != kPasses)
        End(ending);

    if (!KeepsFiles() && !(kHasUndo && Driver.UndoMode)) {
        StartWarningLine();
        PipeWriteLn("|07You must specify the files to keep!");
        Terminate(kExitStatuses[kRefused]);
    }
}

static void DecideEntry()
{
    Text lowerName = LowerStr(Driver.SearchEntry.name);
    Driver.DeleteIt = !IsSelfOrDot(lowerName);
    if (IndexSparesEntry(Driver.SearchEntry))
        Driver.DeleteIt = false;
    // Asked only of what would go: an entry kept by what it is, not by its name.
    if constexpr (kKeptEntries) {
        if (Driver.DeleteIt && IsKeptEntry(Driver.SearchEntry))
            Driver.DeleteIt = false;
    }
}

// Whether the run moves its files to the trash: never in a build without one.
static bool ToTrash()
{
    return kHasTrash && Driver.TrashMode;
}

// Asks before the act on the current entry; sets Confirmed.
static void Confirm()
{
    Driver.Confirmed = true;
    for (;;) {
        if (kHasUndo && Driver.UndoMode)
            WriteAround("|07Restore |15", Driver.SearchEntry.name, "|07 (Y/n)? ");
        else if (ToTrash())
            WriteAround("|07Move |15", Driver.SearchEntry.name, "|07 to " VORN_TRASH_NAME " (Y/n)? ");
        else
            WriteAround("|07Delete |15", Driver.SearchEntry.name, "|07 (Y/n)? ");
        Driver.Answer = ReadKey();
        PipeWrite("|07");
        WriteChar(Driver.Answer);   // as typed: a '|' is no colour code
        EndLine();
        Driver.Answer = UpperChar(Driver.Answer);
        if (Driver.Answer == 'N')
            Driver.Confirmed = false;
        if (Driver.Answer == 'N' || Driver.Answer == 'Y')
            return;
    }
}

// Only the undo asks from outside, so that a build without it has Confirm inlined where it asks.
void ConfirmEntry()
{
    if constexpr (kHasUndo)
        Confirm();
}

// Whether a disposal's outcome leaves the file where it was: one somebody else removed first
// is not.
static bool Stayed(Outcome outcome)
{
    return outcome != kDisposed && outcome != kQueued && outcome != kAlreadyGone;
}

// Why a file stays, by its outcome from kStayed on; kAlreadyGone is said on its own. Only a trash
// has no room, is elsewhere, is not the user's or no folder, needs files or records the process
// cannot have, or keeps a record: a build without one holds none of those words.
static const char* const kStayReasons[] = {
    "", ": read-only", ": permission denied", ": read-only file system", ": in use", "", ": name too long",
};
static_assert(sizeof kStayReasons / sizeof kStayReasons[0] == kStayedNoRoom - kStayed, "a reason for every stay");

static const char* StayReason(Outcome outcome)
{
    if constexpr (kHasTrash) {
        static const char* const kTrashReasons[] = {
            ": no room in " VORN_TRASH_NAME, ": " VORN_TRASH_NAME " is on another file system",
            ": " VORN_TRASH_NAME " is not yours", ": " VORN_TRASH_NAME " is not a folder", ": too many open files",
            ": the file size limit", ": its record stayed",
        };
        static_assert(sizeof kTrashReasons / sizeof kTrashReasons[0] == kQueued - kStayedNoRoom,
                      "a reason for every stay of a trash");
        if (outcome >= kStayedNoRoom)
            return kTrashReasons[outcome - kStayedNoRoom];
    }
    return kStayReasons[outcome - kStayed];
}

// The report of a file's outcome, after the act or in a listing: gone, gone before us, or
// staying for a reason. kQueued is never reported: a run that reports waits for each outcome.
static void Report(const Text& name, Outcome outcome)
{
    static const char* const kSaid[2][3] = {
        {" |07- deleted.", " |07- already gone.", " |12- not deleted"},
        {" |07- would be deleted.", " |07- already gone.", " |07- would stay"},
    };
    static const char* const kTrashSaid[2][3] = {
        {" |07- moved to " VORN_TRASH_NAME ".", " |07- already gone.", " |12- not moved"},
        {" |07- would go to " VORN_TRASH_NAME ".", " |07- already gone.", " |07- would stay"},
    };
    unsigned int kind = outcome == kDisposed ? 0 : outcome == kAlreadyGone ? 1 : 2;
    const char* said = ToTrash() ? kTrashSaid[Driver.ListMode][kind] : kSaid[Driver.ListMode][kind];
    WriteAround("|07file: |15", name, said);
    if (kind == 2) {
        PipeWrite(StayReason(outcome));
        if constexpr (kHasTrash) {
            if (outcome == kStayedRecordStayed) {
                PipeWrite(": ");
                WriteShown(StrayRecord());
            }
        }
        PipeWrite(Driver.ListMode ? "." : ".|07");
    }
    EndLine();
}

// Counts a file by the outcome the host answered with; one queued counts as disposed of until the
// host tells otherwise. A trash that did not take a file is told at the end: not for a file that
// would stay anyway (read-only, a cut name).
static void Count(Outcome outcome)
{
    if (outcome == kDisposed || outcome == kQueued)
        ++Driver.FilesDisposed;
    if (!Stayed(outcome))
        return;
    ++Driver.FilesStayed;
    if (ToTrash() && outcome != kStayedReadOnly && outcome != kStayedNameTooLong) {
        Driver.TrashReason = Driver.TrashStayed == 0 || Driver.TrashReason == outcome ? outcome : kStayed;
        ++Driver.TrashStayed;
    }
}

// Counts a file's outcome and tells it: every one under /V and /L; otherwise only a file that
// stayed, as a warning, so that a run without /V says no more than what went wrong.
static void Tell(const Text& name, Outcome outcome)
{
    Count(outcome);
    if (Driver.ListMode || Driver.VerboseMode) {
        Report(name, outcome);
    } else if (Stayed(outcome)) {
        StartWarning();
        Report(name, outcome);
    }
}

// Tells the queued disposals the host has done since it was last asked that left their file.
static void TellUndisposed()
{
    Text name;
    Outcome outcome;
    while (TakeUndisposed(&name, &outcome)) {
        --Driver.FilesDisposed;
        Tell(name, outcome);
    }
}

// The host's disposal of the entry. A run to the trash from inside a trash's own folders would mix
// the files it holds with their records: it ends at the first file, before any goes.
static Outcome Disposal(DisposalWay way, DisposalWait wait)
{
    Outcome outcome = DisposeFile(Driver.SearchEntry, way, wait);
    if constexpr (kHasTrash) {
        if (outcome == kInTrashFolder) {
            FindClose(&Driver.SearchEntry);
            Warn("this folder belongs to a trash!", kRefused);
        }
    }
    return outcome;
}

// A file that only a rule of its modification time keeps: a listing says so, to show where the
// rule cuts.
static bool KeptByAgeRule()
{
    if constexpr (kHasRetention) {
        AgeKeep why = HasRetention() ? KeptByAge(Driver.SearchEntry) : kNotKept;
        if (why != kNotKept && Driver.ListMode) {
            WriteAround("|07file: |15", Driver.SearchEntry.name, "");
            WriteAgeKeep(why);
            EndLine();
        }
        return why != kNotKept;
    }
    return false;
}

static void ActOnEntry()
{
    // A cut name is no keep pattern's to spare, and its start may be another file's name: such an
    // entry always stays, unasked.
    if (Driver.SearchEntry.attr & kNameCut) {
        Tell(Driver.SearchEntry.name, kStayedNameTooLong);
        return;
    }
    DisposalWay way = ToTrash() ? kTrash : kDelete;
    // A listing asks nothing and does nothing: the host tells what the disposal would do.
    if (Driver.ListMode) {
        Tell(Driver.SearchEntry.name, Disposal(way, kJudge));
        return;
    }
    if (Driver.PromptMode) {
        Confirm();
        if (!Driver.Confirmed) {
            ++Driver.FilesKept;
            return;
        }
    }
    // With nothing shown per entry, the order of the deletions is not seen, and the host may run
    // them side by side.
    DisposalWait wait = Driver.PromptMode || Driver.VerboseMode ? kAwait : kMayQueue;
    Outcome outcome = Disposal(way, wait);
    if (outcome == kQueued) {
        Count(outcome);
        TellUndisposed();
    } else {
        Tell(Driver.SearchEntry.name, outcome);
    }
}

// "1 file", "2 files": the number, and the noun in its number.
static void WriteFiles(unsigned int count)
{
    PipeWrite(NumStr(static_cast<int32_t>(count)));
    PipeWrite(count == 1 ? " file" : " files");
}

// After a run to the trash that some file stayed from, or would, for a reason of the move: how
// many, why, and where the trash is, or was looked for. A run's is a warning; a listing's is
// part of the list.
static void TellWhatTheTrashDidNotTake()
{
    if constexpr (kHasTrash) {
        if (!ToTrash() || Driver.TrashStayed == 0)
            return;
        if (!Driver.ListMode)
            StartWarningLine();
        PipeWrite("|07");
        WriteFiles(Driver.TrashStayed);
        PipeWrite(Driver.ListMode ? " would not be moved" : " not moved");
        PipeWrite(StayReason(Driver.TrashReason));
        Text place = TrashPlace();
        if (place.len > 0) {
            PipeWrite(" (trash: ");
            WriteShown(place);
            PipeWrite(")");
        }
        EndLine();
    }
}

static void Sweep()
{
    // The host judges the read-only bit for itself, at the act or in a listing.
    unsigned int status = SearchRunDirectory(kSearchMask & ~kReadOnly, &Driver.SearchEntry);
    while (status == 0) {
        DecideEntry();
        // A directory or a volume label is never acted on, whatever other bits it carries, nor
        // counted.
        if ((Driver.SearchEntry.attr & (kDirectory | kVolumeLabel)) == 0) {
            if (Driver.DeleteIt && !KeptByAgeRule())
                ActOnEntry();
            else
                ++Driver.FilesKept;
        }
        status = FindNext(&Driver.SearchEntry);
    }
    FindClose(&Driver.SearchEntry);
    // What went before a read error is reported, and what was handed on is done, before the run
    // ends on it.
    FinishDisposing();
    TellUndisposed();
    TellWhatTheTrashDidNotTake();
    // Whether /U can bring back what this run moved, as the host noted it.
    if constexpr (kHasUndo && sizeof kUndoRefusal == 1)
        Driver.Undoable = ToTrash() && !Driver.ListMode && NotedMoves() > 0;
    EndIfUnreadable(status, kSomeStayed);
}

// The line of counts: what went or would go (under /U: came back, or would), what was kept, what
// stayed or would stay; a listing adds that nothing went; a run that /U can take back says so.
static void TellCounts()
{
    static const char* const kWent[2][3] = {
        {" deleted, ", " moved to " VORN_TRASH_NAME ", ", " restored, "},
        {" would be deleted, ", " would go to " VORN_TRASH_NAME ", ", " would be restored, "},
    };
    PipeWrite("|07");
    WriteFiles(Driver.FilesDisposed);
    PipeWrite(kWent[Driver.ListMode][kHasUndo && Driver.UndoMode ? 2 : ToTrash()]);
    PipeWrite(NumStr(static_cast<int32_t>(Driver.FilesKept)));
    PipeWrite(" kept.");
    if (Driver.FilesStayed > 0) {
        PipeWrite(" ");
        PipeWrite(NumStr(static_cast<int32_t>(Driver.FilesStayed)));
        PipeWrite(Driver.ListMode ? " would stay." : " stayed.");
    }
    if (Driver.ListMode)
        PipeWrite(kHasUndo && Driver.UndoMode ? " Nothing was restored."
                  : ToTrash()                 ? " Nothing was moved."
                                              : " Nothing was deleted.");
    if (kHasUndo && Driver.Undoable)
        PipeWrite(" vorn /U brings them back.");
    EndLine();
}

[[noreturn]] static void Closing()
{
    // A listing was asked to delete nothing: what would stay is no file left.
    bool allGone = Driver.FilesStayed == 0 || Driver.ListMode;
    unsigned char status = allGone ? kExitStatuses[kRunComplete] : kExitStatuses[kSomeStayed];
    if (Driver.QuietMode)
        Terminate(status);
    EndLine();
    if (kClosingCounts)
        TellCounts();
    StopTimer();
    DispTime();
    PipeWriteLn("|07done!");
    PipeWriteLn(ElapsedLine());
    Terminate(status);
}

void RunVorn()
{
    StartUp();
    Validate();
    // A folder of no more files than the newest kept has none to go, and its run is no failure.
    if constexpr (kHasRetention) {
        if (KeepsEveryFile() && !Driver.QuietMode)
            TellNothingGoes();
    }
    if (kHasUndo && Driver.UndoMode)
        Undo();
    else
        Sweep();
    Closing();
}
