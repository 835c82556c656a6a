// The keep patterns' index. It holds parameter numbers, not texts: a pattern is read again with
// ArgText when a hash matches or a wildcard pattern is tried. Its tables lie in the storage the
// host gives at the start, sized for the parameters of the run.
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

// Wildcard patterns, chained by the literal text that every name they keep must hold at one
// place, by the program's rules and the system's alike. A pattern that begins with text before
// its first wildcard keeps only names that begin with it (kAtStart), less a '.' right before the
// wildcard under the file search's rules, which let it match nothing. One that begins with a
// wildcard (or with only that '.') keeps only names that end in its text after its last wildcard
// (kAtEnd), less a '.' right after a '*', which the program's own rules pass over with the '*':
// "*.txt" keeps "txt". In a pattern that needs the shell's syntax, a bracket expression or an
// escape ends the literal text as a wildcard does: "[0-9]*.log" is chained by "log" at kAtEnd.
// A pattern with neither ("*", "*.*", "*a*") is chained at kAtStart by the empty text, which
// every name is tried for. A name is looked up once for each length of such texts that the
// patterns have, so that trying the patterns costs what the name's own keys find and not the
// number of patterns.
enum KeyPlace : unsigned char { kAtStart, kAtEnd };

struct Key {
    uint32_t hash;   // of the place and the text; texts of equal hash share a chain
    unsigned char place;
    unsigned char length;
    unsigned int head;   // a wildcard number plus one; 0: a free key
};

static_assert(sizeof(Slot) + sizeof(Key) == 24 && sizeof(unsigned int) == 4,
              "the sizes that KeepIndexBytes counts");

// The tables, in the host's storage, which comes zeroed: every slot and key starts free.
Slot* slots;
Key* keys;   // as many as slots; a run of names never touches them
unsigned int* wildSlot;   // one per parameter
unsigned int* wildNext;
unsigned int slotMask;   // the slots, a power of two, less one
unsigned int unspared;
unsigned char keyLengths[2][32];   // per place, a bit for each length of a key text
unsigned int longestKey[2];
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

// Character k of a text as a key at this place reads it: from the start on, or from the end back.
unsigned char KeyChar(unsigned char place, const Text& t, unsigned int k)
{
    return place == kAtStart ? t.ch[k] : t.ch[t.len - 1 - k];
}

uint32_t KeyHash(unsigned char place, const Text& t, unsigned int length)
{
    uint32_t h = kHashStart;
    for (unsigned int k = 0; k < length; ++k)
        h = HashStep(h, KeyChar(place, t, k));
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

// Whether the character ends the literal text of a key: a wildcard, or, in a pattern that needs
// the shell's syntax, a bracket or an escape, whose characters stand for others.
bool EndsKey(unsigned char c, bool shellSyntax)
{
    return IsWildcard(c) || (shellSyntax && (c == '[' || c == ']' || c == '\\'));
}

void ChainWildcard(const Text& lowerKeep, unsigned int slot)
{
    bool shellSyntax = NeedsShellSyntax(lowerKeep);
    unsigned char place = kAtStart;
    unsigned int length = 0;
    while (!EndsKey(lowerKeep.ch[length], shellSyntax))
        ++length;
    // The file search's '.' before a wildcard may match nothing at the end of a name: "readme.*"
    // keeps "readme".
    if (kShellPatterns && kSearchWildcards && length > 0 && lowerKeep.ch[length - 1] == '.')
        --length;
    if (length == 0) {
        unsigned int last = lowerKeep.len;   // just after the last wildcard
        while (!EndsKey(lowerKeep.ch[last - 1], shellSyntax))
            --last;
        length = lowerKeep.len - last;
        if (lowerKeep.ch[last - 1] == '*' && length >= 2 && lowerKeep.ch[last] == '.')
            --length;
        place = length > 0 ? kAtEnd : kAtStart;
    }
    uint32_t hash = KeyHash(place, lowerKeep, length);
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

// Whether the keep pattern spares the name: the shell's syntax is the shell's own, in the letter
// case typed, as it matches names as they are.
bool PatternSpares(unsigned int param, const Text& name, const Text& lowerName)
{
    if (kShellPatterns && !kSearchWildcards) {
        Text keep = BareName(ArgText(param));
        if (HasShellSyntax(keep))
            return WildMatch(LowerStr(keep), lowerName) || ShellGlobMatches(keep, name);
    }
    return WildcardSpares(LowerKeep(param), lowerName);
}

bool ChainSpares(unsigned int key, const Text& name, const Text& lowerName)
{
    bool spared = false;
    for (unsigned int w = keys[key].head; w != 0; w = wildNext[w - 1]) {
        unsigned int slot = wildSlot[w - 1];
        if (PatternSpares(slots[slot].param, name, lowerName)) {
            MarkSpared(slot);
            spared = true;
        }
    }
    return spared;
}

// Tries the wildcard patterns whose key text stands in the name at this place.
bool PlaceSpares(unsigned char place, const Text& name, const Text& lowerName)
{
    bool spared = false;
    uint32_t hash = kHashStart;
    for (unsigned int length = 0; length <= longestKey[place] && length <= lowerName.len; ++length) {
        if (HasKeyLength(place, length)) {
            unsigned int key = FindKey(place, length, hash);
            if (keys[key].head != 0)
                spared = ChainSpares(key, name, lowerName) || spared;
        }
        if (length < lowerName.len)
            hash = HashStep(hash, KeyChar(place, lowerName, length));
    }
    return spared;
}

}  // namespace

bool StartKeepIndex(unsigned int argCount)
{
    void* storage = KeepIndexStorage(KeepIndexBytes(argCount));
    if (storage == nullptr)
        return false;
    unsigned int size = static_cast<unsigned int>(KeepIndexSlots(argCount));
    slotMask = size - 1;
    slots = static_cast<Slot*>(storage);
    keys = reinterpret_cast<Key*>(slots + size);
    wildSlot = reinterpret_cast<unsigned int*>(keys + size);
    wildNext = wildSlot + argCount;
    for (unsigned int place = kAtStart; place <= kAtEnd; ++place) {
        for (unsigned char& bits : keyLengths[place])
            bits = 0;
        longestKey[place] = 0;
    }
    unspared = wildCount = 0;
    return true;
}

void IndexKeep(unsigned int param)
{
    Text lowerKeep = LowerKeep(param);
    uint32_t hash = KeyHash(kAtStart, lowerKeep, lowerKeep.len);
    unsigned int slot = FindSlot(lowerKeep, hash);
    if (slots[slot].param != 0)
        return;
    slots[slot] = Slot{hash, param, false};
    ++unspared;
    if (HasWildcards(lowerKeep) || NeedsShellSyntax(lowerKeep))
        ChainWildcard(lowerKeep, slot);
}

bool IndexSpares(const Text& name)
{
    if (name.len == 0)
        return false;
    Text lowerName = LowerStr(name);
    bool spared = false;
    unsigned int slot = FindSlot(lowerName, KeyHash(kAtStart, lowerName, lowerName.len));
    if (slots[slot].param != 0) {
        MarkSpared(slot);
        spared = true;
    }
    if (wildCount == 0)
        return spared;
    spared = PlaceSpares(kAtStart, name, lowerName) || spared;
    return PlaceSpares(kAtEnd, name, lowerName) || spared;
}

bool HasSpared(unsigned int param)
{
    Text lowerKeep = LowerKeep(param);
    return slots[FindSlot(lowerKeep, KeyHash(kAtStart, lowerKeep, lowerKeep.len))].spared;
}

unsigned int UnsparedKeeps()
{
    return unspared;
}
