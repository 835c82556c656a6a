// File routines: existence, deletion and the current directory.
#pragma once
#include "util/text.h"

bool FileExists(Text name);
bool DeleteFile(Text name);
Text CurrentDir(unsigned char drive, bool withBackslash);
