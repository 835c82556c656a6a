// The table of characters that every host shows as U+FFFD in names because they can disguise a
// name: each range from its first to its last code point, and its neighbours outside.
#include <gtest/gtest.h>

#include "host/disguising.h"

namespace {

struct Span {
    unsigned long first, last;
};

// Format characters, line and paragraph separators and default-ignorable code points that a
// name could hold.
const Span kDisguising[] = {
    {0x00AD, 0x00AD},     // soft hyphen
    {0x034F, 0x034F},     // combining grapheme joiner
    {0x061C, 0x061C},     // Arabic letter mark
    {0x180E, 0x180E},     // Mongolian vowel separator
    {0x200B, 0x200F},     // zero-width space, joiners, direction marks
    {0x2028, 0x2029},     // line and paragraph separators
    {0x202A, 0x202E},     // direction embeddings and overrides
    {0x2060, 0x2064},     // word joiner, invisible operators
    {0x2066, 0x2069},     // direction isolates
    {0x206A, 0x206F},     // deprecated format characters
    {0x3164, 0x3164},     // Hangul filler
    {0xFE0F, 0xFE0F},     // variation selector 16
    {0xFEFF, 0xFEFF},     // zero-width no-break space
    {0xFFF9, 0xFFFB},     // interlinear annotation
    {0x1D173, 0x1D17A},   // musical beam and phrase controls
    {0xE0001, 0xE0001},   // language tag
    {0xE0020, 0xE007F},   // tag characters
};

// Characters that show as themselves, some right beside a disguising one.
const unsigned long kShown[] = {
    'a', ' ', '~', 0x00A0, 0x00AC, 0x00AE, 0x00E9, 0x034E, 0x0350, 0x200A, 0x2010, 0x2027,
    0x202F, 0x2070, 0x3163, 0x3165, 0x4E00, 0xFEFE, 0xFFFC, 0xFFFD, 0x1D172, 0x1D17B,
    0x1F600, 0xE1000, 0x10FFFF,
};

TEST(Disguising, FormatSeparatorAndIgnorableCharacters)
{
    for (const Span& s : kDisguising)
        for (unsigned long point = s.first; point <= s.last; ++point)
            EXPECT_TRUE(IsDisguising(point)) << std::hex << point;
}

TEST(Disguising, OtherCharactersAreShown)
{
    for (unsigned long point : kShown)
        EXPECT_FALSE(IsDisguising(point)) << std::hex << point;
}

}  // namespace
