// The keep patterns of a run, indexed so that deciding an entry costs the same with one keep
// pattern as with thousands: every pattern in a hash table by its text, and wildcard patterns also
// chained by the literal text a name must hold for them to match it.
#pragma once
#include "text/text.h"

// The slots of each of the index's two tables for a command line of argCount parameters: a power
// of two, at least twice the parameters, so that half of them stay free and a search for a text
// that no pattern has ends soon.
constexpr unsigned long KeepIndexSlots(unsigned int argCount)
{
    unsigned long slots = 2;
    while (slots < 2ul * argCount)
        slots *= 2;
    return slots;
}

// The storage the index needs, as the host is asked for it: two tables of 12-byte slots and two
// lists of a 4-byte number per parameter.
constexpr unsigned long KeepIndexBytes(unsigned int argCount)
{
    return KeepIndexSlots(argCount) * 24ul + argCount * 8ul;
}

// Empties the index, sized for a command line of argCount parameters, in storage that the host
// gives. False when the host cannot give it.
bool StartKeepIndex(unsigned int argCount);

// Adds parameter param, a keep pattern, at most the argCount that the index was started for; a
// repeated one is held once.
void IndexKeep(unsigned int param);

// Whether a keep pattern spares the entry of this name, as the file system holds it; every
// pattern that does is marked as sparing an entry.
bool IndexSpares(const Text& name);

// Whether keep pattern param has spared an entry so far, and how many patterns have not.
bool HasSpared(unsigned int param);
unsigned int UnsparedKeeps();
