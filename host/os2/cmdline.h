// Parameters of an OS/2 command line: separated by the characters 0x01 to 0x20, grouped by
// double quotes.
#pragma once
#include "util/text.h"

// Reads the first parameter at or after p into *arg and gives the position after it; nullptr
// when none is left. A parameter longer than 255 characters keeps its first 255.
const char* NextArg(const char* p, Text* arg);
