// Parameters of an OS/2 command line: the system hands the program its arguments as one string.
#include "host/os2/cmdline.h"

static bool IsSeparator(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x01 && u <= 0x20;
}

const char* NextArg(const char* p, Text* arg)
{
    for (;;) {
        while (IsSeparator(*p))
            ++p;
        if (*p == 0)
            return nullptr;
        // A pair of quotes where a parameter would begin stands for no parameter at all.
        if (p[0] != '"' || p[1] != '"')
            break;
        p += 2;
    }
    // Quotes are dropped; between them separators belong to the parameter.
    arg->len = 0;
    bool quoted = false;
    for (; *p != 0 && (quoted || !IsSeparator(*p)); ++p) {
        if (*p == '"')
            quoted = !quoted;
        else
            *arg = AddChar(*arg, static_cast<unsigned char>(*p));
    }
    return p;
}
