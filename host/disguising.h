// Which characters can disguise a name on a screen: those that take no room or reorder text. Every
// host that shows names shows them as U+FFFD.
#pragma once

// Whether the code point is of Unicode's general category Cf (format), Zl or Zp (line and
// paragraph separators), or default ignorable: shown raw, a name with one could read as another.
bool IsDisguising(unsigned long codePoint);
