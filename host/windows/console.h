// The Windows host's screen and keys: set up before the run, put back at its end.
#pragma once

// Takes the colours and modes of the console that shows the output and of the one that gives the
// keys, and has Ctrl-C, Ctrl-Break and closing the console put them back before the program ends.
void ScreenStart();
// Writes what is held back and puts the colours and modes back.
void ScreenRestore();
