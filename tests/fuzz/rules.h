// The keep rules written out afresh for the fuzz targets, from their description and not from
// the code: the matcher one level at a time on copies, the shell's and the file search's rules as
// tables of which rests match, the keep test, the split of a pattern.
#pragma once
#include <fnmatch.h>

#include <string>
#include <vector>

#include "fake/fake_host.h"
#include "host/host.h"

namespace rules {

// The characters of a name: on a host whose names are UTF-8 (kUtf8Names), those of a name that is
// valid UTF-8 (no overlong form, surrogate or code past U+10FFFF), decoded here by its code points;
// else, and for a name that is not valid UTF-8, its bytes.
inline std::vector<std::string> RuleCharacters(const std::string& name)
{
    std::vector<std::string> bytes, characters;
    for (char c : name)
        bytes.push_back(std::string(1, c));
    if (!kUtf8Names)
        return bytes;
    for (size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > name.size())
            return bytes;
        unsigned long code = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(name[i + k]);
            if ((next & 0xC0) != 0x80)
                return bytes;
            code = code << 6 | (next & 0x3F);
        }
        const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return bytes;
        characters.push_back(name.substr(i, length));
        i += length;
    }
    return characters;
}

// Whether the pattern holds the character at p, byte for byte.
inline bool RuleHolds(const std::string& pattern, size_t p, const std::string& character)
{
    return pattern.compare(p, character.size(), character) == 0 && p + character.size() <= pattern.size();
}

// The matching rules one level at a time, each level on its own copies of the two rests; '?'
// takes a character, and a character of the pattern matches a whole one of the name.
inline bool RuleMatchFrom(const std::string& pattern, const std::vector<std::string>& name, size_t n)
{
    if (n == name.size() || pattern.empty())
        return false;
    if (pattern[0] == '*') {
        if (name[n] == ".")
            return false;
        if (pattern.size() == 1)
            return true;
        if (pattern[1] != '.')
            return false;
        size_t dot = n;
        while (dot < name.size() && name[dot] != ".")
            ++dot;
        return RuleMatchFrom(pattern.substr(2), name, dot == name.size() ? n : dot + 1);
    }
    if (pattern[0] == '?')
        return pattern.size() == 1 || RuleMatchFrom(pattern.substr(1), name, n + 1);
    if (!RuleHolds(pattern, 0, name[n]))
        return false;
    if (pattern.size() == name[n].size())
        return n + 1 == name.size();
    return RuleMatchFrom(pattern.substr(name[n].size()), name, n + 1);
}

inline bool RuleMatch(const std::string& pattern, const std::string& name)
{
    return RuleMatchFrom(pattern, RuleCharacters(name), 0);
}

// The shell's wildcards: matches[p][n] says whether the pattern from byte p on matches the name
// from character n on; '*' matches nothing or one more character, '?' one, and the pattern's
// bytes a character that they spell.
inline bool RuleGlobMatch(const std::string& pattern, const std::string& text)
{
    const std::vector<std::string> name = RuleCharacters(text);
    const size_t pl = pattern.size(), nl = name.size();
    std::vector<std::vector<bool>> matches(pl + 1, std::vector<bool>(nl + 1, false));
    matches[pl][nl] = true;
    for (size_t p = pl; p-- > 0;) {
        for (size_t n = nl + 1; n-- > 0;) {
            if (pattern[p] == '*')
                matches[p][n] = matches[p + 1][n] || (n < nl && matches[p][n + 1]);
            else if (pattern[p] == '?')
                matches[p][n] = n < nl && matches[p + 1][n + 1];
            else
                matches[p][n] = n < nl && RuleHolds(pattern, p, name[n]) && matches[p + name[n].size()][n + 1];
        }
    }
    return matches[0][0];
}

// As the shell takes them for file names: a name that begins with '.' needs a pattern that
// begins with it.
inline bool RuleShellMatch(const std::string& pattern, const std::string& name)
{
    if (name.empty() || (name[0] == '.' && (pattern.empty() || pattern[0] != '.')))
        return false;
    return RuleGlobMatch(pattern, name);
}

// The file search's wildcards: as the shell's, but '?' also matches nothing where the name has a
// '.' or has ended, a '.' followed by '*' or '?' matches nothing where the name has ended, and a
// leading '.' of the name is like any other character.
inline bool RuleSearchMatch(const std::string& pattern, const std::string& text)
{
    const std::vector<std::string> name = RuleCharacters(text);
    const size_t pl = pattern.size(), nl = name.size();
    std::vector<std::vector<bool>> matches(pl + 1, std::vector<bool>(nl + 1, false));
    matches[pl][nl] = true;
    for (size_t p = pl; p-- > 0;) {
        const bool dotBeforeWildcard = pattern[p] == '.' && p + 1 < pl && (pattern[p + 1] == '*' || pattern[p + 1] == '?');
        for (size_t n = nl + 1; n-- > 0;) {
            const bool takesOne = n < nl && matches[p + 1][n + 1];
            if (pattern[p] == '*')
                matches[p][n] = matches[p + 1][n] || (n < nl && matches[p][n + 1]);
            else if (pattern[p] == '?')
                matches[p][n] = takesOne || ((n == nl || name[n] == ".") && matches[p + 1][n]);
            else if (dotBeforeWildcard)
                matches[p][n] = (takesOne && name[n] == ".") || (n == nl && matches[p + 1][n]);
            else
                matches[p][n] = n < nl && RuleHolds(pattern, p, name[n]) && matches[p + name[n].size()][n + 1];
        }
    }
    return !name.empty() && matches[0][0];
}

inline bool RuleWildcards(const std::string& s)
{
    return s.find_first_of("*?") != std::string::npos;
}

inline std::string RuleLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
    return s;
}

// The keep test: the wildcard clause on both sides lower-cased, by the program's own rules or
// also by the system's, then the exact-name clause.
// A pattern with a bracket or an escape is matched by the shell's rules as the C library's
// fnmatch has them, as typed against the name as found.
inline bool RuleSpares(const std::string& keep, const std::string& name, fake::Rules rules)
{
    const std::string lowerKeep = RuleLower(keep), lowerName = RuleLower(name);
    bool shellSyntax = rules == fake::kShellRules && keep.find_first_of("[\\") != std::string::npos;
    bool system = shellSyntax                     ? fnmatch(keep.c_str(), name.c_str(), FNM_PERIOD) == 0
                  : rules == fake::kShellRules  ? RuleShellMatch(lowerKeep, lowerName)
                  : rules == fake::kSearchRules ? RuleSearchMatch(lowerKeep, lowerName) : false;
    bool wild = (RuleWildcards(keep) || shellSyntax) && (RuleMatch(lowerKeep, lowerName) || system);
    return wild || lowerKeep == lowerName;
}

// Path separators: the host's, and '/', which every host also takes.
inline const std::string& RuleSeparators()
{
    static const std::string seps = std::string(1, static_cast<char>(kPathSeparator)) + "/";
    return seps;
}

inline bool RuleEndsInSeparator(const std::string& s)
{
    return !s.empty() && RuleSeparators().find(s.back()) != std::string::npos;
}

// The directory part runs up to the last separator, or is the drive "C:" alone; one trailing
// separator belongs to neither part, but a lone separator is the directory part.
inline size_t RuleDirPart(const std::string& pattern)
{
    std::string trimmed = pattern.size() > 1 && RuleEndsInSeparator(pattern) ? pattern.substr(0, pattern.size() - 1) : pattern;
    size_t last = trimmed.find_last_of(RuleSeparators());
    if (last != std::string::npos)
        return last + 1;
    return kHasDrives && trimmed.size() >= 2 && trimmed[1] == ':' ? 2 : 0;
}

inline std::string RuleBareName(const std::string& pattern)
{
    size_t end = pattern.size() > 1 && RuleEndsInSeparator(pattern) ? pattern.size() - 1 : pattern.size();
    size_t start = RuleDirPart(pattern);
    return start < end ? pattern.substr(start, end - start) : std::string();
}

// Whether a keep pattern's directory part (up to and including its last separator) leads to the
// run's directory curDir ("\\WORK" on drive drive): the part is read as text, relative to curDir
// unless it begins with a separator, with "." dropped and ".." going up but not past the root;
// letters in either case.
inline bool RuleLeadsTo(const std::string& dirPart, char drive, const std::string& curDir)
{
    const char sep = static_cast<char>(kPathSeparator);
    std::string path = dirPart;
    if (kHasDrives && path.size() >= 2 && path[1] == ':') {
        char d = path[0] >= 'a' && path[0] <= 'z' ? static_cast<char>(path[0] - 0x20) : path[0];
        if (d != drive)
            return false;
        path = path.substr(2);
    }
    if (path.empty() || RuleSeparators().find(path[0]) == std::string::npos)
        path = curDir + sep + path;
    std::string resolved;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find_first_of(RuleSeparators(), start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part == "..")
            resolved = resolved.substr(0, resolved.empty() ? 0 : resolved.rfind(sep));
        else if (!part.empty() && part != ".")
            resolved += sep + part;
    }
    return RuleLower(resolved) == RuleLower(curDir);
}

}  // namespace rules
