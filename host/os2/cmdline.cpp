// Parameters of an OS/2 command line: the system hands the program its arguments as one string.
#include "host/os2/cmdline.h"

#include "host/host.h"
#include "sweep/keepindex.h"

namespace {

// Where each parameter begins in the arguments string, and its length without its quotes.
struct ArgSpan {
    const char* start;
    unsigned int length;
};

ArgSpan Table[kMaxArgs];
unsigned int Count;
// The keep index of the most parameters the table holds: every command line fits.
alignas(8) unsigned char keepStorage[KeepIndexBytes(kMaxArgs)];

bool IsSeparator(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x01 && u <= 0x20;
}

// The parameter that begins at p: its first 255 characters into *arg, its full length into
// *length; gives the position after it. Quotes are dropped; between them separators belong to
// the parameter.
const char* ScanArg(const char* p, Text* arg, unsigned int* length)
{
    arg->len = 0;
    *length = 0;
    bool quoted = false;
    for (; *p != 0 && (quoted || !IsSeparator(*p)); ++p) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (*length < 255)
            arg->ch[arg->len++] = static_cast<unsigned char>(*p);
        ++*length;
    }
    return p;
}

// The beginning of the next parameter at or after p; nullptr when none is left.
const char* NextArg(const char* p)
{
    for (;;) {
        while (IsSeparator(*p))
            ++p;
        if (*p == 0)
            return nullptr;
        // A pair of quotes where a parameter would begin stands for no parameter at all.
        if (p[0] != '"' || p[1] != '"')
            return p;
        p += 2;
    }
}

}  // namespace

void ReadArgs(const char* args)
{
    Count = 0;
    Text arg;
    for (const char* p = NextArg(args); p != nullptr && Count < kMaxArgs; ++Count) {
        Table[Count].start = p;
        p = NextArg(ScanArg(p, &arg, &Table[Count].length));
    }
}

unsigned int ArgCount()
{
    return Count;
}

void* KeepIndexStorage(unsigned long bytes)
{
    return bytes <= sizeof keepStorage ? keepStorage : nullptr;
}

Text ArgText(unsigned int i)
{
    Text arg;
    arg.len = 0;
    unsigned int length;
    if (i >= 1 && i <= Count)
        ScanArg(Table[i - 1].start, &arg, &length);
    return arg;
}

unsigned int ArgLength(unsigned int i)
{
    return i >= 1 && i <= Count ? Table[i - 1].length : 0;
}
