// The Linux host's screen and keys, over the controlling terminal.
#include "host/posix/screen.h"

#include "host/common.h"
#include "host/host.h"
#include "host/posix/terminal.h"

namespace {

// The cursor column is followed from what was written: it was `column` when the terminal had
// shown `mark` characters.
unsigned int column = 1;
unsigned long mark = 0;
unsigned int width = 80;

// The scan code of a key whose first half, the character 0, has been delivered.
unsigned char pendingScan = 0;

void SetColumn(unsigned int c)
{
    column = c;
    mark = TerminalShown();
}

}  // namespace

void ScreenStart()
{
    TerminalOpen();
    unsigned int rows, row, startColumn;
    TerminalSize(&rows, &width);
    SetColumn(TerminalCursor(&row, &startColumn) ? startColumn : 1);
}

unsigned int CursorColumn()
{
    return column + static_cast<unsigned int>(TerminalShown() - mark);
}

void WriteChar(unsigned char ch)
{
    TerminalSetAttribute(TextAttribute);
    switch (ch) {
    case '\r':
        TerminalControl("\r");
        SetColumn(1);
        break;
    case '\n':
        TerminalControl("\n");
        break;
    case '\b':
        if (CursorColumn() > 1) {
            SetColumn(CursorColumn() - 1);
            TerminalControl("\b");
        }
        break;
    case '\a':
        TerminalControl("\a");
        break;
    default:
        TerminalShowByte(ch);
        // Terminals hold the cursor in the last column until the next character; the screen
        // this program writes for moves it to the next line at once.
        if (CursorColumn() > width) {
            TerminalControl("\r\n");
            SetColumn(1);
        }
    }
}

void FlushScreen()
{
    TerminalFlush();
}

unsigned char ReadKey()
{
    if (pendingScan != 0) {
        unsigned char scan = pendingScan;
        pendingScan = 0;
        return scan;
    }
    TerminalKey key;
    if (!TerminalReadKey(&key))
        return 'N';   // no more keys will come: answer so that nothing more is deleted
    pendingScan = key.scan;
    return key.ch;
}
