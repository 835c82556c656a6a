// The characters that can disguise a name on a screen, by Unicode 15.0.0: written by
// tools/disguising.py from UnicodeData.txt and DerivedCoreProperties.txt; run it, do not edit.
#include "host/disguising.h"

namespace {

struct Range {
    unsigned long first, last;
};

// General categories Cf, Zl and Zp, and Default_Ignorable_Code_Point: 25 ranges in order.
const Range kDisguising[] = {
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x0600, 0x0605}, {0x061C, 0x061C}, {0x06DD, 0x06DD},
    {0x070F, 0x070F}, {0x0890, 0x0891}, {0x08E2, 0x08E2}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
};

}  // namespace

bool IsDisguising(unsigned long codePoint)
{
    // The first range that does not end before the code point holds it, or none does.
    const unsigned int count = sizeof kDisguising / sizeof kDisguising[0];
    unsigned int low = 0, high = count;
    while (low < high) {
        unsigned int middle = (low + high) / 2;
        if (kDisguising[middle].last < codePoint)
            low = middle + 1;
        else
            high = middle;
    }
    return low < count && kDisguising[low].first <= codePoint;
}
