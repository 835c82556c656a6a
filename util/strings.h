// Text routines: separators at the end of a path, letter case, numbers.
#pragma once
#include <stdint.h>

#include "host/host.h"
#include "text/text.h"

// Whether the character separates a path's parts: the host's separator, and '/', which every
// system with another separator takes as well.
inline bool IsSeparator(unsigned char c)
{
    return c == kPathSeparator || c == '/';
}

Text AddBackslash(const Text& t);
Text StripBackslash(Text t);
Text LowerStr(const Text& t);
Text NumStr(int32_t value);

// The start of t, at most `most` bytes long, cut where it splits no UTF-8 character: never before
// a continuation byte (10xxxxxx). In a code page of one byte per character, where every cut falls
// between characters, it keeps at most three bytes fewer than it could.
Text CutAtCharacter(Text t, unsigned int most);

// Text from outside (a file name, a parameter) as it may be shown: control characters and DEL
// become '?', so none of them can act on the screen.
Text ShownText(const Text& t);
