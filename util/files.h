// File routines: existence and the current directory.
#pragma once
#include "text/text.h"

// "." and "..": the directory itself and its parent, never an entry of it.
bool IsDotEntry(const Text& name);

// What a search for the name finds besides "." and "..": nothing, only directories, or an entry
// that is none.
enum Found : unsigned char { kFoundNothing, kFoundDirectories, kFoundFile };
Found SearchFinds(const Text& name);
Text CurrentDir(unsigned char drive, bool withBackslash);
