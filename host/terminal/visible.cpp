// Text for the terminal as visible characters: UTF-8 sequences, substitutes for controls and
// disguising format characters, and the width of each character.
#include "host/terminal/visible.h"

#include <string.h>

#include "host/disguising.h"
#include "host/terminal/layer.h"

namespace {

// Control characters are shown as the PC's glyphs for them, so they stay visible and inert.
const char* const kControlGlyph[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};
const char* const kDeleteGlyph = "⌂";
const char* const kNotText = "\xEF\xBF\xBD";   // U+FFFD, for bytes that form no character

struct Range {
    unsigned long first, last;
};

// East Asian wide and fullwidth characters, which terminals show in two columns.
const Range kWide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

template <size_t N>
bool InRanges(const Range (&ranges)[N], unsigned long point)
{
    for (const Range& r : ranges)
        if (point >= r.first && point <= r.last)
            return true;
    return false;
}

// A UTF-8 sequence of a name that has begun but not yet ended.
unsigned char sequence[4];
unsigned int sequenceHave = 0;
unsigned int sequenceNeed = 0;

void ShowVisible(const char* glyph)
{
    TerminalShow(glyph, strlen(glyph), 1);
}

void ShowSequence()
{
    unsigned int size = sequenceNeed;
    sequenceHave = sequenceNeed = 0;
    unsigned long point = sequence[0] & (0x7F >> size);
    for (unsigned int i = 1; i < size; ++i)
        point = point << 6 | (sequence[i] & 0x3F);
    static const unsigned long kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = point >= kLeast[size] && point <= 0x10FFFF && !(point >= 0xD800 && point <= 0xDFFF);
    // C1 codes (U+0080 to U+009F) are controls to many terminals.
    bool control = point >= 0x80 && point <= 0x9F;
    if (!valid || control || IsDisguising(point)) {
        ShowVisible(kNotText);
        return;
    }
    TerminalShow(reinterpret_cast<const char*>(sequence), size, InRanges(kWide, point) ? 2 : 1);
}

}  // namespace

// A sequence cut short or malformed is shown as one U+FFFD.
void TerminalEndSequence()
{
    if (sequenceNeed == 0)
        return;
    sequenceHave = sequenceNeed = 0;
    ShowVisible(kNotText);
}

void TerminalShowByte(unsigned char b)
{
    if (sequenceNeed > 0) {
        if ((b & 0xC0) == 0x80) {
            sequence[sequenceHave++] = b;
            if (sequenceHave == sequenceNeed)
                ShowSequence();
            return;
        }
        TerminalEndSequence();
    }
    if (b < 0x20) {
        ShowVisible(kControlGlyph[b]);
    } else if (b == 0x7F) {
        ShowVisible(kDeleteGlyph);
    } else if (b < 0x80) {
        TerminalShow(reinterpret_cast<const char*>(&b), 1, 1);
    } else if (b >= 0xC2 && b <= 0xF4) {
        sequence[0] = b;
        sequenceHave = 1;
        sequenceNeed = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    } else {
        ShowVisible(kNotText);
    }
}
