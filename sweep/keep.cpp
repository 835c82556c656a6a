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

// Each pass of the loop is one level of the rules: the pattern from p on against the name from
// n on. There is no backtracking: '*' either ends the pattern or skips to the name's first '.'.
bool WildMatch(const Text& pattern, const Text& name)
{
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
            ++n;
        } else {
            if (c != name.ch[n])
                return false;
            if (last)
                return name.len - n == 1;
            ++p;
            ++n;
        }
    }
}

// The last '*' passed and the name position it was tried at: on a mismatch the '*' takes one
// more character and the rest of the pattern is tried again from there. One '*' remembered is
// enough, since a later '*' can match whatever an earlier one would have had to take; the
// worst case is the pattern's length times the name's.
bool GlobMatch(const Text& pattern, const Text& name)
{
    unsigned int p = 0, n = 0;
    unsigned int star = 0, starName = 0;
    bool haveStar = false;
    while (n < name.len) {
        if (p < pattern.len && pattern.ch[p] == '*') {
            haveStar = true;
            star = p++;
            starName = n;
        } else if (p < pattern.len && (pattern.ch[p] == '?' || pattern.ch[p] == name.ch[n])) {
            ++p;
            ++n;
        } else if (haveStar) {
            p = star + 1;
            n = ++starName;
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
    bool reached[256];
    reached[0] = true;
    for (unsigned int p = 1; p <= pattern.len; ++p)
        reached[p] = false;
    for (unsigned int n = 0;; ++n) {
        for (unsigned int p = 0; p < pattern.len; ++p)
            if (reached[p] && SearchSkips(pattern, p, name, n))
                reached[p + 1] = true;
        if (n == name.len)
            return reached[pattern.len];
        // From the end back, so that each position moves on from where the set stood before.
        reached[pattern.len] = false;
        for (unsigned int p = pattern.len; p-- > 0;) {
            unsigned char c = pattern.ch[p];
            if (reached[p] && (c == '?' || c == name.ch[n]))
                reached[p + 1] = true;
            reached[p] = reached[p] && c == '*';
        }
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
