// UTF-8 texts and the UTF-16 strings of the system: names, parameters and what the console shows.
#pragma once
#include "text/text.h"

// UTF-16 units into UTF-8, one at a time. A surrogate pair becomes one character; a lone
// surrogate keeps the three bytes it would take as a character, so that every name the system
// gives converts back to the very same units. The bytes of whole characters are kept in out up
// to room of them; length counts the bytes of the whole string.
struct Utf8Writer {
    unsigned char* out;
    unsigned int room;
    unsigned int kept;
    unsigned int length;
    char16_t high;   // a high surrogate that waits for its low one; 0 for none
    bool full;       // a character did not fit: nothing after it is kept
};
Utf8Writer StartUtf8(unsigned char* out, unsigned int room);
void WriteUnit(Utf8Writer* w, char16_t unit);
void EndUnits(Utf8Writer* w);

// The text of a NUL-terminated string: whole characters up to 255 bytes; *cut when there was
// more.
Text TextOfUnits(const char16_t* units, bool* cut);

// The character that bytes begin with, and in *size how many bytes it takes; kNoCharacter with a
// size of 1 when they begin with none (surrogates count as characters, as the writer makes them).
constexpr char32_t kNoCharacter = 0xFFFFFFFF;
char32_t ReadUtf8(const unsigned char* bytes, unsigned int available, unsigned int* size);
// The bytes a character takes whose first byte this is; 0 for a byte that begins none.
unsigned int Utf8Size(unsigned char lead);

// The units of a text, NUL-terminated, after the prefix units already in out (a text of n bytes
// takes at most n units). False when the text is no string of characters: a system call with it
// would name something else.
bool UnitsOfText(const Text& t, char16_t* out, unsigned int prefix);

// A character as UTF-16 units; how many (1 or 2).
unsigned int Utf16Units(char32_t c, char16_t* out);
