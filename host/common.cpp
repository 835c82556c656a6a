// The host operations that are the same on every platform.
#include "host/common.h"

#include "host/host.h"

unsigned char TextAttribute = 0x07;

// A key without a character whose 0 ReadKey has given, its scan code to come at the next call;
// 0 when there is none.
static unsigned short pendingKey;

void SetForeground(unsigned char colour)
{
    TextAttribute = static_cast<unsigned char>((TextAttribute & 0x70) | colour);
}

void SetBackground(unsigned char colour)
{
    TextAttribute = static_cast<unsigned char>((TextAttribute & 0x8F) | (colour << 4));
}

void WriteText(Text s)
{
    for (unsigned int i = 0; i < s.len; ++i)
        WriteChar(s.ch[i]);
    FlushScreen();
}

void EndLine()
{
    WriteChar('\r');
    WriteChar('\n');
    FlushScreen();
}

unsigned char ReadKey()
{
    unsigned short key = pendingKey;
    pendingKey = 0;
    if (key == 0) {
        key = WaitForKey();
        if (key >= kExtendedKey) {
            pendingKey = key;
            return 0;
        }
    }
    return static_cast<unsigned char>(key);
}

unsigned char UpperChar(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 0x20) : c;
}
