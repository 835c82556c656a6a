// The Linux host's parameters: main's arguments, as the shell split them.
#pragma once

// Keeps main's arguments for ArgCount, ArgText and ArgLength. They stay for the whole run.
void ReadArgs(int argc, char** argv);
