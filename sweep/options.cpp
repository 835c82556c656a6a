// The options: one table, the usage screen it gives, and how a parameter is taken as options.
#include "sweep/options.h"

#include "sweep/driver.h"
#include "sweep/retention.h"
#include "util/screen.h"
#include "util/strings.h"

// A text only hosts with kLongOptions have, and one only hosts with kDashOptions have; the others
// hold none of it.
static constexpr const char* LongOnly(const char* text)
{
    return kLongOptions ? text : nullptr;
}

static constexpr const char* DashOnly(const char* text)
{
    return kDashOptions ? text : nullptr;
}

// In the order of the usage screen. The help comes first: in zsh "/?" is a pattern, so a user
// there finds "-h" before the rest.
const Option kOptions[] = {
    {'?', 'h', true, kUsage, nullptr,
     "  /?  This screen.", {LongOnly("--help")}},
    {'p', 'i', true, kPasses, &Driver.PromptMode,
     "  /P  Prompt for confirmation on delete of each file.", {DashOnly("--interactive")}},
    {'v', 'v', true, kPasses, &Driver.VerboseMode,
     "  /V  Verbose mode. Tell what is happening.", {DashOnly("--verbose")}},
    {'l', 'n', true, kPasses, &Driver.ListMode,
     "  /L  List the files that would be deleted; delete nothing.", {DashOnly("--dry-run")}},
    // Where a build has no trash, none of its texts are in the program.
    {'t', 't', kHasTrash, kPasses, &Driver.TrashMode,
     kHasTrash ? "  /T  Move the files to " VORN_TRASH_NAME " instead of deleting them." : nullptr,
     {kHasTrash ? DashOnly("--trash") : nullptr}},
    {'u', 'u', kHasUndo, kPasses, &Driver.UndoMode,
     kHasUndo ? "  /U  Bring back the files the last /T run here moved." : nullptr,
     {kHasUndo ? DashOnly("--undo") : nullptr}},
    {'q', 'q', kHasQuiet, kPasses, &Driver.QuietMode,
     kHasQuiet ? "  /Q  Quiet. Tell only what went wrong." : nullptr, {kHasQuiet ? DashOnly("--quiet") : nullptr}},
    // Where a build keeps no files by their times, none of these texts are in the program.
    {'n', 0, kHasRetention, kNewest, nullptr,
     kHasRetention ? "  /N:N  Keep the N newest files as well." : nullptr,
     {kHasRetention ? DashOnly("--newest") : nullptr}},
    {'a', 0, kHasRetention, kNewerThan, nullptr,
     kHasRetention ? "  /A:AGE  Keep files newer than AGE (7d, 12h, 2026-12-01)." : nullptr,
     {kHasRetention ? DashOnly("--newer-than") : nullptr}},
    {0, 0, kLongOptions, kVersion, nullptr,
     LongOnly("      Show the version and nothing else."), {LongOnly("--version")}},
    {0, 0, kDashOptions, kEndOptions, nullptr,
     DashOnly("      Every later parameter is a file to keep."), {DashOnly("--")}},
};
const unsigned int kOptionCount = sizeof kOptions / sizeof kOptions[0];

// The option of this build that one of its names names, as typed; nullptr when none does.
static const Option* FindOptionName(const Text& typed)
{
    for (const Option& option : kOptions)
        for (const char* name : option.names)
            if (kLongOptions && option.inBuild && name != nullptr && SameText(typed, name))
                return &option;
    return nullptr;
}

// Whether parameter i, whose text is param, is taken as an option: it starts with '/' or, on
// hosts with kDashOptions, with '-', and does not follow the "--" that ends the options; or, on
// hosts with kLongOptions alone, it is one of the names ("--help") as typed, and any other
// parameter that starts with '-' is a keep pattern.
// Where '/' separates a path's parts, a parameter that starts with it and holds another past an
// option's two characters is a path ("/home/ann/keep.txt"), never an option.
static bool IsRootedPath(const Text& param)
{
    if (kPathSeparator != '/' || param.len <= 2 || param.ch[0] != '/')
        return false;
    for (unsigned int i = 1; i < param.len; ++i)
        if (param.ch[i] == '/')
            return true;
    return false;
}

bool IsOptionParam(unsigned int i, const Text& param)
{
    if (IsRootedPath(param))
        return false;
    unsigned char first = CharAt(param, 1);
    if constexpr (kHasRetention) {
        if (IsValueParam(i))
            return true;
    }
    if (kDashOptions)
        return (Driver.OptionsEnd == 0 || i <= Driver.OptionsEnd) && (first == '/' || first == '-');
    return first == '/' || (kLongOptions && first == '-' && FindOptionName(param) != nullptr);
}

// Whether an option takes a value.
static bool HasValue(const Option& option)
{
    return option.ending == kNewest || option.ending == kNewerThan;
}

// The option of this build that the parameter names: '/' and its letter (in CurParam, lowered),
// with ':' and a value after it where the option has one, or one of its names as typed; nullptr
// when it names none.
static const Option* FindOption(const Text& typed)
{
    const Text& param = Driver.CurParam;
    bool valued = kHasRetention && param.len > 2 && param.ch[2] == ':';
    for (const Option& option : kOptions)
        if (option.inBuild && option.letter != 0 && (param.len == 2 || (valued && HasValue(option))) &&
            param.ch[0] == '/' && param.ch[1] == option.letter)
            return &option;
    return FindOptionName(typed);
}

static const Option* FindDashLetter(unsigned char letter)
{
    for (const Option& option : kOptions)
        if (option.inBuild && option.dashLetter != 0 && option.dashLetter == letter)
            return &option;
    return nullptr;
}

static Ending TakeOption(const Option& option)
{
    if (option.mode != nullptr)
        *option.mode = true;
    if (!kDashOptions || option.ending != kEndOptions)   // "--" is an option only there
        return option.ending;
    Driver.OptionsEnd = Driver.ParamIndex;
    return kPasses;
}

// A parameter taken as an option: '/' and a letter, one of the names, or on hosts with
// kDashOptions '-' and one or more letters ("-iv"), each an option.
Ending TakeOptionParam(const Text& typed)
{
    if (const Option* option = FindOption(typed)) {
        if constexpr (kHasRetention) {
            if (HasValue(*option))
                return TakeRetentionValue(option->ending, typed);
        }
        return TakeOption(*option);
    }
    if (!kDashOptions || typed.ch[0] != '-' || typed.len < 2)
        return kInvalid;
    Ending ending = kPasses;
    for (unsigned int i = 1; i < typed.len && ending == kPasses; ++i) {
        const Option* option = FindDashLetter(typed.ch[i]);
        ending = option != nullptr ? TakeOption(*option) : kInvalid;
    }
    return ending;
}

// Where the usage screen shows the options' other names, on hosts with kLongOptions: in a column
// of their own past the longest usage line, from column 61 (counted from 0). A line with none
// ends at its usage text.
constexpr unsigned int kOtherNamesColumn = 61;

// Before each of an option's other names: the way to the column for the first, a separator for
// each one after it.
static void StartOtherName(const Option& option, bool* first)
{
    if (*first) {
        for (unsigned int column = MakeText(option.usage).len; column < kOtherNamesColumn; ++column)
            WriteChar(' ');
    } else {
        PipeWrite(", ");
    }
    *first = false;
}

static void ShowOtherNames(const Option& option)
{
    bool first = true;
    if (kDashOptions && option.dashLetter != 0) {
        StartOtherName(option, &first);
        WriteChar('-');
        WriteChar(option.dashLetter);
    }
    for (const char* name : option.names) {
        if (name != nullptr) {
            StartOtherName(option, &first);
            PipeWrite(name);
        }
    }
}

// Where a shell expands patterns before vorn sees them: quote them, look first, keep a way back.
static void ShowSafeHabit()
{
    EndLine();
    PipeWriteLn("|07Quote patterns, so that vorn sees them as typed: vorn '*.jpg'");
    PipeWriteLn("Try -n first to see what would go; -t moves the files to the trash instead.");
}

// The exit statuses, on hosts whose statuses tell the endings apart.
static void ShowExitStatuses()
{
    static const char* const kMeanings[] = {
        "The run did all it was asked.",
        "Some file it meant to delete is still there.",
        "Refused before anything was touched.",
    };
    EndLine();
    PipeWriteLn("|15exit status:");
    for (unsigned int status = kRunComplete; status <= kRefused; ++status) {
        PipeWrite("|07  ");
        PipeWrite(NumStr(kExitStatuses[status]));
        PipeWrite("  ");
        PipeWriteLn(kMeanings[status]);
    }
}

// The usage screen; the run ends with exitStatus.
[[noreturn]] void Usage(unsigned char exitStatus)
{
    PipeWrite("|07usage:  ");
    PipeWrite(kProgramName);
    PipeWriteLn(" [options] files to keep...");
    if (kUsageSummary)
        PipeWriteLn("Deletes every other file in the current directory.");
    EndLine();
    PipeWriteLn("|15options:");
    for (const Option& option : kOptions) {
        if (option.inBuild && option.usage != nullptr) {
            PipeWrite("|07");
            PipeWrite(option.usage);
            if (kLongOptions)
                ShowOtherNames(option);
            EndLine();
        }
    }
    if (kDashOptions)
        ShowSafeHabit();
    if (kExitStatuses[kRefused] != kExitStatuses[kRunComplete])
        ShowExitStatuses();
    Terminate(exitStatus);
}

