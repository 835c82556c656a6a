// What every host variant shares: the colour attribute of all later output.
#pragma once
#include "text/text.h"

// Foreground in bits 0-3, background in bits 4-6. Each variant sets it at start-up from the
// screen it finds and reads it when it writes a character.
extern unsigned char TextAttribute;
