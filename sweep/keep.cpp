// Keep patterns. The matcher walks pattern and name with two positions instead of recursing, so
// a 255-character pattern needs no more stack than a short one.
#include "sweep/keep.h"

#include "host/host.h"
#include "util/strings.h"

bool HasWildcards(const Text& t)
{
    for (unsigned int i = 0; i < t.len; ++i)
        if (t.ch[i] == '*' || t.ch[i] == '?')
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

// The path with empty and "." components dropped and each ".." taken back. A relative path keeps
// the ".." it cannot take back; an absolute one stops at the root.
static Text NormalPath(const Text& path)
{
    bool absolute = path.len > 0 && path.ch[0] == kPathSeparator;
    Text out;
    out.len = 0;
    unsigned int i = 0;
    while (i < path.len) {
        unsigned int start = i;
        while (i < path.len && path.ch[i] != kPathSeparator)
            ++i;
        unsigned int size = i - start;
        const unsigned char* part = path.ch + start;
        ++i;
        if (size == 0 || (size == 1 && part[0] == '.'))
            continue;
        bool up = size == 2 && part[0] == '.' && part[1] == '.';
        bool endsInUp = out.len >= 3 && out.ch[out.len - 1] == '.' && out.ch[out.len - 2] == '.' &&
                        out.ch[out.len - 3] == kPathSeparator;
        if (up && out.len > 0 && !endsInUp) {
            while (out.ch[--out.len] != kPathSeparator) {
            }
            continue;
        }
        if (up && absolute)
            continue;
        out = AddChar(out, kPathSeparator);
        for (unsigned int k = 0; k < size; ++k)
            out = AddChar(out, part[k]);
    }
    return out;
}

bool KeepName(Text pattern, Text curDir, Text* name)
{
    unsigned int split = 0;   // length of the drive and directory part
    for (unsigned int i = 0; i < pattern.len; ++i)
        if (pattern.ch[i] == kPathSeparator)
            split = i + 1;
    bool drive = kHasDrives && pattern.len >= 2 && pattern.ch[1] == ':';
    if (drive && split == 0)
        split = 2;
    *name = TextFrom(pattern, split + 1);
    if (split == 0)
        return true;

    pattern.len = static_cast<unsigned char>(split);
    Text dir = pattern;
    if (drive) {
        if (LowerStr(pattern).ch[0] != LowerStr(curDir).ch[0])
            return false;
        dir = TextFrom(pattern, 3);
    }
    // Hosts with drives give a current directory that starts with the drive: compare the rest.
    Text base = kHasDrives ? TextFrom(curDir, 3) : curDir;
    Text full;
    if (dir.len > 0 && dir.ch[0] == kPathSeparator)
        full = dir;
    else if (base.len + dir.len <= 255)
        full = Join(base, dir);
    else
        return false;   // too long to resolve: better refused than guessed
    return SameText(NormalPath(LowerStr(full)), NormalPath(LowerStr(base)));
}

bool Spares(const Text& keep, const Text& lowerName)
{
    Text lowerKeep = LowerStr(keep);
    bool spared = false;
    if (HasWildcards(keep) && WildMatch(lowerKeep, lowerName))
        spared = true;
    if (SameText(lowerName, lowerKeep))
        spared = true;
    return spared;
}
