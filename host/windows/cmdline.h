// Parameters of a Windows command line, found once and then read from a table.
#pragma once

// A parameter takes at least a character and a blank of the 32,767 units a command line holds.
constexpr unsigned int kMaxArgs = 32767 / 2;

// Finds the parameters of the command line (the program's name first, as the system gives it)
// into the table that ArgCount, ArgText and ArgLength read. The line stays for the whole run.
void ReadArgs(const char16_t* line);
