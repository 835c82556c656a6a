// The OS/2 host's screen and keys: cells and cursor through VIO, keys through KBD.
#include "host/common.h"
#include "host/host.h"
#include "host/os2/os2calls.h"

// The session's own screen and keyboard.
static const HVIO kScreen = 0;
static const HKBD kKeyboard = 0;

void ScreenStart()
{
    USHORT row, column;
    char cell[2] = {' ', 0x07};
    USHORT size = sizeof cell;
    VioGetCurPos(&row, &column, kScreen);
    VioReadCellStr(cell, &size, row, column, kScreen);
    TakeStartAttribute(static_cast<unsigned char>(cell[1]));
}

unsigned int CursorColumn()
{
    USHORT row, column;
    VioGetCurPos(&row, &column, kScreen);
    return column + 1u;
}

// One line down in the same column; below the bottom row the screen scrolls up and the line
// that comes in is blank in the current attribute.
static void LineDown(USHORT row, USHORT column)
{
    if (VioSetCurPos(static_cast<USHORT>(row + 1), column, kScreen) == NO_ERROR)
        return;
    BYTE blank[2] = {' ', TextAttribute};
    VioScrollUp(0, 0, 0xFFFF, 0xFFFF, 1, blank, kScreen);
    VioSetCurPos(row, column, kScreen);
}

void WriteChar(unsigned char ch)
{
    USHORT row, column;
    VioGetCurPos(&row, &column, kScreen);
    switch (ch) {
    case '\r':
        VioSetCurPos(row, 0, kScreen);
        return;
    case '\n':
        LineDown(row, column);
        return;
    case '\b':
        if (column > 0)
            VioSetCurPos(row, static_cast<USHORT>(column - 1), kScreen);
        return;
    case '\a':
        return;   // none of our calls sounds the bell, and a cell would show a glyph instead
    }
    char cell = static_cast<char>(ch);
    VioWrtCharStrAtt(&cell, 1, row, column, &TextAttribute, kScreen);
    // VIO refuses a column beyond the last one: the cursor goes to the next line instead.
    if (VioSetCurPos(row, static_cast<USHORT>(column + 1), kScreen) != NO_ERROR)
        LineDown(row, 0);
}

void FlushScreen()
{
    // Every VIO call has shown its output when it returns.
}

// The session's screen is the only place for warnings.
void StartWarning()
{
}

unsigned short WaitForKey()
{
    KBDKEYINFO key;
    KbdCharIn(&key, IO_WAIT, kKeyboard);
    // Cursor-block keys come as 0xE0 with their scan code; 0xE0 alone is a character.
    bool extended = key.chChar == 0 || (key.chChar == 0xE0 && key.chScan != 0);
    return extended ? kExtendedKey + key.chScan : key.chChar;
}
