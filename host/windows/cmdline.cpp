// Parameters of a Windows command line, split as Windows programs split theirs: blanks and tabs
// separate; double quotes group; backslashes are characters but before a double quote, where each
// pair of them gives one and an odd one makes the quote a character. The program's name comes
// first, up to its closing quote or the first blank.
#include "host/windows/cmdline.h"

#include "host/host.h"
#include "host/windows/utf.h"

namespace {

// Where each parameter begins in the command line, and its length as UTF-8.
struct ArgSpan {
    const char16_t* start;
    unsigned int length;
};

ArgSpan Table[kMaxArgs];
unsigned int Count;

bool IsBlank(char16_t c)
{
    return c == ' ' || c == '\t';
}

void WriteUnits(Utf8Writer* w, char16_t unit, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i)
        WriteUnit(w, unit);
}

// The parameter that begins at p, unit by unit into the writer; gives the position after it.
const char16_t* ScanArg(const char16_t* p, Utf8Writer* w)
{
    bool quoted = false;
    for (;;) {
        unsigned int backslashes = 0;
        while (*p == '\\') {
            ++backslashes;
            ++p;
        }
        if (*p != '"') {
            WriteUnits(w, '\\', backslashes);
            if (*p == 0 || (!quoted && IsBlank(*p)))
                break;
            WriteUnit(w, *p++);
            continue;
        }
        WriteUnits(w, '\\', backslashes / 2);
        ++p;
        if (backslashes % 2 == 1) {
            WriteUnit(w, '"');
        } else if (quoted && *p == '"') {
            // Two quotes inside quotes give one, and end the quoted part.
            WriteUnit(w, '"');
            ++p;
            quoted = false;
        } else {
            quoted = !quoted;
        }
    }
    EndUnits(w);
    return p;
}

const char16_t* SkipProgramName(const char16_t* p)
{
    if (*p != '"') {
        while (*p != 0 && !IsBlank(*p))
            ++p;
        return p;
    }
    ++p;
    while (*p != 0 && *p != '"')
        ++p;
    return *p == '"' ? p + 1 : p;
}

}  // namespace

void ReadArgs(const char16_t* line)
{
    Count = 0;
    const char16_t* p = SkipProgramName(line);
    for (;;) {
        while (IsBlank(*p))
            ++p;
        if (*p == 0 || Count == kMaxArgs)
            return;
        Utf8Writer w = StartUtf8(nullptr, 0);
        Table[Count].start = p;
        p = ScanArg(p, &w);
        Table[Count++].length = w.length;
    }
}

unsigned int ArgCount()
{
    return Count;
}

Text ArgText(unsigned int i)
{
    Text arg;
    Utf8Writer w = StartUtf8(arg.ch, sizeof arg.ch);
    if (i >= 1 && i <= Count)
        ScanArg(Table[i - 1].start, &w);
    arg.len = static_cast<unsigned char>(w.kept);
    return arg;
}

unsigned int ArgLength(unsigned int i)
{
    return i >= 1 && i <= Count ? Table[i - 1].length : 0;
}
