// Output with colour codes, text from outside, and the separator line.
#include "util/screen.h"

#include "host/host.h"
#include "util/strings.h"

// Writes text in which '|' starts a colour code. PipeWrite cuts out the code, CodeValue turns it
// into a number with the help of DigitValue, and ApplyCode sets the colour; other characters go
// straight to the screen. WriteShown goes round this path, so a '|' there is plain text.
static int DigitValue(unsigned char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // Refuses 'A' (10) in base 10; a -1 passes through.
    return v < base ? v : -1;
}

// Takes leading spaces, then a sign, then '$' for hexadecimal: "$F" gives 15, " 7" gives 7. One
// bad digit makes the whole code 0, as in "1x".
int CodeValue(const Text& code)
{
    unsigned int p = 0;
    while (p < code.len && code.ch[p] == ' ')
        ++p;
    bool negative = false;
    if (p < code.len && (code.ch[p] == '+' || code.ch[p] == '-'))
        negative = code.ch[p++] == '-';
    int base = 10;
    if (p < code.len && code.ch[p] == '$') {
        base = 16;
        ++p;
    }
    int value = 0;   // a sign or '$' with nothing after it gives 0 too
    for (; p < code.len; ++p) {
        int digit = DigitValue(code.ch[p], base);
        if (digit < 0)
            return 0;
        value = value * base + digit;
    }
    return negative ? -value : value;
}

static void ApplyCode(int value)
{
    // Code 20 sets background 4. Values outside both ranges, 0 included, change nothing.
    if (value >= 1 && value <= 15)
        SetForeground(static_cast<unsigned char>(value));
    else if (value >= 16 && value <= 23)
        SetBackground(static_cast<unsigned char>(value - 16));
}

void PipeWrite(const Text& t)
{
    unsigned int p = 1;   // wider than the length, so it can pass 255
    while (p <= t.len) {
        if (t.ch[p - 1] == '|') {
            ++p;
            if (p <= t.len) {
                Text code;
                // A '|' just before the last character has a code of one character.
                code.len = p < t.len ? 2 : 1;
                code.ch[0] = t.ch[p - 1];
                code.ch[1] = code.len == 2 ? t.ch[p] : 0;
                ApplyCode(CodeValue(code));
            }
            // Both code characters are skipped even when they set no colour, so they are not
            // shown.
            p += 2;
        } else {
            WriteChar(t.ch[p - 1]);
            ++p;
        }
    }
    FlushScreen();
}

void PipeWriteLn(const Text& t)
{
    PipeWrite(AddChar(AddChar(t, '\r'), '\n'));
}

void PipeWrite(const char* s)
{
    PipeWrite(MakeText(s));
}

void PipeWriteLn(const char* s)
{
    PipeWriteLn(MakeText(s));
}

void WriteShown(const Text& t)
{
    WriteText(ShownText(t));
}

void DrawLine(unsigned char ch, unsigned char lastColumn, unsigned char colour)
{
    SetForeground(colour);
    unsigned int column = CursorColumn();
    // Draws nothing if the cursor is already past lastColumn.
    for (unsigned int i = column; i <= lastColumn; ++i) {
        WriteChar(ch);
        if (i == 80)
            EndLine();
    }
    FlushScreen();
}
