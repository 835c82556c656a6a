// Fuzz target: the keep matcher, the wildcard test, the keep test, the split of a keep pattern
// into its directory part and bare name, and the keep index, each against the rules written out
// here afresh.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake/fake_host.h"
#include "sweep/keep.h"
#include "sweep/keepindex.h"

namespace {

// The matching rules one level at a time, each level on its own copies of the two rests.
bool RuleMatch(const std::string& pattern, const std::string& name)
{
    if (name.empty() || pattern.empty())
        return false;
    if (pattern[0] == '*') {
        if (name[0] == '.')
            return false;
        if (pattern.size() == 1)
            return true;
        if (pattern[1] != '.')
            return false;
        size_t dot = name.find('.');
        return RuleMatch(pattern.substr(2), dot == std::string::npos ? name : name.substr(dot + 1));
    }
    if (pattern.size() == 1)
        return pattern[0] == '?' || (pattern[0] == name[0] && name.size() == 1);
    return (pattern[0] == '?' || pattern[0] == name[0]) && RuleMatch(pattern.substr(1), name.substr(1));
}

bool RuleWildcards(const std::string& s)
{
    return s.find_first_of("*?") != std::string::npos;
}

std::string RuleLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
    return s;
}

// The keep test: the wildcard clause on both sides lower-cased, then the exact-name clause.
bool RuleSpares(const std::string& keep, const std::string& lowerName)
{
    return (RuleWildcards(keep) && RuleMatch(RuleLower(keep), lowerName)) || RuleLower(keep) == lowerName;
}

// The directory part runs up to the last separator, or is the drive "C:" alone; one trailing
// separator belongs to neither part, but a lone separator is the directory part.
size_t RuleDirPart(const std::string& pattern)
{
    const char sep = static_cast<char>(kPathSeparator);
    std::string trimmed = pattern.size() > 1 && pattern.back() == sep ? pattern.substr(0, pattern.size() - 1) : pattern;
    size_t last = trimmed.rfind(sep);
    if (last != std::string::npos)
        return last + 1;
    return kHasDrives && trimmed.size() >= 2 && trimmed[1] == ':' ? 2 : 0;
}

std::string RuleBareName(const std::string& pattern)
{
    const char sep = static_cast<char>(kPathSeparator);
    size_t end = pattern.size() > 1 && pattern.back() == sep ? pattern.size() - 1 : pattern.size();
    size_t start = RuleDirPart(pattern);
    return start < end ? pattern.substr(start, end - start) : std::string();
}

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
    std::string lowerName = RuleLower(name);
    bool spares = Spares(p, fake::ToText(lowerName));
    if (spares != RuleSpares(pattern, lowerName))
        Differs("Spares", pattern, lowerName, spares);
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
void CheckIndex(const std::vector<std::string>& patterns, const std::vector<std::string>& names)
{
    fake::H.args = patterns;
    StartKeepIndex(static_cast<unsigned int>(patterns.size()));
    std::vector<std::string> held;   // lower-cased bare names, each once
    std::vector<bool> spared;
    for (unsigned int i = 1; i <= patterns.size(); ++i) {
        std::string bare = RuleLower(RuleBareName(patterns[i - 1]));
        bool known = false;
        for (const std::string& h : held)
            known = known || h == bare;
        bool added = IndexKeep(i);
        // Only an index that holds half its slots may refuse a new pattern.
        if (!added && (known || 2 * held.size() < kKeepIndexSize))
            Differs("IndexKeep refused", patterns[i - 1], "", static_cast<int>(held.size()));
        if (added && !known) {
            held.push_back(bare);
            spared.push_back(false);
        }
    }
    for (const std::string& name : names) {
        std::string lowerName = RuleLower(name);
        bool any = false;
        for (size_t h = 0; h < held.size(); ++h)
            if (RuleSpares(held[h], lowerName))
                any = spared[h] = true;
        bool got = IndexSpares(fake::ToText(lowerName));
        if (got != any)
            Differs("IndexSpares", held.empty() ? "" : held[0], lowerName, got);
    }
    unsigned int unspared = 0;
    for (bool s : spared)
        unspared += s ? 0 : 1;
    if (UnsparedKeeps() != unspared)
        Differs("UnsparedKeeps", "", "", static_cast<int>(UnsparedKeeps()));
    for (unsigned int i = 1; i <= patterns.size(); ++i) {
        std::string bare = RuleLower(RuleBareName(patterns[i - 1]));
        for (size_t h = 0; h < held.size(); ++h)
            if (held[h] == bare && HasSpared(i) != spared[h])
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
    CheckIndex(patterns, names);
    return 0;
}
