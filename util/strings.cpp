// Text routines. The "backslash" is the host's path separator.
#include "util/strings.h"

#include "host/host.h"

Text AddBackslash(const Text& t)
{
    if (t.len > 0 && t.ch[t.len - 1] == kPathSeparator)
        return t;
    return AddChar(t, kPathSeparator);
}

Text StripBackslash(Text t)
{
    bool driveRoot = (t.len == 2 || t.len == 3) && t.ch[t.len - 2] == ':' &&
                     t.ch[t.len - 1] == kPathSeparator;
    if (!driveRoot && t.len > 0 && t.ch[t.len - 1] == kPathSeparator)
        --t.len;
    return t;
}

Text LowerStr(const Text& text)
{
    Text t = text;
    for (unsigned int i = 0; i < t.len; ++i)
        if (t.ch[i] >= 'A' && t.ch[i] <= 'Z')
            t.ch[i] = static_cast<unsigned char>(t.ch[i] + 0x20);
    return t;
}

Text NumStr(int32_t value)
{
    // Work on the magnitude as unsigned so that the most negative value has no overflow.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    unsigned char digits[10];
    unsigned int count = 0;
    do {
        digits[count++] = static_cast<unsigned char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    Text t;
    t.len = 0;
    if (value < 0)
        t = AddChar(t, '-');
    while (count > 0)
        t = AddChar(t, digits[--count]);
    return t;
}

Text CutAtCharacter(Text t, unsigned int most)
{
    if (t.len <= most)
        return t;
    t.len = static_cast<unsigned char>(most);
    // A UTF-8 character is at most four bytes: its first lies at most three before the cut.
    for (unsigned int back = 0; back < 3 && t.len > 0 && (t.ch[t.len] & 0xC0) == 0x80; ++back)
        --t.len;
    return t;
}

Text ShownText(const Text& text)
{
    Text t = text;
    for (unsigned int i = 0; i < t.len; ++i)
        if (t.ch[i] < 0x20 || t.ch[i] == 0x7F)
            t.ch[i] = '?';
    return t;
}
