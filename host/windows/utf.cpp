// UTF-8 texts and the UTF-16 strings of the system.
#include "host/windows/utf.h"

namespace {

bool IsHigh(char32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLow(char32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

void WriteCharacter(Utf8Writer* w, char32_t c)
{
    unsigned char bytes[4];
    unsigned int size;
    if (c < 0x80) {
        bytes[0] = static_cast<unsigned char>(c);
        size = 1;
    } else if (c < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | c >> 6);
        size = 2;
    } else if (c < 0x10000) {
        bytes[0] = static_cast<unsigned char>(0xE0 | c >> 12);
        size = 3;
    } else {
        bytes[0] = static_cast<unsigned char>(0xF0 | c >> 18);
        size = 4;
    }
    for (unsigned int i = 1; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(0x80 | (c >> (6 * (size - 1 - i)) & 0x3F));
    w->length += size;
    if (w->full || w->kept + size > w->room) {
        w->full = true;
        return;
    }
    for (unsigned int i = 0; i < size; ++i)
        w->out[w->kept++] = bytes[i];
}

}  // namespace

Utf8Writer StartUtf8(unsigned char* out, unsigned int room)
{
    return Utf8Writer{out, room, 0, 0, 0, false};
}

void WriteUnit(Utf8Writer* w, char16_t unit)
{
    if (w->high != 0) {
        char32_t high = w->high;
        w->high = 0;
        if (IsLow(unit)) {
            WriteCharacter(w, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
            return;
        }
        WriteCharacter(w, high);
    }
    if (IsHigh(unit))
        w->high = unit;
    else
        WriteCharacter(w, unit);
}

void EndUnits(Utf8Writer* w)
{
    if (w->high != 0)
        WriteCharacter(w, w->high);
    w->high = 0;
}

Text TextOfUnits(const char16_t* units, bool* cut)
{
    Text t;
    Utf8Writer w = StartUtf8(t.ch, sizeof t.ch);
    for (; *units != 0; ++units)
        WriteUnit(&w, *units);
    EndUnits(&w);
    t.len = static_cast<unsigned char>(w.kept);
    *cut = w.full;
    return t;
}

unsigned int Utf8Size(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

char32_t ReadUtf8(const unsigned char* bytes, unsigned int available, unsigned int* size)
{
    *size = 1;
    unsigned int need = Utf8Size(bytes[0]);
    if (need == 0 || need > available)
        return kNoCharacter;
    if (need == 1)
        return bytes[0];
    char32_t c = bytes[0] & (0x7F >> need);
    for (unsigned int i = 1; i < need; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return kNoCharacter;
        c = c << 6 | (bytes[i] & 0x3F);
    }
    static const char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[need] || c > 0x10FFFF)
        return kNoCharacter;
    *size = need;
    return c;
}

unsigned int Utf16Units(char32_t c, char16_t* out)
{
    if (c < 0x10000) {
        out[0] = static_cast<char16_t>(c);
        return 1;
    }
    out[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    return 2;
}

bool UnitsOfText(const Text& t, char16_t* out, unsigned int prefix)
{
    unsigned int at = prefix;
    for (unsigned int i = 0; i < t.len;) {
        unsigned int size;
        char32_t c = ReadUtf8(t.ch + i, t.len - i, &size);
        // A NUL would end the string short of the text.
        if (c == kNoCharacter || c == 0)
            return false;
        at += Utf16Units(c, out + at);
        i += size;
    }
    out[at] = 0;
    return true;
}
