// What the OS/2 host's search and disposal share: names as the system takes them.
#pragma once
#include "text/text.h"

// The text as a NUL-terminated name for the system.
void SystemName(const Text& t, char (&name)[256]);
