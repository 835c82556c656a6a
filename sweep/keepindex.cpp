// The keep patterns' index. It holds parameter numbers, not texts: a pattern is read again with
// ArgText when a hash matches or a wildcard pattern is tried.
#include "sweep/keepindex.h"

#include <stdint.h>

#include "host/host.h"
#include "sweep/keep.h"
#include "util/strings.h"

namespace {

// Every pattern, by its whole text: an entry of that name is spared, whatever wildcards it holds.
struct Slot {
    uint32_t hash;
    unsigned int param;   // 0: a free slot
    bool spared;
};

Slot slots[kKeepIndexSize];
unsigned int slotMask;   // the slots in use, a power of two, less one
unsigned int held;
unsigned int unspared;

// Wildcard patterns, chained by the literal text that every name they match must hold at one
// place: a pattern that begins with "*." skips a name up to its first '.', so what follows in
// the pattern up to its next wildcard must follow there (kAfterDot); any other pattern must
// start with its text before the first wildcard (kAtStart). A name is looked up once for each
// length of such texts that the patterns have, so that trying the patterns costs what the name's
// own keys find and not the number of patterns.
enum KeyPlace : unsigned char { kAtStart, kAfterDot };

struct Key {
    uint32_t hash;   // of the place and the text; texts of equal hash share a chain
    unsigned char place;
    unsigned char length;
    unsigned int head;   // a wildcard number plus one; 0: a free key
};

Key keys[kKeepIndexSize];   // emptied at the first wildcard pattern: a run of names never touches them
unsigned char keyLengths[2][32];   // per place, a bit for each length of a key text
unsigned int longestKey[2];
unsigned int wildSlot[kKeepIndexSize / 2];
unsigned int wildNext[kKeepIndexSize / 2];
unsigned int wildCount;

// The keep pattern as the keep test compares it: its bare name, lower-cased.
Text LowerKeep(unsigned int param)
{
    return LowerStr(BareName(ArgText(param)));
}

constexpr uint32_t kHashStart = 2166136261u;

uint32_t HashStep(uint32_t h, unsigned char c)
{
    return (h ^ c) * 16777619u;
}

uint32_t Hash(const Text& t, unsigned int from, unsigned int length, uint32_t h)
{
    for (unsigned int i = from; i < from + length; ++i)
        h = HashStep(h, t.ch[i]);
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

// The key of this place, length and hash, or the free key where it belongs.
unsigned int FindKey(unsigned char place, unsigned int length, uint32_t hash)
{
    unsigned int i = (hash + place) & slotMask;
    while (keys[i].head != 0 &&
           !(keys[i].hash == hash && keys[i].place == place && keys[i].length == length))
        i = (i + 1) & slotMask;
    return i;
}

bool HasKeyLength(unsigned char place, unsigned int length)
{
    return (keyLengths[place][length / 8] >> (length % 8) & 1) != 0;
}

unsigned int LiteralLength(const Text& t, unsigned int from)
{
    unsigned int i = from;
    while (i < t.len && t.ch[i] != '*' && t.ch[i] != '?')
        ++i;
    return i - from;
}

// Where a name holds the text that kAfterDot keys are compared with: after its first '.', or,
// in a name without one, the whole name, as the matcher takes it.
unsigned int AfterDot(const Text& lowerName)
{
    for (unsigned int i = 0; i < lowerName.len; ++i)
        if (lowerName.ch[i] == '.')
            return i + 1;
    return 0;
}

void ChainWildcard(const Text& lowerKeep, unsigned int slot)
{
    if (wildCount == 0)
        for (unsigned int i = 0; i <= slotMask; ++i)
            keys[i].head = 0;
    bool afterDot = lowerKeep.len >= 2 && lowerKeep.ch[0] == '*' && lowerKeep.ch[1] == '.';
    unsigned char place = afterDot ? kAfterDot : kAtStart;
    unsigned int from = afterDot ? 2 : 0;
    unsigned int length = LiteralLength(lowerKeep, from);
    uint32_t hash = Hash(lowerKeep, from, length, kHashStart);
    unsigned int key = FindKey(place, length, hash);
    keys[key].hash = hash;
    keys[key].place = place;
    keys[key].length = static_cast<unsigned char>(length);
    keyLengths[place][length / 8] = static_cast<unsigned char>(keyLengths[place][length / 8] | 1u << (length % 8));
    if (length > longestKey[place])
        longestKey[place] = length;
    wildSlot[wildCount] = slot;
    wildNext[wildCount] = keys[key].head;
    keys[key].head = ++wildCount;
}

void MarkSpared(unsigned int slot)
{
    if (!slots[slot].spared) {
        slots[slot].spared = true;
        --unspared;
    }
}

bool ChainSpares(unsigned int key, const Text& lowerName)
{
    bool spared = false;
    for (unsigned int w = keys[key].head; w != 0; w = wildNext[w - 1]) {
        unsigned int slot = wildSlot[w - 1];
        if (WildMatch(LowerKeep(slots[slot].param), lowerName)) {
            MarkSpared(slot);
            spared = true;
        }
    }
    return spared;
}

// Tries the wildcard patterns whose key text stands in the name at this place.
bool PlaceSpares(unsigned char place, unsigned int from, const Text& lowerName)
{
    bool spared = false;
    uint32_t hash = kHashStart;
    for (unsigned int length = 0; length <= longestKey[place] && from + length <= lowerName.len; ++length) {
        if (HasKeyLength(place, length)) {
            unsigned int key = FindKey(place, length, hash);
            if (keys[key].head != 0)
                spared = ChainSpares(key, lowerName) || spared;
        }
        if (from + length < lowerName.len)
            hash = HashStep(hash, lowerName.ch[from + length]);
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
    for (unsigned int place = kAtStart; place <= kAfterDot; ++place) {
        for (unsigned char& bits : keyLengths[place])
            bits = 0;
        longestKey[place] = 0;
    }
    held = unspared = wildCount = 0;
}

bool IndexKeep(unsigned int param)
{
    Text lowerKeep = LowerKeep(param);
    uint32_t hash = Hash(lowerKeep, 0, lowerKeep.len, kHashStart);
    unsigned int slot = FindSlot(lowerKeep, hash);
    if (slots[slot].param != 0)
        return true;
    // Half the slots stay free, so that a search for a name no pattern has ends soon.
    if (held == (slotMask + 1) / 2)
        return false;
    slots[slot] = Slot{hash, param, false};
    ++held;
    ++unspared;
    if (HasWildcards(lowerKeep))
        ChainWildcard(lowerKeep, slot);
    return true;
}

bool IndexSpares(const Text& lowerName)
{
    if (lowerName.len == 0)
        return false;
    bool spared = false;
    unsigned int slot = FindSlot(lowerName, Hash(lowerName, 0, lowerName.len, kHashStart));
    if (slots[slot].param != 0) {
        MarkSpared(slot);
        spared = true;
    }
    if (wildCount == 0)
        return spared;
    spared = PlaceSpares(kAtStart, 0, lowerName) || spared;
    return PlaceSpares(kAfterDot, AfterDot(lowerName), lowerName) || spared;
}

bool HasSpared(unsigned int param)
{
    Text lowerKeep = LowerKeep(param);
    return slots[FindSlot(lowerKeep, Hash(lowerKeep, 0, lowerKeep.len, kHashStart))].spared;
}

unsigned int UnsparedKeeps()
{
    return unspared;
}
