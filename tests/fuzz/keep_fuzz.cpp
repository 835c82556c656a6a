// Fuzz target: the keep matchers, the wildcard test, the split of a keep pattern into its directory
// part and bare name, and the keep index, which is the keep test, each against the rules of rules.h;
// the index by the program's own rules alone, with the shell's and with the file search's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake/fake_host.h"
#include "sweep/keep.h"
#include "sweep/keepindex.h"
#include "rules.h"

using namespace rules;

namespace {

[[noreturn]] void Differs(const char* what, const std::string& a, const std::string& b, int got)
{
    std::fprintf(stderr, "%s differs from the rules (gave %d) for '%s' and '%s'\n", what, got,
                 a.c_str(), b.c_str());
    std::abort();
}

void CheckPair(const std::string& pattern, const std::string& name)
{
    const Text p = fake::ToText(pattern), n = fake::ToText(name);
    bool match = WildMatch(p, n);
    if (match != RuleMatch(pattern, name))
        Differs("WildMatch", pattern, name, match);
    if (fake::Str(p) != pattern || fake::Str(n) != name)
        Differs("WildMatch changed its arguments", pattern, name, match);
    bool glob = GlobMatch(p, n);
    if (glob != RuleGlobMatch(pattern, name))
        Differs("GlobMatch", pattern, name, glob);
    bool shell = ShellMatch(p, n);
    if (shell != RuleShellMatch(pattern, name))
        Differs("ShellMatch", pattern, name, shell);
    bool search = SearchMatch(p, n);
    if (search != RuleSearchMatch(pattern, name))
        Differs("SearchMatch", pattern, name, search);
}

void CheckPattern(const std::string& pattern)
{
    const Text p = fake::ToText(pattern);
    bool wild = HasWildcards(p);
    if (wild != RuleWildcards(pattern))
        Differs("HasWildcards", pattern, "", wild);
    unsigned int dirPart = DirPartLength(p);
    if (dirPart != RuleDirPart(pattern))
        Differs("DirPartLength", pattern, "", static_cast<int>(dirPart));
    std::string bare = fake::Str(BareName(p));
    if (bare != RuleBareName(pattern))
        Differs("BareName", pattern, bare, static_cast<int>(dirPart));
}

// The index against the same keep test applied to every bare name it holds. Names are fed in
// turn; every pattern that spares one must then say so, and no other.
void CheckIndex(const std::vector<std::string>& patterns, const std::vector<std::string>& names, fake::Rules rules)
{
    fake::UseRules(rules);
    fake::H.args = patterns;
    if (!StartKeepIndex(static_cast<unsigned int>(patterns.size())))
        Differs("StartKeepIndex found no storage", "", "", static_cast<int>(patterns.size()));
    std::vector<std::string> held;   // bare names, each lower-cased text once, as first typed
    std::vector<bool> spared;
    for (unsigned int i = 1; i <= patterns.size(); ++i) {
        std::string bare = RuleBareName(patterns[i - 1]);
        bool known = false;
        for (const std::string& h : held)
            known = known || RuleLower(h) == RuleLower(bare);
        IndexKeep(i);
        if (!known) {
            held.push_back(bare);
            spared.push_back(false);
        }
    }
    for (const std::string& name : names) {
        bool any = false;
        for (size_t h = 0; h < held.size(); ++h)
            if (RuleSpares(held[h], name, rules))
                any = spared[h] = true;
        bool got = IndexSpares(fake::ToText(name));
        if (got != any)
            Differs("IndexSpares", held.empty() ? "" : held[0], name, got);
    }
    unsigned int unspared = 0;
    for (bool s : spared)
        unspared += s ? 0 : 1;
    if (UnsparedKeeps() != unspared)
        Differs("UnsparedKeeps", "", "", static_cast<int>(UnsparedKeeps()));
    for (unsigned int i = 1; i <= patterns.size(); ++i) {
        std::string bare = RuleLower(RuleBareName(patterns[i - 1]));
        for (size_t h = 0; h < held.size(); ++h)
            if (RuleLower(held[h]) == bare && HasSpared(i) != spared[h])
                Differs("HasSpared", patterns[i - 1], "", HasSpared(i));
    }
}

}  // namespace

// The input is split at NUL bytes into pieces of at most 255 characters; its first byte says how
// many of them (up to 12) are keep patterns, and the rest are entry names, which are never empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t patternCount = data[0] % 13;
    std::vector<std::string> patterns, names;
    std::string piece;
    for (size_t i = 1; i <= size; ++i) {
        if (i < size && data[i] != 0) {
            if (piece.size() < 255)
                piece += static_cast<char>(data[i]);
            continue;
        }
        if (patterns.size() < patternCount)
            patterns.push_back(piece);
        else if (!piece.empty())
            names.push_back(piece);
        piece.clear();
    }
    for (const std::string& pattern : patterns) {
        CheckPattern(pattern);
        for (const std::string& name : names)
            CheckPair(pattern, name);
    }
    for (fake::Rules rules : {fake::kOwnRules, fake::kShellRules, fake::kSearchRules})
        CheckIndex(patterns, names, rules);
    return 0;
}
