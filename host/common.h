// What every host variant shares: the colour attribute of all later output.
#pragma once
#include "text/text.h"

// Foreground in bits 0-3, background in bits 4-6. Each variant sets it at start-up from the
// screen it finds and reads it when it writes a character.
extern unsigned char TextAttribute;

// Sets TextAttribute to the attribute of the screen at start-up, less its blink bit (bit 7): the
// program's output never blinks. Inline, as each variant calls it once.
inline void TakeStartAttribute(unsigned char attribute)
{
    TextAttribute = static_cast<unsigned char>(attribute & 0x7F);
}

// Waits for one key; each variant reads its own keyboard. A key with a character gives the
// character; one without gives kExtendedKey plus its scan code, which ReadKey hands on as 0 and
// then the scan code. A 16-bit number, not a struct, which the DOS build would return in memory.
constexpr unsigned short kExtendedKey = 0x100;
unsigned short WaitForKey();

