// Text routines: separators at the end of a path, letter case, numbers.
#pragma once
#include <stdint.h>

#include "text/text.h"

Text AddBackslash(const Text& t);
Text StripBackslash(Text t);
Text LowerStr(const Text& t);
Text NumStr(int32_t value);

// Text from outside (a file name, a parameter) as it may be shown: control characters and DEL
// become '?', so none of them can act on the screen.
Text ShownText(const Text& t);
