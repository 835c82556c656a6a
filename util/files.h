// File routines: existence and the current directory.
#pragma once
#include "text/text.h"

// "." and "..": the directory itself and its parent, never an entry of it.
bool IsDotEntry(const Text& name);

// Whether a search for the name finds an entry other than "." and "..".
bool FileExists(const Text& name);
Text CurrentDir(unsigned char drive, bool withBackslash);
