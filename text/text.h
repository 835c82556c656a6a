// Bounded text: up to 255 eight-bit characters with their length, passed by value.
#pragma once

struct Text {
    unsigned char len;
    unsigned char ch[255];
};

// The text of a NUL-terminated string; longer strings keep their first 255 characters.
Text MakeText(const char* s);

// a followed by b; a result longer than 255 characters keeps its first 255.
Text Join(const Text& a, const Text& b);
Text Join(const Text& a, const char* b);
Text AddChar(const Text& a, unsigned char c);

// The character at 1-based position pos, or 0 beyond the end.
unsigned char CharAt(const Text& t, unsigned int pos);

// The piece of t from 1-based position pos to its end; empty beyond the end.
Text TextFrom(const Text& t, unsigned int pos);

// Exact, case-sensitive comparison.
bool SameText(const Text& a, const Text& b);
bool SameText(const Text& a, const char* b);
