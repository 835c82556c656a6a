// What every host variant shares: the colour attribute of all later output.
#pragma once
#include "text/text.h"

// Foreground in bits 0-3, background in bits 4-6. Each variant sets it at start-up from the
// screen it finds and reads it when it writes a character.
extern unsigned char TextAttribute;

// IsRunDirectory for hosts whose file systems ignore letter case: the directory part is resolved
// against curDir as text, with "." and ".." taken as they stand and A-Z in either case.
bool SameDirByName(Text dir, const Text& curDir);
