// What the DOS host's search and disposal share: names as DOS takes them.
#pragma once
#include "host/host.h"

// A name as DOS takes it: NUL-terminated, and no more than its first 79 characters.
struct DosName {
    char text[80];
};

inline DosName ToDos(const Text& name)
{
    DosName dos;
    unsigned int length = name.len < 79 ? name.len : 79;
    for (unsigned int i = 0; i < length; ++i)
        dos.text[i] = static_cast<char>(name.ch[i]);
    dos.text[length] = 0;
    return dos;
}
