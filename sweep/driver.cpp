// The driver. A run goes once through start-up, validation, the sweep and the closing.
#include "sweep/driver.h"

#include "sweep/keep.h"
#include "timer/timer.h"
#include "util/files.h"
#include "util/screen.h"
#include "util/strings.h"

bool PromptMode;
bool VerboseMode;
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
    PipeWriteLn(MakeText("|07usage:  VORN [options] files..."));
    PipeWriteLn(MakeText(""));
    PipeWriteLn(MakeText("|15options:"));
    PipeWriteLn(MakeText("|07  /P  Prompt for confirmation on delete of each file."));
    PipeWriteLn(MakeText("|07  /V  Verbose mode. Tell what is happening."));
    PipeWriteLn(MakeText("|07  /?  This screen."));
    Terminate(0);
}

[[noreturn]] static void Warning(const char* tail)
{
    PipeWriteLn(Join(Join(MakeText("|15Warning: |07"), ShownText(CurParam)), tail));
    Terminate(0);
}

// Whether the keep pattern spares an entry that a search for the pattern delivers.
static bool SparesAnEntryOf(const Text& pattern, const Text& keep)
{
    DirEntry entry;
    bool spared = false;
    unsigned int status = FindFirst(pattern, kSearchMask, &entry);
    while (status == 0 && !spared) {
        spared = Spares(keep, LowerStr(entry.name));
        status = FindNext(&entry);
    }
    FindClose(&entry);
    return spared;
}

// A keep pattern must name or match an entry, and spare at least one, so that a pattern the
// host's search accepts but the keep test never matches cannot leave everything to go. An entry
// that the host's search finds for the pattern and that the keep test spares shows both at once;
// only when there is none is the whole directory looked at.
static void ValidateKeepPattern()
{
    Text keep;
    if (!KeepName(CurParam, CurDir, &keep))
        Warning(" is not in the current directory!");
    bool valid = SparesAnEntryOf(keep, keep) ||
                 (FileExists(keep) && SparesAnEntryOf(Join(CurDir, "*.*"), keep));
    if (!valid)
        Warning(" does not exist!");
    HaveKeepPatterns = true;
}

static void Validate()
{
    do {
        ++ParamIndex;
        CurParam = LowerStr(ArgText(ParamIndex));
        if (CurParam.len == 0 || SameText(CurParam, "/?"))
            Usage();
        if (SameText(CurParam, "/p"))
            PromptMode = true;
        else if (SameText(CurParam, "/v"))
            VerboseMode = true;
        else if (CurParam.ch[0] == '/')
            Warning(" is not a valid parameter!");
        if (CurParam.ch[0] != '/')
            ValidateKeepPattern();
    } while (ParamIndex < ArgCount());

    if (!HaveKeepPatterns) {
        PipeWriteLn(MakeText("|07You must specify files to be deleted!"));
        Terminate(0);
    }
}

static void DecideEntry()
{
    Text lowerName = LowerStr(SearchEntry.name);
    DeleteIt = true;
    for (unsigned int i = 0; i < kSelfNameCount; ++i)
        if (SameText(lowerName, kSelfNames[i]))
            DeleteIt = false;
    for (unsigned int i = 1; i <= ArgCount(); ++i) {
        Text param = ArgText(i);
        Text keep;
        if (CharAt(param, 1) != '/' && KeepName(param, CurDir, &keep) && Spares(keep, lowerName))
            DeleteIt = false;
    }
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

static void ActOnEntry()
{
    if (PromptMode) {
        Confirm();
        if (!Confirmed)
            return;
    }
    if (VerboseMode)
        PipeWriteLn(Join(Join(MakeText("|07file: |15"), ShownText(SearchEntry.name)), " |07- deleted."));
    DeleteFile(SearchEntry.name);
}

static void Sweep()
{
    unsigned int status = FindFirst(Join(CurDir, "*.*"), kSearchMask, &SearchEntry);
    while (status == 0) {
        DecideEntry();
        if (DeleteIt && SearchEntry.attr != kDirectory && SearchEntry.attr != kVolumeLabel)
            ActOnEntry();
        status = FindNext(&SearchEntry);
    }
    FindClose(&SearchEntry);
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
