// Fuzz target: whole runs with arbitrary parameters, entry names and keys over the fake host's
// folder C:\WORK. What a run must delete is worked out here from the rules of rules.h: nothing
// when validation ends the run, else every entry no keep pattern spares that the file system
// lets go; and nothing outside the folder ever changes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core_state.h"
#include "fake/fake_host.h"
#include "rules.h"

using namespace rules;

namespace {

const std::string kRunDir = "C:\\WORK";

struct Named {
    const char* name;
    unsigned char attr;
};

// The folder: plain, read-only, hidden and system files, a label, a directory, the program itself.
const Named kFolder[] = {
    {"README.TXT", kArchive}, {"notes.doc", kArchive}, {"a.b.c", kArchive}, {".profile", kArchive},
    {"keep.me", kArchive}, {"ro.txt", kArchive | kReadOnly}, {"hid.sys", kArchive | kHidden},
    {"sys.dat", kSystem}, {"LABEL", kVolumeLabel}, {"vorn.exe", kArchive},
    {"archive.tar.txt", kArchive}, {"txt", kArchive}, {"x", 0},
};

struct Input {
    std::vector<std::string> args;
    std::vector<std::string> extraNames;
    std::string keys;
    fake::Rules rules = fake::kOwnRules;   // which system's rules keep too
};

// Pieces split at NUL bytes: data[0] says how many are parameters (up to 19), data[1] how many
// after them are more entry names (up to 5) and, in its top two bits, which system's rules keep
// too; the rest of the input is the keys.
Input Parse(const uint8_t* data, size_t size)
{
    Input in;
    if (size < 2)
        return in;
    size_t argCount = data[0] % 20, nameCount = (data[1] & 0x3F) % 6;
    in.rules = static_cast<fake::Rules>((data[1] >> 6) % 3);
    size_t at = 2;
    while (at < size && in.args.size() + in.extraNames.size() < argCount + nameCount) {
        std::string piece;
        for (; at < size && data[at] != 0; ++at)
            if (piece.size() < 300)
                piece += static_cast<char>(data[at]);
        ++at;
        (in.args.size() < argCount ? in.args : in.extraNames).push_back(piece);
    }
    if (at < size)
        in.keys.assign(reinterpret_cast<const char*>(data + at), size - at);
    return in;
}

// Names the folder can hold once each: not empty, no separator or drive colon, not "." or "..",
// not two that differ only in letter case, since the fake's file system ignores it.
bool Admissible(const std::string& name, const std::set<std::string>& taken)
{
    return !name.empty() && name.size() <= 255 && name.find_first_of("\\:") == std::string::npos &&
           name != "." && name != ".." && taken.count(RuleLower(name)) == 0;
}

std::string Snapshot(const std::string& dir)
{
    std::string s;
    for (const fake::Directory& d : fake::H.dirs)
        if (d.path != dir)
            for (const fake::Entry& e : d.entries)
                s += d.path + "\\" + e.name + (e.erased ? " erased\n" : "\n");
    return s;
}

// Whether validation lets the run go on to the sweep, and if so which keep texts (lower-cased
// bare names) it holds and whether it only lists.
bool Passes(const std::vector<std::string>& args, const std::vector<std::string>& fileNames, fake::Rules rules,
            std::vector<std::string>* keeps, bool* listOnly)
{
    *listOnly = false;
    if (args.empty())
        return false;
    for (const std::string& arg : args) {
        std::string lower = RuleLower(arg);
        if (lower.empty() || lower == "/?" || arg.size() > 255)
            return false;
        if (lower == "/p" || lower == "/v")
            continue;
        if (lower == "/l") {
            *listOnly = true;
            continue;
        }
        if (lower[0] == '/')
            return false;
        size_t dirPart = RuleDirPart(arg);
        if (dirPart > 0 && !RuleLeadsTo(arg.substr(0, dirPart), 'C', "\\WORK"))
            return false;
        // Only a file counts: a directory stays anyway.
        std::string bare = RuleBareName(arg);
        bool sparesOne = false;
        for (const std::string& name : fileNames)
            sparesOne = sparesOne || RuleSpares(bare, name, rules);
        if (!sparesOne)
            return false;
        keeps->push_back(bare);
    }
    // The fake's storage holds the keep index of every command line this target makes.
    return !keeps->empty();
}

[[noreturn]] void Fails(const char* what, const std::string& name, const Input& in)
{
    std::fprintf(stderr, "%s: '%s'\nparameters:", what, name.c_str());
    for (const std::string& a : in.args)
        std::fprintf(stderr, " '%s'", a.c_str());
    std::fprintf(stderr, "\nstatus %d, output:\n%s\n", fake::H.status, fake::H.transcript.c_str());
    std::abort();
}

}  // namespace

static_assert(fake::kKeepIndexParams >= 19, "every command line of the target fits the fake's index");

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in = Parse(data, size);
    fake::Reset();
    ResetCore();
    fake::AddFile("C:\\", "top.txt");
    fake::AddFile("D:\\", "other.txt");
    fake::AddSubdir(kRunDir, "sub");
    fake::AddFile(kRunDir + "\\SUB", "inner.txt");
    std::set<std::string> taken = {"sub"};
    std::vector<Named> entries = {{"sub", kDirectory}};
    for (const Named& n : kFolder) {
        entries.push_back(n);
        taken.insert(RuleLower(n.name));
    }
    for (const std::string& name : in.extraNames)
        if (Admissible(name, taken)) {
            taken.insert(RuleLower(name));
            entries.push_back({name.c_str(), kArchive});
        }
    std::vector<std::string> fileNames;
    for (const Named& e : entries) {
        if (e.attr != kDirectory) {
            fake::AddFile(kRunDir, e.name, e.attr);
            fileNames.push_back(e.name);
        }
    }
    const std::string outside = Snapshot(kRunDir);

    fake::UseRules(in.rules);
    fake::H.args = in.args;
    fake::H.keys.assign(in.keys.begin(), in.keys.end());
    fake::Capture([] { RunVorn(); });

    if (Snapshot(kRunDir) != outside)
        Fails("an entry outside the folder changed", "", in);
    std::vector<std::string> keeps;
    bool listOnly;
    bool passes = Passes(in.args, fileNames, in.rules, &keeps, &listOnly);
    bool prompted = false;
    for (const std::string& a : in.args)
        prompted = prompted || RuleLower(a) == "/p";
    std::vector<std::string> remaining = fake::Remaining(kRunDir);
    std::set<std::string> left;
    for (const std::string& name : remaining)
        left.insert(name);
    for (const Named& e : entries) {
        bool spared = RuleLower(e.name) == "vorn.exe";
        for (const std::string& keep : keeps)
            spared = spared || RuleSpares(keep, e.name, in.rules);
        bool erasable = (e.attr & (kReadOnly | kVolumeLabel | kDirectory)) == 0;
        bool goes = passes && !listOnly && !spared && erasable;
        bool gone = left.count(e.name) == 0;
        if (gone && !passes)
            Fails("deleted although validation ends the run", e.name, in);
        if (gone && spared)
            Fails("deleted although a keep pattern spares it", e.name, in);
        if (gone && !goes)
            Fails("deleted although it should stay", e.name, in);
        // Under /P each deletion waits for its answer, and the keys may run out.
        if (!gone && goes && !prompted)
            Fails("kept although nothing spares it", e.name, in);
    }
    return 0;
}
