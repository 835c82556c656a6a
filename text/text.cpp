// Bounded text: construction, joins and comparison.
#include "text/text.h"

// Builds, joins, cuts and compares texts by value. No result grows past 255 characters, so the
// one-byte length cannot wrap. Characters beyond the length stay unset, and the comparisons stop
// before them.
Text MakeText(const char* s)
{
    Text t;
    t.len = 0;
    while (t.len < 255 && s[t.len] != 0) {
        t.ch[t.len] = static_cast<unsigned char>(s[t.len]);
        ++t.len;
    }
    return t;
}

Text Join(const Text& a, const Text& b)
{
    Text joined = a;
    for (unsigned int i = 0; i < b.len && joined.len < 255; ++i)
        joined.ch[joined.len++] = b.ch[i];
    return joined;
}

Text Join(const Text& a, const char* b)
{
    return Join(a, MakeText(b));
}

Text AddChar(const Text& a, unsigned char c)
{
    Text longer = a;
    if (longer.len < 255)
        longer.ch[longer.len++] = c;
    return longer;
}

unsigned char CharAt(const Text& t, unsigned int pos)
{
    // Testing pos >= 1 first keeps pos - 1 from wrapping at position 0.
    return pos >= 1 && pos <= t.len ? t.ch[pos - 1] : 0;
}

Text TextFrom(const Text& t, unsigned int pos)
{
    Text rest;
    rest.len = 0;
    // Position 0 counts as 1. The index is wider than the length, so it can pass 255 and end the
    // loop.
    for (unsigned int i = pos < 1 ? 1 : pos; i <= t.len; ++i)
        rest.ch[rest.len++] = t.ch[i - 1];
    return rest;
}

bool SameText(const Text& a, const Text& b)
{
    if (a.len != b.len)
        return false;
    for (unsigned int i = 0; i < a.len; ++i)
        if (a.ch[i] != b.ch[i])
            return false;
    return true;
}

bool SameText(const Text& a, const char* b)
{
    return SameText(a, MakeText(b));
}
