// What the parts of the OS/2 stand-in tell each other.
#pragma once

// How many searches are open: a program should have closed them all by the time it ends.
unsigned int OpenSearches();

// Puts the terminal back as it was, if the screen or keyboard was used.
void ScreenEnd();
