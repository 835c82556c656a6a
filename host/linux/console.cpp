// The Linux host's screen and keys, over standard output and the terminal that gives the keys.
#include "host/linux/console.h"

#include "host/common.h"
#include "host/host.h"
#include "host/terminal/keys.h"
#include "host/terminal/modes.h"
#include "host/terminal/output.h"
#include "host/terminal/signals.h"
#include "host/terminal/visible.h"

// No cursor query: its answer would come among keys typed ahead. The first line end the program
// writes puts the cursor in the first column anyway.
void ScreenStart()
{
    TerminalOpenStreams();
}

unsigned int CursorColumn()
{
    return TerminalColumn();
}

// Whether the output goes to standard error up to the next line end.
static bool warning;

void StartWarning()
{
    if (!warning)
        TerminalSwitchStream();
    warning = true;
}

// A line end ends a warning, and is where a signal held while an entry was acted on is taken.
static void LineDone()
{
    if (warning)
        TerminalSwitchStream();
    warning = false;
    TerminalLineDone();
}

void WriteChar(unsigned char ch)
{
    TerminalSetAttribute(TextAttribute);
    if (ch == '\r' || ch == '\n' || ch == '\a' || (ch == '\b' && CursorColumn() > 1)) {
        const char control[2] = {static_cast<char>(ch), '\0'};
        TerminalControl(control);
        if (ch == '\n')
            LineDone();
    } else if (ch != '\b') {
        TerminalShowByte(ch);
    }
}

// Output goes out when the buffer fills, before a key wait, at the end, and with the first output
// after a pause: a fast run of reports costs few writes, a slow one still shows line by line.
void FlushScreen()
{
    TerminalFlushSoon();
}

// A NUL byte is the character 0, with no scan code after it. Keys from a file or pipe answer a
// line each: one that begins with y or n gives that letter, any other (or none) 'N', so that
// input that never answers still ends the run and deletes nothing more.
unsigned short WaitForKey()
{
    if (!TerminalKeysTyped()) {
        unsigned char first = TerminalReadLine();
        return UpperChar(first) == 'Y' || UpperChar(first) == 'N' ? first : 'N';
    }
    TerminalKey key;
    if (!TerminalReadKey(&key))
        return 'N';   // no more keys will come: answer so that nothing more is deleted
    return key.scan != 0 ? kExtendedKey + key.scan : key.ch;
}
