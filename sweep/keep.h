// Keep patterns: the program's own wildcard rules and the keep test of the sweep.
#pragma once
#include "util/text.h"

bool HasWildcards(const Text& t);
bool WildMatch(const Text& pattern, const Text& name);

// The bare name that a keep pattern gives for entries of the current directory curDir (which
// ends in a separator). False when its drive or directory part points to another directory.
bool KeepName(Text pattern, Text curDir, Text* name);

// Whether a keep pattern (a bare name, as typed) spares an entry with the lower-cased name.
bool Spares(const Text& keep, const Text& lowerName);
