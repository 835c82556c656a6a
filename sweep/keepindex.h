// The keep patterns of a run, indexed so that deciding an entry costs the same with one keep
// pattern as with thousands: every pattern in a hash table by its text, and wildcard patterns also
// chained by the literal text a name must hold for them to match it.
#pragma once
#include "text/text.h"

// Empties the index, sized for a command line of argCount parameters.
void StartKeepIndex(unsigned int argCount);

// Adds parameter param, a keep pattern; a repeated one is held once. False when the index is full.
bool IndexKeep(unsigned int param);

// Whether a keep pattern spares the entry of this lower-cased name; every pattern that does is
// marked as sparing an entry.
bool IndexSpares(const Text& lowerName);

// Whether keep pattern param has spared an entry so far, and how many patterns have not.
bool HasSpared(unsigned int param);
unsigned int UnsparedKeeps();
