// Keep patterns. The matchers walk pattern and name with positions instead of recursing, so a
// 255-character pattern needs no more stack than a short one.
#include "sweep/keep.h"

#include "host/host.h"
#include "util/strings.h"

// The pattern's length without one trailing separator, which tab completion types after a
// directory's name: "figures/" names the entry figures. A lone separator stays.
static unsigned int TrimmedLength(const Text& pattern)
{
    bool trailing = pattern.len > 1 && IsSeparator(pattern.ch[pattern.len - 1]);
    return trailing ? pattern.len - 1u : pattern.len;
}

bool HasWildcards(const Text& t)
{
    for (unsigned int i = 0; i < t.len; ++i)
        if (IsWildcard(t.ch[i]))
            return true;
    return false;
}

bool HasShellSyntax(const Text& t)
{
    for (unsigned int i = 0; i < t.len; ++i)
        if (t.ch[i] == '[' || t.ch[i] == '\\')
            return true;
    return false;
}

// The length of the UTF-8 character that starts at n, or 0 where none does: a lead byte, its
// continuation bytes, and neither an overlong form, a surrogate nor a code past U+10FFFF.
static unsigned int SequenceLength(const Text& t, unsigned int n)
{
    unsigned char c = t.ch[n];
    if (c < 0x80)
        return 1;
    unsigned int length = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (length == 0 || n + length > t.len)
        return 0;
    for (unsigned int k = 1; k < length; ++k)
        if ((t.ch[n + k] & 0xC0) != 0x80)
            return 0;
    unsigned char second = t.ch[n + 1];
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

// Whether '?' steps over the name's characters rather than its bytes.
static bool ByCharacters(const Text& name)
{
    if (!kUtf8Names)
        return false;
    for (unsigned int n = 0; n < name.len;) {
        unsigned int length = SequenceLength(name, n);
        if (length == 0)
            return false;
        n += length;
    }
    return true;
}

// How far one character of the name takes it from n.
static unsigned int Step(const Text& name, unsigned int n, bool byCharacters)
{
    if (!kUtf8Names || !byCharacters)
        return 1;
    unsigned int length = SequenceLength(name, n);
    return length > 0 ? length : 1;
}

// Whether the pattern from p holds the name's character of this many bytes at n.
static bool HoldsCharacter(const Text& pattern, unsigned int p, const Text& name, unsigned int n, unsigned int step)
{
    // In a code page every character is one byte, and the caller has one in the pattern at p.
    if (!kUtf8Names)
        return pattern.ch[p] == name.ch[n];
    if (p + step > pattern.len)
        return false;
    for (unsigned int k = 0; k < step; ++k)
        if (pattern.ch[p + k] != name.ch[n + k])
            return false;
    return true;
}

// Each pass of the loop is one level of the rules: the pattern from p on against the name from
// n on. There is no backtracking: '*' either ends the pattern or skips to the name's first '.'.
bool WildMatch(const Text& pattern, const Text& name)
{
    bool byCharacters = ByCharacters(name);
    unsigned int p = 0, n = 0;
    for (;;) {
        if (n >= name.len || p >= pattern.len)
            return false;
        bool last = p + 1 == pattern.len;
        unsigned char c = pattern.ch[p];
        if (c == '*') {
            if (name.ch[n] == '.')
                return false;
            if (last)
                return true;
            if (pattern.ch[p + 1] != '.')
                return false;
            for (unsigned int k = n; k < name.len; ++k) {
                if (name.ch[k] == '.') {
                    n = k + 1;
                    break;
                }
            }
            p += 2;
        } else if (c == '?') {
            if (last)
                return true;
            ++p;
            n += Step(name, n, byCharacters);
        } else {
            // A character of the name is matched whole, never a part of it.
            unsigned int step = Step(name, n, byCharacters);
            if (!HoldsCharacter(pattern, p, name, n, step))
                return false;
            if (p + step == pattern.len)
                return name.len - n == step;
            p += step;
            n += step;
        }
    }
}

// The last '*' passed and the name position it was tried at: on a mismatch the '*' takes one
// more character and the rest of the pattern is tried again from there. One '*' remembered is
// enough, since a later '*' can match whatever an earlier one would have had to take; the
// worst case is the pattern's length times the name's.
bool GlobMatch(const Text& pattern, const Text& name)
{
    bool byCharacters = ByCharacters(name);
    unsigned int p = 0, n = 0;
    unsigned int star = 0, starName = 0;
    bool haveStar = false;
    while (n < name.len) {
        if (p < pattern.len && pattern.ch[p] == '*') {
            haveStar = true;
            star = p++;
            starName = n;
        } else if (p < pattern.len && pattern.ch[p] == '?') {
            ++p;
            n += Step(name, n, byCharacters);
        } else if (p < pattern.len && HoldsCharacter(pattern, p, name, n, Step(name, n, byCharacters))) {
            unsigned int step = Step(name, n, byCharacters);
            p += step;
            n += step;
        } else if (haveStar) {
            p = star + 1;
            starName += Step(name, starName, byCharacters);
            n = starName;
        } else {
            return false;
        }
    }
    while (p < pattern.len && pattern.ch[p] == '*')
        ++p;
    return p == pattern.len;
}

bool ShellMatch(const Text& pattern, const Text& name)
{
    if (name.len == 0 || (name.ch[0] == '.' && CharAt(pattern, 1) != '.'))
        return false;
    return GlobMatch(pattern, name);
}

// Whether the pattern's character at p may match nothing where the name is at n: '*' always, '?'
// at a '.' or the name's end, a '.' before a wildcard at the name's end.
static bool SearchSkips(const Text& pattern, unsigned int p, const Text& name, unsigned int n)
{
    unsigned char c = pattern.ch[p];
    bool atEnd = n == name.len;
    if (c == '?')
        return atEnd || name.ch[n] == '.';
    if (c == '.')
        return atEnd && p + 1 < pattern.len && IsWildcard(pattern.ch[p + 1]);
    return c == '*';
}

// reached[p]: the pattern up to p matches the name up to n. Each character of the name moves the
// set on, so the cost is the pattern's length times the name's, and no choice is tried twice.
bool SearchMatch(const Text& pattern, const Text& name)
{
    if (name.len == 0)
        return false;
    bool byCharacters = ByCharacters(name);
    bool reached[256], next[256];
    reached[0] = true;
    for (unsigned int p = 1; p <= pattern.len; ++p)
        reached[p] = false;
    for (unsigned int n = 0;;) {
        for (unsigned int p = 0; p < pattern.len; ++p)
            if (reached[p] && SearchSkips(pattern, p, name, n))
                reached[p + 1] = true;
        if (n == name.len)
            return reached[pattern.len];
        // A character of several bytes is matched by '?', '*' or the same bytes in the pattern.
        unsigned int step = Step(name, n, byCharacters);
        for (unsigned int p = 0; p <= pattern.len; ++p)
            next[p] = false;
        for (unsigned int p = 0; p < pattern.len; ++p) {
            if (!reached[p])
                continue;
            unsigned char c = pattern.ch[p];
            if (c == '*')
                next[p] = true;
            else if (c == '?')
                next[p + 1] = true;
            else if (HoldsCharacter(pattern, p, name, n, step))
                next[p + step] = true;
        }
        for (unsigned int p = 0; p <= pattern.len; ++p)
            reached[p] = next[p];
        n += step;
    }
}

bool WildcardSpares(const Text& pattern, const Text& name)
{
    if (WildMatch(pattern, name))
        return true;
    if (!kShellPatterns)
        return false;
    return kSearchWildcards ? SearchMatch(pattern, name) : ShellMatch(pattern, name);
}

unsigned int DirPartLength(const Text& pattern)
{
    unsigned int length = TrimmedLength(pattern);
    unsigned int split = 0;
    for (unsigned int i = 0; i < length; ++i)
        if (IsSeparator(pattern.ch[i]))
            split = i + 1;
    if (split == 0 && kHasDrives && length >= 2 && pattern.ch[1] == ':')
        split = 2;
    return split;
}

Text BareName(const Text& pattern)
{
    Text name = TextFrom(pattern, DirPartLength(pattern) + 1);
    name.len = static_cast<unsigned char>(name.len - (pattern.len - TrimmedLength(pattern)));
    return name;
}
