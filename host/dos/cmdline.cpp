// The DOS host's parameters, from the command tail, and the keep index's storage for as many as
// it holds.
#include "host/host.h"
#include "sweep/keepindex.h"

// The command tail in the program segment prefix, which lies at the start of the program's
// segment (dos.ld puts this symbol at PSP:80h): a length byte, then the text.
extern "C" const unsigned char CommandTail[128];

namespace {
// The keep index of the longest command tail: 127 characters hold at most 64 words.
alignas(4) unsigned char keepStorage[KeepIndexBytes(64)];

// Word number wanted (from 1) of the command tail, and in count the number of words. The
// characters 0x00 to 0x20 separate words; quotes are characters like any other.
Text TailWord(unsigned int wanted, unsigned int& count)
{
    Text word;
    word.len = 0;
    count = 0;
    unsigned int length = CommandTail[0] < 127 ? CommandTail[0] : 127;
    for (unsigned int p = 1; p <= length; ++p) {
        if (CommandTail[p] <= 0x20)
            continue;
        if (p == 1 || CommandTail[p - 1] <= 0x20)
            ++count;
        if (count == wanted)
            word.ch[word.len++] = CommandTail[p];   // at most 127: no bound to check
    }
    return word;
}
}  // namespace

// DOS holds 126 characters of a tail and the CR after them.
bool CommandLineFull()
{
    return CommandTail[0] >= 126;
}

unsigned int ArgCount()
{
    unsigned int count;
    TailWord(0, count);
    return count;
}

void* KeepIndexStorage(unsigned long bytes)
{
    return bytes <= sizeof keepStorage ? keepStorage : nullptr;
}

Text ArgText(unsigned int i)
{
    unsigned int count;
    return TailWord(i, count);
}

unsigned int ArgLength(unsigned int i)
{
    return ArgText(i).len;   // the command tail holds no more than 127 characters
}
