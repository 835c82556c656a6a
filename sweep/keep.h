// Keep patterns: the program's own wildcard rules, the shell's, and the keep test of the sweep.
#pragma once
#include "host/host.h"
#include "text/text.h"

inline bool IsWildcard(unsigned char c)
{
    return c == '*' || c == '?';
}

bool HasWildcards(const Text& t);
// Whether the text holds a bracket or a '\', which only the shell's own matching knows.
bool HasShellSyntax(const Text& t);
// Whether a keep pattern needs the shell's own matching (ShellGlobMatches): on a host that takes
// the shell's rules, one with a bracket expression or a '\' escape, which the rules here do not
// know.
inline bool NeedsShellSyntax(const Text& t)
{
    return kShellPatterns && !kSearchWildcards && HasShellSyntax(t);
}
// In each matcher '?' stands for one character: on a host with kUtf8Names, a whole UTF-8
// character of a name that is valid UTF-8; else one byte.
// The program's own rules: '*' ends a pattern or skips to the name's first '.'.
bool WildMatch(const Text& pattern, const Text& name);
// '*' any run of characters, '.' included, and '?' any one; every other character stands for
// itself, '[' too.
bool GlobMatch(const Text& pattern, const Text& name);
// GlobMatch as the shell applies it to a file name: a name that begins with '.' is matched only by
// a pattern that begins with '.'.
bool ShellMatch(const Text& pattern, const Text& name);
// The wildcards of a system's file search, a superset of what they match on Windows: '*' any run
// of characters, '.' included, and '?' any one; besides, '?' matches nothing at a '.' or the end
// of the name ("file?.txt" matches "file.txt"), and a '.' followed by a wildcard matches nothing at
// the end ("readme.*" matches "readme"). A leading '.' is a character like any other.
bool SearchMatch(const Text& pattern, const Text& name);
// The wildcard clause of the keep test, on lower-cased texts: the program's own rules, or, on a
// host whose users know the system's wildcards (kShellPatterns), those too, so that a quoted
// pattern keeps at least what the system would have given: the shell's, or the file search's
// (kSearchWildcards). A pattern that needs the shell's syntax is matched, besides the program's
// own rules, by the host's matching, as typed against the name as found (ShellGlobMatches).
bool WildcardSpares(const Text& pattern, const Text& name);

// A keep pattern's drive and directory part is its start up to its last separator, the host's
// or '/' (or its drive, "C:", on hosts with drives); the bare name is the rest. A trailing separator belongs to
// neither: "figures/" is the bare name figures.
unsigned int DirPartLength(const Text& pattern);
Text BareName(const Text& pattern);
