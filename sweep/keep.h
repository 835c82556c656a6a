// Keep patterns: the program's own wildcard rules and the keep test of the sweep.
#pragma once
#include "text/text.h"

bool HasWildcards(const Text& t);
bool WildMatch(const Text& pattern, const Text& name);

// A keep pattern's drive and directory part is its start up to its last separator, the host's
// or '/' (or its drive, "C:", on hosts with drives); the bare name is the rest. A trailing separator belongs to
// neither: "figures/" is the bare name figures.
unsigned int DirPartLength(const Text& pattern);
Text BareName(const Text& pattern);
