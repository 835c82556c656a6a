// Keep patterns: the program's own wildcard rules, the shell's, and the keep test of the sweep.
#pragma once
#include "text/text.h"

bool HasWildcards(const Text& t);
// The program's own rules: '*' ends a pattern or skips to the name's first '.'.
bool WildMatch(const Text& pattern, const Text& name);
// '*' any run of characters, '.' included, and '?' any one; every other character stands for
// itself, '[' too.
bool GlobMatch(const Text& pattern, const Text& name);
// GlobMatch as the shell applies it to a file name: a name that begins with '.' is matched only by
// a pattern that begins with '.'.
bool ShellMatch(const Text& pattern, const Text& name);
// The wildcard clause of the keep test, on lower-cased texts: the program's own rules, or, on a
// host whose shell expands patterns (kShellPatterns), the shell's too, so that a quoted pattern
// keeps at least what the shell would have given.
bool WildcardSpares(const Text& pattern, const Text& name);

// A keep pattern's drive and directory part is its start up to its last separator, the host's
// or '/' (or its drive, "C:", on hosts with drives); the bare name is the rest. A trailing separator belongs to
// neither: "figures/" is the bare name figures.
unsigned int DirPartLength(const Text& pattern);
Text BareName(const Text& pattern);
