// Output with colour codes: '|' and the two characters after it set the colours. Text from outside
// (a name, a parameter) is written with WriteShown, in which no code acts.
#pragma once
#include "text/text.h"

// The value of a colour code's text (up to two characters); 0 when it is not a number.
int CodeValue(const Text& code);

void PipeWrite(const Text& t);
void PipeWriteLn(const Text& t);
// The same for the program's own texts.
void PipeWrite(const char* s);
void PipeWriteLn(const char* s);
// Text from outside as it is, a '|' included; control characters and DEL show as '?'.
void WriteShown(const Text& t);
void DrawLine(unsigned char ch, unsigned char lastColumn, unsigned char colour);
