// The rules that keep files by when they were last modified: their values, the newest N found in
// a heap of N over the host's storage, and the judgement of each file the sweep would act on.
// Builds without them compile this file too but call none of its host operations.
#include "sweep/retention.h"

#include "sweep/driver.h"
#include "util/screen.h"
#include "util/strings.h"

RetentionState Retention;

namespace {

// The most files a rule may keep: past it, no store could hold them.
constexpr unsigned long long kMostNewest = 0xFFFFFFFFull;

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The whole number that all of t is, of digits only; false for anything else. One too large for
// any store saturates at kMostNewest + 1.
bool WholeNumber(const Text& t, unsigned long long* value)
{
    *value = 0;
    for (unsigned int i = 0; i < t.len; ++i) {
        if (!IsDigit(t.ch[i]))
            return false;
        *value = *value * 10 + (t.ch[i] - '0');
        if (*value > kMostNewest)
            *value = kMostNewest + 1;
    }
    return t.len > 0;
}

// The digits of a number, for texts of the program's own.
Text Digits(unsigned long long value)
{
    char digits[21];
    unsigned int at = sizeof digits - 1;
    digits[at] = 0;
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    return MakeText(&digits[at]);
}

Ending Refuse(const Text& shown, const char* tail)
{
    Retention.Refused = shown;
    Retention.RefusedTail = tail;
    return kBadValue;
}

Ending TakeNewest(const Text& shown, const Text& value)
{
    unsigned long long n;
    if (!WholeNumber(value, &n) || n == 0)
        return Refuse(shown, " is not a whole number from 1 up!");
    const unsigned long long kMostBytes = ~0ul;
    void* storage = nullptr;
    if constexpr (kHasRetention) {
        if (n <= kMostNewest && n <= kMostBytes / sizeof(Ranked))
            storage = NewestStorage(static_cast<unsigned long>(n * sizeof(Ranked)));
    }
    if (storage == nullptr)
        return Refuse(Join(Join(MakeText("not enough memory for the newest "), value), " files"), "!");
    Retention.Ranks = static_cast<Ranked*>(storage);
    Retention.Newest = static_cast<unsigned long>(n);
    Retention.NewestTyped = value;
    return kPasses;
}

// Seconds in each unit of an age.
unsigned long long UnitSeconds(unsigned char unit)
{
    switch (unit) {
    case 'm':
        return 60;
    case 'h':
        return 60 * 60;
    case 'd':
        return 24 * 60 * 60;
    case 'w':
        return 7 * 24 * 60 * 60;
    default:
        return 0;
    }
}

// The number of the digits of t from 1-based position from, count of them; false when one is none.
bool DigitsAt(const Text& t, unsigned int from, unsigned int count, unsigned int* value)
{
    *value = 0;
    for (unsigned int i = from; i < from + count; ++i) {
        if (!IsDigit(CharAt(t, i)))
            return false;
        *value = *value * 10 + (CharAt(t, i) - '0');
    }
    return true;
}

// An age: a count and its unit (30m, 12h, 7d, 2w), or the date a day starts (2026-12-01).
Ending TakeAge(const Text& shown, const Text& value)
{
    unsigned int year, month, day;
    if (value.len == 10 && CharAt(value, 5) == '-' && CharAt(value, 8) == '-' && DigitsAt(value, 1, 4, &year) &&
        DigitsAt(value, 6, 2, &month) && DigitsAt(value, 9, 2, &day)) {
        bool known = false;
        if constexpr (kHasRetention)
            known = DayStart(year, month, day, &Retention.AgeLimit);
        if (!known)
            return Refuse(shown, " is no date up to today!");
    } else {
        Text count = value;
        count.len = static_cast<unsigned char>(value.len > 0 ? value.len - 1 : 0);
        unsigned long long n;
        unsigned long long unit = value.len > 0 ? UnitSeconds(value.ch[value.len - 1]) : 0;
        if (unit == 0 || !WholeNumber(count, &n) || n == 0)
            return Refuse(shown, " is no age such as 30m, 12h, 7d, 2w or 2026-12-01!");
        if constexpr (kHasRetention)
            Retention.AgeLimit = TimeAgo(n * unit);
    }
    Retention.HaveAge = true;
    Retention.AgeTyped = value;
    return kPasses;
}

bool After(const FileTime& a, const FileTime& b)
{
    return a.seconds != b.seconds ? a.seconds > b.seconds : a.fraction > b.fraction;
}

// Whether a is newer than b: the later time, or at the same time the name after it, byte by
// byte, so that a run ranks the same files each time.
bool Newer(const Ranked& a, const FileTime& time, const Text& name)
{
    if (a.time.seconds != time.seconds || a.time.fraction != time.fraction)
        return After(a.time, time);
    for (unsigned int i = 0; i < a.name.len && i < name.len; ++i)
        if (a.name.ch[i] != name.ch[i])
            return a.name.ch[i] > name.ch[i];
    return a.name.len > name.len;
}

bool Newer(const Ranked& a, const Ranked& b)
{
    return Newer(a, b.time, b.name);
}

bool IdentityBefore(const FileId& a, const FileId& b)
{
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

void Swap(Ranked& a, Ranked& b)
{
    Ranked t = a;
    a = b;
    b = t;
}

// Moves the entry at i down the heap of count entries until none below it comes first by the order.
void SiftDown(Ranked* heap, unsigned long count, unsigned long i, bool (*first)(const Ranked&, const Ranked&))
{
    for (;;) {
        unsigned long top = i;
        unsigned long left = 2 * i + 1;
        if (left < count && first(heap[left], heap[top]))
            top = left;
        if (left + 1 < count && first(heap[left + 1], heap[top]))
            top = left + 1;
        if (top == i)
            return;
        Swap(heap[i], heap[top]);
        i = top;
    }
}

// The oldest kept file comes first: a newer one takes its place.
bool Older(const Ranked& a, const Ranked& b)
{
    return Newer(b, a);
}

// The orders the kept files are sorted in for the sweep: by what the search tells of them, or by
// their identities.
bool SearchIdAfter(const Ranked& a, const Ranked& b)
{
    return IdentityBefore(b.hint, a.hint);
}

bool IdAfter(const Ranked& a, const Ranked& b)
{
    return IdentityBefore(b.id, a.id);
}

// What the host tells of an entry, which builds without these rules never ask.
bool EntryLookUp(const DirEntry& entry, FileTime* time, FileId* id)
{
    if constexpr (kHasRetention)
        return ModifiedTime(entry, time, id);
    return false;
}

FileId EntrySearchId(const DirEntry& entry)
{
    if constexpr (kHasRetention)
        return SearchIdOf(entry);
    return FileId{0, 0};
}

// An entry's look-up, made once and only when a rule asks for it.
struct LookUp {
    bool made, found;
    FileTime time;
    FileId id;
};

bool LookedUp(const DirEntry& entry, LookUp* look)
{
    if (!look->made)
        look->found = EntryLookUp(entry, &look->time, &look->id);
    look->made = true;
    return look->found;
}

}  // namespace

Ending TakeRetentionValue(Ending option, const Text& typed)
{
    unsigned int slot = option == kNewest ? 0 : 1;
    bool twice = option == kNewest ? Retention.Newest != 0 : Retention.HaveAge;
    Text shown = typed;
    Text value = TextFrom(typed, 4);   // after "/N:"
    bool hasValue = CharAt(typed, 3) == ':';
    if (CharAt(typed, 1) == '-') {
        hasValue = Driver.ParamIndex < ArgCount();
        if (hasValue) {
            value = ArgText(++Driver.ParamIndex);
            Retention.ValueParams[slot] = Driver.ParamIndex;
            shown = Join(AddChar(typed, ' '), value);
            // A value is never taken cut short.
            if (ArgLength(Driver.ParamIndex) > 255)
                return kTooLong;
        }
    }
    if (twice)
        return Refuse(shown, " is given twice!");
    if (!hasValue)
        return Refuse(shown, " has no value!");
    return option == kNewest ? TakeNewest(shown, value) : TakeAge(shown, value);
}

bool IsValueParam(unsigned int i)
{
    return i != 0 && (Retention.ValueParams[0] == i || Retention.ValueParams[1] == i);
}

bool HasRetention()
{
    return Retention.Newest != 0 || Retention.HaveAge;
}

bool NeedsRanking()
{
    return Retention.Newest != 0;
}

// A file offered to the heap: it takes the place of the oldest kept when it is newer, or a place
// of its own while there is room.
static void Offer(const Ranked& offered)
{
    ++Retention.Counted;
    Ranked* heap = Retention.Ranks;
    if (Retention.RankCount < Retention.Newest) {
        // Up from the end to where its parent is no newer.
        unsigned long i = Retention.RankCount++;
        heap[i] = offered;
        for (; i > 0 && Older(heap[i], heap[(i - 1) / 2]); i = (i - 1) / 2)
            Swap(heap[i], heap[(i - 1) / 2]);
    } else if (Newer(offered, heap[0])) {
        heap[0] = offered;
        SiftDown(heap, Retention.RankCount, 0, Older);
    }
}

void RankEntry(const DirEntry& entry)
{
    Ranked offered;
    if (!EntryLookUp(entry, &offered.time, &offered.id))
        return;
    // One no newer than the oldest of a full heap is counted and no more.
    if (Retention.RankCount == Retention.Newest && Newer(Retention.Ranks[0], offered.time, entry.name)) {
        ++Retention.Counted;
        return;
    }
    offered.hint = EntrySearchId(entry);
    offered.name = entry.name;
    Offer(offered);
}

static void SortRanks(bool (*after)(const Ranked&, const Ranked&))
{
    Ranked* heap = Retention.Ranks;
    unsigned long count = Retention.RankCount;
    for (unsigned long i = count / 2; i-- > 0;)
        SiftDown(heap, count, i, after);
    for (unsigned long end = count; end > 1; --end) {
        Swap(heap[0], heap[end - 1]);
        SiftDown(heap, end - 1, 0, after);
    }
}

static bool SameId(const FileId& a, const FileId& b)
{
    return a.high == b.high && a.low == b.low;
}

// The kept files sorted for the sweep to find each entry in: by what the search tells of them, so
// that only an entry the search finds among them is looked up; where the search tells two of them
// alike, by their identities, and every entry is looked up.
void FinishRanking()
{
    SortRanks(SearchIdAfter);
    for (unsigned long i = 1; i < Retention.RankCount && !Retention.ByLookUp; ++i)
        Retention.ByLookUp = SameId(Retention.Ranks[i - 1].hint, Retention.Ranks[i].hint);
    if (Retention.ByLookUp)
        SortRanks(IdAfter);
}

bool KeepsEveryFile()
{
    return NeedsRanking() && Retention.Counted <= Retention.Newest;
}

void TellNothingGoes()
{
    PipeWrite("|07Nothing goes: the folder has no more files than the newest ");
    WriteShown(Digits(Retention.Newest));
    PipeWriteLn(".");
}

// The kept file with this identity, or with this search's identity (bySearch); nullptr when none
// has it: a search of the sorted ranks.
static const Ranked* FindRank(const FileId& id, bool bySearch)
{
    unsigned long low = 0, high = Retention.RankCount;
    while (low < high) {
        unsigned long mid = low + (high - low) / 2;
        if (IdentityBefore(bySearch ? Retention.Ranks[mid].hint : Retention.Ranks[mid].id, id))
            low = mid + 1;
        else
            high = mid;
    }
    const Ranked* rank = low < Retention.RankCount ? &Retention.Ranks[low] : nullptr;
    return rank != nullptr && SameId(bySearch ? rank->hint : rank->id, id) ? rank : nullptr;
}

// Whether the entry is one of the newest kept, by its identity as a look-up finds it now: never
// another file that took a kept one's name.
static bool AmongNewest(const DirEntry& entry, LookUp* look)
{
    if (Retention.ByLookUp)
        return LookedUp(entry, look) && FindRank(look->id, false) != nullptr;
    const Ranked* rank = FindRank(EntrySearchId(entry), true);
    return rank != nullptr && LookedUp(entry, look) && SameId(rank->id, look->id);
}

AgeKeep KeptByAge(const DirEntry& entry)
{
    // A cut name is never acted on, and goes its own way in the reports.
    if (entry.attr & kNameCut)
        return kNotKept;
    // Where the folder had no more files than the newest kept, none goes, not even one made since
    // the ranking.
    LookUp look = {};
    if (NeedsRanking() && (KeepsEveryFile() || AmongNewest(entry, &look)))
        return kAmongNewest;
    if (Retention.HaveAge && LookedUp(entry, &look) && After(look.time, Retention.AgeLimit))
        return kRecent;
    return kNotKept;
}

void WriteAgeKeep(AgeKeep why)
{
    if (why == kAmongNewest) {
        PipeWrite(" |07- kept: among the newest ");
        WriteShown(Digits(Retention.Newest));
    } else {
        PipeWrite(" |07- kept: newer than ");
        WriteShown(Retention.AgeTyped);
    }
    PipeWrite(".");
}
