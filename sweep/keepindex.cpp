// The keep patterns' index. It holds parameter numbers, not texts: a pattern is read again with
// ArgText when a hash matches or a wildcard list is walked.
#include "sweep/keepindex.h"

#include <stdint.h>

#include "host/host.h"
#include "sweep/keep.h"
#include "util/strings.h"

namespace {

struct Slot {
    uint32_t hash;
    unsigned int param;   // 0: a free slot
    bool spared;
};

Slot slots[kKeepIndexSize];
unsigned int slotMask;   // the slots in use, a power of two, less one
unsigned int held;
unsigned int unspared;

// Wildcard patterns are chained by the one character a name must have for them to match it: a
// pattern that begins with an ordinary character matches only names that begin with it, one that
// ends with an ordinary character only names that end with it. The rest share one list.
const unsigned int kSharedList = 256;
unsigned int listHead[kSharedList + 1];   // a wildcard number plus one; 0 ends a list
unsigned int wildSlot[kKeepIndexSize / 2];
unsigned int wildNext[kKeepIndexSize / 2];
unsigned int wildCount;

// The keep pattern as the keep test compares it: its bare name, lower-cased.
Text LowerKeep(unsigned int param)
{
    return LowerStr(BareName(ArgText(param)));
}

uint32_t Hash(const Text& t)
{
    uint32_t h = 2166136261u;
    for (unsigned int i = 0; i < t.len; ++i)
        h = (h ^ t.ch[i]) * 16777619u;
    return h;
}

// The slot that holds this lower-cased keep text, or the free slot where it belongs.
unsigned int FindSlot(const Text& lowerKeep, uint32_t hash)
{
    unsigned int i = hash & slotMask;
    while (slots[i].param != 0 &&
           !(slots[i].hash == hash && SameText(LowerKeep(slots[i].param), lowerKeep)))
        i = (i + 1) & slotMask;
    return i;
}

unsigned int ListOf(const Text& lowerKeep)
{
    unsigned char first = lowerKeep.ch[0];
    unsigned char last = lowerKeep.ch[lowerKeep.len - 1];
    if (first != '*' && first != '?')
        return first;
    if (last != '*' && last != '?')
        return last;
    return kSharedList;
}

void MarkSpared(unsigned int slot)
{
    if (!slots[slot].spared) {
        slots[slot].spared = true;
        --unspared;
    }
}

bool ListSpares(unsigned int list, const Text& lowerName)
{
    bool spared = false;
    for (unsigned int w = listHead[list]; w != 0; w = wildNext[w - 1]) {
        unsigned int slot = wildSlot[w - 1];
        if (WildMatch(LowerKeep(slots[slot].param), lowerName)) {
            MarkSpared(slot);
            spared = true;
        }
    }
    return spared;
}

}  // namespace

void StartKeepIndex(unsigned int argCount)
{
    unsigned int size = 2;
    while (size < 2 * argCount && size < kKeepIndexSize)
        size *= 2;
    slotMask = size - 1;
    for (unsigned int i = 0; i < size; ++i)
        slots[i].param = 0;
    for (unsigned int& head : listHead)
        head = 0;
    held = unspared = wildCount = 0;
}

bool IndexKeep(unsigned int param)
{
    Text lowerKeep = LowerKeep(param);
    uint32_t hash = Hash(lowerKeep);
    unsigned int slot = FindSlot(lowerKeep, hash);
    if (slots[slot].param != 0)
        return true;
    // Half the slots stay free, so that a search for a name no pattern has ends soon.
    if (held == (slotMask + 1) / 2)
        return false;
    slots[slot] = Slot{hash, param, false};
    ++held;
    ++unspared;
    if (HasWildcards(lowerKeep)) {
        unsigned int list = ListOf(lowerKeep);
        wildSlot[wildCount] = slot;
        wildNext[wildCount] = listHead[list];
        listHead[list] = ++wildCount;
    }
    return true;
}

bool IndexSpares(const Text& lowerName)
{
    if (lowerName.len == 0)
        return false;
    bool spared = false;
    unsigned int slot = FindSlot(lowerName, Hash(lowerName));
    if (slots[slot].param != 0) {
        MarkSpared(slot);
        spared = true;
    }
    unsigned char first = lowerName.ch[0];
    unsigned char last = lowerName.ch[lowerName.len - 1];
    spared = ListSpares(first, lowerName) || spared;
    if (last != first)
        spared = ListSpares(last, lowerName) || spared;
    return ListSpares(kSharedList, lowerName) || spared;
}

bool HasSpared(unsigned int param)
{
    Text lowerKeep = LowerKeep(param);
    return slots[FindSlot(lowerKeep, Hash(lowerKeep))].spared;
}

unsigned int UnsparedKeeps()
{
    return unspared;
}
