// Parameters of an OS/2 command line: separated by the characters 0x01 to 0x20, grouped by
// double quotes, found once and then read from a table.
#pragma once
#include "host/os2/os2calls.h"
#include "text/text.h"

// A parameter takes at least a character and a separator, so the table holds every parameter of
// the longest command line the system starts a program with.
constexpr unsigned int kMaxArgs = kCommandLineMax / 2;

// Finds the parameters of the arguments string (what follows the program's name and its NUL)
// into the table that ArgCount, ArgText and ArgLength read. The string stays for the whole run.
// KeepIndexStorage gives fixed storage for as many parameters as the table holds.
void ReadArgs(const char* args);
